/*
 * Checks that work posted from another thread stays queued until the engine steps, then runs on
 * the engine thread in posting order, and is discarded once the manager has been purged.
 */
#include <atomic>
#include <thread>

#include "core_fixture.h"
#include "engine/Director.h"

namespace {

TEST_F(CoreTest, WorkFromOtherThreadsRunsOnTheEngineThreadInOrder) {
    AppManager* m = start();
    std::vector<int> order;
    std::atomic<bool> onEngine{true};
    testkit::World::runOnOtherThread([&] {
        for (int i = 0; i < 3; ++i)
            AppManager::postToEngine([&order, &onEngine, i] {
                if (!engine::Director::getInstance()->isEngineThread()) onEngine = false;
                order.push_back(i);
            });
    });
    // Still empty before the step, which shows that posting only queues the closure and does not
    // run it on the calling thread.
    EXPECT_TRUE(order.empty());
    world->step(1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onEngine);

    // Once the manager is gone, late work is dropped.
    (void)m;
    AppManager::purgeSharedAppManager();
    bool ran = false;
    testkit::World::runOnOtherThread([&] { AppManager::postToEngine([&ran] { ran = true; }); });
    world->step(2);
    EXPECT_FALSE(ran);
}

}  // namespace
