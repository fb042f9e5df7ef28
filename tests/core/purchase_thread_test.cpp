// Purchases reported on the Java side's threads are handed to the engine thread, where they
// are credited between the engine's own saves.
#include <atomic>
#include <thread>

#include "core/VarList_mh.h"
#include "savedata_fixture.h"

namespace {

TEST_F(SaveTest, PurchasesFromAnotherThreadAreCreditedOnTheEngineThread) {
    firstLaunch();
    VarList_mh::getInstance()->setShop_ItemCnt(0, 2000);
    const int kPurchases = 20;
    std::atomic<int> credited{0};
    std::thread store([&credited] {
        for (int i = 0; i < kPurchases; ++i) {
            AppManager::postToEngine([&credited] {
                if (AppManager* m = AppManager::peekAppManager()) {
                    m->onPurchasedEnd("{\"result\":\"success\",\"pid\":\"lorentavium2_golds_2000\"}");
                    ++credited;
                }
            });
            std::this_thread::yield();
        }
    });
    // Meanwhile the engine thread keeps saving.
    for (int i = 0; i < 40; ++i) {
        manager->m_saveData_mh->setWin(i);
        manager->saveSaveData();
        world->step(1);
    }
    store.join();
    ASSERT_TRUE(world->stepUntil([&credited] { return credited == kPurchases; }, 2));
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 100.f + 2000.f * kPurchases);
    SaveData_mh mh;
    SaveData sc;
    EXPECT_TRUE(mh.setData(readText("tnsave0.sav")));
    EXPECT_TRUE(sc.setData(readText("scsave.sav")));
    EXPECT_FLOAT_EQ(mh.getAppData(0, 1), 100.f + 2000.f * kPurchases);
}

}  // namespace
