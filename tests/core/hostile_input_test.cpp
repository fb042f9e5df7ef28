// Texts built to break the JSON reader at every entry of the manager that takes them from
// outside (a save file at launch, a cloud copy, a purchase reply, a peer message): each is
// refused, the game goes on and nothing saved is lost. And saves reach the disk durably.
#include <string>
#include <vector>

#include "core/MessageJson.h"
#include "core/PlayerDataInfo.h"
#include "engine/DurableFile.h"
#include "savedata_fixture.h"
#include "tests/platform/engine/hostile_json.h"

namespace {

std::string gameMessage(const std::string& cmd, const std::string& rmsg) {
    Json::Value v(Json::objectValue);
    v["cmd"] = cmd;
    v["ret_code"] = "0";
    v["rmsg"] = rmsg;
    return Json::FastWriter().write(v);
}

class HostileInputTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        firstLaunch();
        manager->m_saveData_mh->setAppData(0, 1, 4321.f);
        manager->m_saveData->setWin(55);
        ASSERT_TRUE(manager->saveSaveData());
        mahjongOnDisk = readText("tnsave0.sav");
        shisenOnDisk = readText("scsave.sav");
        infoOnDisk = readText("tnsi.sav");
        std::lock_guard<std::mutex> lock(AppManager::msglock);
        AppManager::s_tnPlayGameMessageArr.clear();
    }
    // Every queued message, dispatched as the timer would.
    void drainQueue() {
        for (int i = 0; i < 100; ++i) {
            {
                std::lock_guard<std::mutex> lock(AppManager::msglock);
                if (AppManager::s_tnPlayGameMessageArr.empty()) return;
            }
            manager->gameMessageTimer(0.02f);
        }
    }
    void expectProgressKept() {
        EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 4321.f);
        EXPECT_EQ(manager->m_saveData->getWin(), 55);
    }
    // A save-shaped body a reader that skipped the hostile part would take: far newer, other gold.
    static std::string saveBody() { return "\"m_saveIdx\": 999999, \"m_win\": 77, \"file_version\": 1"; }

    std::string mahjongOnDisk, shisenOnDisk, infoOnDisk;
};

TEST_F(HostileInputTest, SaveFileAtLaunch) {
    for (const HostileJson& h : hostileJsonTexts(saveBody())) {
        SCOPED_TRACE(h.label);
        writeText("tnsave0.sav", h.text);
        writeText("scsave.sav", shisenOnDisk);
        relaunch();
        // Refused: that game's progress starts fresh; the other game's progress and the user
        // list are as they were.
        EXPECT_NE(manager->m_saveData_mh->getWin(), 77);
        EXPECT_EQ(manager->m_saveData->getWin(), 55);
        EXPECT_EQ(readText("tnsi.sav"), infoOnDisk);
        EXPECT_EQ(manager->m_userName, "local");
    }
    // The game's own files may hold a comment; a shallow one loads.
    writeText("tnsave0.sav", "{" + saveBody() + " /* kept */}");
    relaunch();
    EXPECT_EQ(manager->m_saveData_mh->getWin(), 77);
}

TEST_F(HostileInputTest, CloudRestoreThroughTheMessageQueue) {
    std::vector<HostileJson> copies = hostileJsonTexts(saveBody());
    copies.push_back({"ShallowComment", "{" + saveBody() + " // cloud\n}"});
    for (const HostileJson& h : copies) {
        SCOPED_TRACE(h.label);
        for (const char* com : {"checksavedata", "checksavedata_second"}) {
            Json::Value room(Json::objectValue);
            room["setdatacom"] = com;
            room["loginname"] = "local";
            room["filename"] = "scsave.dat";
            room["value"] = h.text;
            AppManager::setGameMessage(gameMessage("onsetdata", msgjson::styled(room)));
            // The envelope itself in the hostile form, too.
            AppManager::setGameMessage(h.text);
            drainQueue();
            expectProgressKept();
            EXPECT_NE(manager->m_saveData_mh->getWin(), 77);
        }
    }
    // What is on disk is the kept progress (the handler saves again after a refused copy).
    SaveData_mh mahjong;
    ASSERT_TRUE(mahjong.setData(readText("tnsave0.sav")));
    EXPECT_FLOAT_EQ(mahjong.getAppData(0, 1), 4321.f);
    SaveData shisen;
    ASSERT_TRUE(shisen.setData(readText("scsave.sav")));
    EXPECT_EQ(shisen.getWin(), 55);
}

TEST_F(HostileInputTest, PurchaseReply) {
    VarList_mh::getInstance()->setShop_ItemCnt(0, 2000);
    const int stored = manager->m_saveData_mh->getAppDataStored(0, 1);
    const long long index = manager->m_saveData_mh->getSaveIdx();
    std::vector<HostileJson> replies =
        hostileJsonTexts("\"result\":\"success\",\"pid\":\"lorentavium2_golds_2000\"");
    replies.push_back({"ShallowComment", "{\"result\":\"success\",/**/\"pid\":\"lorentavium2_golds_2000\"}"});
    for (const HostileJson& h : replies) {
        SCOPED_TRACE(h.label);
        manager->onPurchasedEnd(h.text);
        EXPECT_EQ(manager->m_saveData_mh->getAppDataStored(0, 1), stored);
        EXPECT_EQ(manager->m_saveData_mh->getSaveIdx(), index) << "nothing saved or uploaded";
    }
    EXPECT_EQ(readText("tnsave0.sav"), mahjongOnDisk);
    // A sound reply afterwards is credited.
    manager->onPurchasedEnd("{\"result\":\"success\",\"pid\":\"lorentavium2_golds_2000\"}");
    EXPECT_EQ(manager->m_saveData_mh->getAppDataStored(0, 1), stored + 200000);
}

TEST_F(HostileInputTest, PeerMessagesAndRoomData) {
    manager->m_oppInfo->m_name = "Opponent";
    manager->m_myInfo->m_name = "Me";
    for (const HostileJson& h : hostileJsonTexts("\"cmd\":\"sendmydata\",\"name\":\"Evil\"")) {
        SCOPED_TRACE(h.label);
        AppManager::setGameMessage(gameMessage("onmessage", h.text));
        AppManager::setGameMessage(gameMessage("onsetdata", h.text));
        drainQueue();
        EXPECT_EQ(manager->m_oppInfo->m_name, "Opponent");
        EXPECT_EQ(manager->m_myInfo->m_name, "Me");
    }
    AppManager::setGameMessage(gameMessage("onmessage", "{\"cmd\":\"sendmydata\",\"name\":\"Evil\" // x\n}"));
    drainQueue();
    EXPECT_EQ(manager->m_oppInfo->m_name, "Opponent") << "peer texts hold no comment";
    AppManager::setGameMessage(gameMessage("onmessage", "{\"cmd\":\"sendmydata\",\"name\":\"Fair\"}"));
    drainQueue();
    EXPECT_EQ(manager->m_oppInfo->m_name, "Fair");
    expectProgressKept();
}

std::vector<std::string> g_steps;
void record(const char* step, const std::string& path) { g_steps.push_back(std::string(step) + " " + path); }

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

TEST_F(HostileInputTest, SavesAndTheDownloadListAreSyncedAroundTheirRename) {
    g_steps.clear();
    engine::durable::setTraceForTests(record);
    const bool saved = manager->saveSaveData();
    const bool savedInfo = manager->saveSaveDataInfo();
    manager->addDownImgFiles("icon.png");
    engine::durable::setTraceForTests(nullptr);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(savedInfo);
    const std::string dir = folderOf(path("x"));
    const std::vector<std::string> expected = {
        "fsync " + path("tnsave0.sav.tmp"), "rename " + path("tnsave0.sav"), "fsync-folder " + dir,
        "fsync " + path("scsave.sav.tmp"),  "rename " + path("scsave.sav"),  "fsync-folder " + dir,
        "fsync " + path("tnsi.sav.tmp"),    "rename " + path("tnsi.sav"),    "fsync-folder " + dir,
        "fsync " + path("kdownlist.lst"),   "fsync-folder " + dir,
    };
    EXPECT_EQ(g_steps, expected);
}

}  // namespace
