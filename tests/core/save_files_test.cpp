// The save files on disk: names, scrambling, the save index, atomic writes that survive a kill
// at any step, the start-up load with its fallbacks and the cloud restore.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "board/GameServices.h"
#include "board/GameServices_mh.h"
#include "foundation/FileIO.h"
#include "foundation/base64.h"
#include "savedata_fixture.h"

namespace {

using SaveFileTest = SaveTest;

TEST_F(SaveFileTest, ScramblingIsItsOwnInverseWithAThreeByteKey) {
    std::string text = "{\"abcdef\": 1}";
    std::string once = scramble(text);
    EXPECT_NE(once, text);
    EXPECT_EQ(scramble(once), text);
    // Byte 3 uses the key byte of byte 0.
    EXPECT_EQ(once[0] ^ text[0], once[3] ^ text[3]);

    firstLaunch();
    const std::string raw = readRaw("tnsave0.sav");
    ASSERT_FALSE(raw.empty());
    EXPECT_NE(raw[0], '{');
    EXPECT_EQ(readText("tnsave0.sav")[0], '{');
    EXPECT_EQ(readText("tnsave0.sav").find('\0'), std::string::npos);  // no terminator written
}

TEST_F(SaveFileTest, TheScrambleKeyIsConfiguration) {
    // A file scrambled with the build's default key loads.
    const std::string key = "tnk";
    SaveData_mh source;
    source.setSaveIdx(40);
    source.setWin(17);
    std::string bytes = source.toJsonStr();
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % 3]);
    start();
    writeRaw("tnsave0.sav", bytes);
    EXPECT_TRUE(manager->loadSaveData());
    EXPECT_EQ(manager->m_saveData_mh->getWin(), 17);

    // Another configured key writes and reads its own files.
    ASSERT_TRUE(applyCoreConfigJson("{\"saveScrambleKey\": \"q7Z\"}"));
    manager->m_saveData_mh->setWin(23);
    ASSERT_TRUE(manager->saveSaveData());
    EXPECT_NE(readRaw("tnsave0.sav")[0] ^ '{', 't');
    manager->m_saveData_mh->setWin(0);
    manager->m_saveData_mh->setSaveIdx(0);
    EXPECT_TRUE(manager->loadSaveData());
    EXPECT_EQ(manager->m_saveData_mh->getWin(), 23);
}

TEST_F(SaveFileTest, EverySaveAndUploadRaisesTheIndex) {
    firstLaunch();
    const long long k = manager->m_saveData_mh->getSaveIdx();
    const long long ks = manager->m_saveData->getSaveIdx();
    EXPECT_EQ(fileIndex("tnsave0.sav"), k);
    EXPECT_TRUE(manager->saveSaveData());
    EXPECT_TRUE(manager->saveSaveData());
    EXPECT_EQ(fileIndex("tnsave0.sav"), k + 2);
    EXPECT_EQ(fileIndex("scsave.sav"), ks + 2);

    javabridge::JavaSide::instance().clearCalls();
    manager->saveSaveData();
    manager->syncSavedGameData();
    EXPECT_EQ(fileIndex("tnsave0.sav"), k + 3);
    auto up = commands("changejavadata");
    auto upSc = commands("changejavadata_second");
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(upSc.size(), 1u);
    EXPECT_EQ(parse(up[0]["value"].asString())["m_saveIdx"].asInt64(), k + 4);
    EXPECT_EQ(upSc[0]["filename"].asString(), "scsave.dat");
    EXPECT_EQ(parse(upSc[0]["value"].asString())["m_saveIdx"].asInt64(), ks + 4);
}

TEST_F(SaveFileTest, FilesAreNamedByTheCurrentUser) {
    firstLaunch();
    manager->m_userIndex = 2;
    manager->m_saveData_mh->setWin(12);
    EXPECT_TRUE(manager->saveSaveData());
    EXPECT_FALSE(readRaw("tnsave2.sav").empty());
    EXPECT_TRUE(manager->saveSaveDataInfo());
    EXPECT_FALSE(readRaw("tnsi.sav").empty());
    EXPECT_EQ(parse(manager->loadSaveDataIndex(2))["m_win"].asInt(), 12);
    EXPECT_EQ(manager->loadSaveDataIndex(7), "");

    // Loading a file with the model's own index changes nothing and still counts as loaded.
    manager->m_saveData_mh->setWin(1);
    EXPECT_TRUE(manager->loadSaveData());
    EXPECT_EQ(manager->m_saveData_mh->getWin(), 1);
    // A NUL byte inside the file ends the text.
    writeText("tnsave3.sav", std::string("{\"m_win\": 5}") + '\0' + "garbage");
    EXPECT_EQ(manager->loadSaveDataIndex(3), "{\"m_win\": 5}");
}

// The write stops after this many bytes and the process dies there.
size_t g_killAfter = 0;
size_t killingWrite(const void* data, size_t size, FILE* file) {
    size_t n = size < g_killAfter ? size : g_killAfter;
    std::fwrite(data, 1, n, file);
    std::fflush(file);
    _exit(0);
}

size_t failingWrite(const void* data, size_t size, FILE* file) {
    size_t n = size < g_killAfter ? size : g_killAfter;
    return std::fwrite(data, 1, n, file);
}

TEST_F(SaveFileTest, AKilledOrFailedWriteKeepsTheOldProgress) {
    firstLaunch();
    manager->m_saveData_mh->setAppData(0, 1, 500.f);
    ASSERT_TRUE(manager->saveSaveData());
    const std::string oldMahjong = readRaw("tnsave0.sav");
    const std::string oldShisen = readRaw("scsave.sav");
    manager->m_saveData_mh->setAppData(0, 1, 900.f);
    const size_t newSize = manager->m_saveData_mh->toJsonStr().size();

    // Killed at every step of the write: before any byte, part-way, with every byte written
    // but not yet renamed into place.
    for (size_t k : {size_t(0), size_t(1), size_t(2), newSize / 3, newSize / 2, newSize - 1, newSize + 100}) {
        g_killAfter = k;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            foundation::setFileWriteForTests(killingWrite);
            manager->saveSaveData();
            _exit(3);  // not reached: the write kills the process
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << k;
        EXPECT_EQ(WEXITSTATUS(status), 0) << k;
        EXPECT_EQ(readRaw("tnsave0.sav"), oldMahjong) << k;
        EXPECT_EQ(readRaw("scsave.sav"), oldShisen) << k;
        SaveData_mh probe;
        EXPECT_TRUE(probe.setData(readText("tnsave0.sav"))) << k;
        EXPECT_FLOAT_EQ(probe.getAppData(0, 1), 500.f) << k;
    }

    // A write that fails reports it and keeps the file.
    g_killAfter = 10;
    foundation::setFileWriteForTests(failingWrite);
    EXPECT_FALSE(manager->saveSaveData());
    EXPECT_FALSE(manager->saveSaveDataInfo());
    foundation::setFileWriteForTests(nullptr);
    EXPECT_EQ(readRaw("tnsave0.sav"), oldMahjong);

    // A leftover temporary file from a kill does not disturb the next run, which finds the
    // old progress; the next full write brings the new one.
    relaunch();
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 500.f);
    manager->m_saveData_mh->setAppData(0, 1, 900.f);
    EXPECT_TRUE(manager->saveSaveData());
    relaunch();
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 900.f);
}

TEST_F(SaveFileTest, FirstLaunchWritesFreshProgress) {
    firstLaunch();
    EXPECT_EQ(manager->getUUID().size(), 16u);
    EXPECT_NE(manager->getUUID(), "1777262808680620");
    EXPECT_TRUE(manager->getStageOpenOn());
    SaveInfoData_mh info;
    info.setData(readText("tnsi.sav"));
    EXPECT_FLOAT_EQ(info.getAppData(0, 0), 1.f);
    EXPECT_FLOAT_EQ(info.getAppData(0, 1), 0.f);
    EXPECT_EQ(info.getUserName(0), "local");

    SaveData_mh* mh = manager->m_saveData_mh;
    SaveData* sc = manager->m_saveData;
    EXPECT_FLOAT_EQ(mh->getAppData(0, 1), 100.f);
    for (int s = 3; s <= 7; ++s) EXPECT_FLOAT_EQ(mh->getAppData(0, s), 3.f);
    EXPECT_FLOAT_EQ(mh->getAppData(2, 6), 1.f);
    EXPECT_FLOAT_EQ(mh->getAppData(2, 1), 0.f);
    EXPECT_EQ(sc->getAppDataInt(2, 1), 1);
    EXPECT_EQ(sc->getAppDataInt(2, 5), 1);
    EXPECT_EQ(sc->getAppDataInt(0, 6), 3);
    EXPECT_FALSE(sc->m_var->m_varMap.empty());
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(mh->getSingleStageLocked(m, 0, 0), 1);
        EXPECT_EQ(sc->getSingleStageLocked(m, 0, 0), 1);
    }
    EXPECT_EQ(mh->getSingleStageLocked(0, 0, 1), 0);
    // Both progress files are on disk.
    EXPECT_FALSE(readRaw("tnsave0.sav").empty());
    EXPECT_FALSE(readRaw("scsave.sav").empty());

    // The second launch keeps the identity.
    const std::string id = manager->getUUID();
    relaunch();
    EXPECT_EQ(manager->getUUID(), id);
}

// A later launch whose Mahjong progress is missing or unreadable starts from the Mahjong
// defaults and keeps the Shisen-sho progress.
TEST_F(SaveFileTest, LaterLaunchWithoutAReadableMahjongProgress) {
    const std::string broken[] = {"", "garbage", "{\"m_saveIdx\": 0, \"m_win\": 3}"};
    for (const std::string& content : broken) {
        firstLaunch();
        manager->m_saveData_mh->setAppData(0, 1, 777.f);
        manager->m_saveData_mh->setAppData(0, 3, 0.f);
        manager->m_saveData->setSingleStageCleared(0, 0, 5, 1);
        ASSERT_TRUE(manager->saveSaveData());
        if (content.empty())
            std::remove(path("tnsave0.sav").c_str());
        else
            writeText("tnsave0.sav", content);
        relaunch();
        SaveData_mh* mh = manager->m_saveData_mh;
        EXPECT_FLOAT_EQ(mh->getAppData(0, 1), 100.f) << content;
        EXPECT_FLOAT_EQ(mh->getAppData(0, 3), 3.f) << content;
        EXPECT_EQ(mh->getSingleStageLocked(0, 0, 0), 1) << content;
        EXPECT_EQ(manager->m_saveData->getSingleStageCleared(0, 0, 5), 1) << content;
        SaveData_mh onDisk;
        EXPECT_TRUE(onDisk.setData(readText("tnsave0.sav"))) << content;
        EXPECT_FLOAT_EQ(onDisk.getAppData(0, 1), 100.f) << content;
        tearDownManager();
    }
}

TEST_F(SaveFileTest, GarbageInEveryFileStartsFresh) {
    firstLaunch();
    std::string noise;
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 7919 + 13) & 0xFF);
    writeRaw("tnsi.sav", noise);
    writeRaw("tnsave0.sav", noise.substr(100));
    writeText("scsave.sav", "{\"m_saveIdx\": 3, \"levelStageDataString\": \"7fffffff\", \"appdatacnt\": 1e300}");
    relaunch();
    EXPECT_EQ(manager->m_userIndex, 0);
    EXPECT_EQ(manager->m_userName, "local");
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 100.f);
    EXPECT_EQ(manager->m_saveData->getSingleStageLocked(0, 0, 0), 0);  // the text was taken as it is
    // A Shisen-sho file that does not load at all gets its own defaults, the Mahjong one stays.
    manager->m_saveData_mh->setAppData(0, 1, 250.f);
    manager->saveSaveData();
    writeRaw("scsave.sav", noise);
    relaunch();
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 250.f);
    EXPECT_EQ(manager->m_saveData->getSingleStageLocked(0, 0, 0), 1);
    EXPECT_EQ(manager->m_saveData->getAppDataInt(0, 3), 3);
    // So does a Shisen-sho file that is missing on a later run.
    manager->m_saveData->setSingleStageCleared(0, 0, 0, 1);
    manager->saveSaveData();
    std::remove(path("scsave.sav").c_str());
    relaunch();
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 250.f);
    EXPECT_EQ(manager->m_saveData->getSingleStageLocked(0, 0, 0), 1);
    EXPECT_EQ(manager->m_saveData->getSingleStageCleared(0, 0, 0), 0);
    EXPECT_EQ(manager->m_saveData->getAppDataInt(0, 3), 3);
    EXPECT_EQ(manager->m_saveData->getAppDataInt(2, 1), 1);
    EXPECT_FALSE(readRaw("scsave.sav").empty());
}

// A damaged settings file loses the launch counter, and the launch takes the first-run path:
// it makes a new identity, but the progress of both games and the user list it can read stay,
// in memory and on disk.
TEST_F(SaveFileTest, ADamagedSettingsFileKeepsTheProgressOfBothGames) {
    std::string noise;
    for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919 + 13) & 0xFF);
    const struct {
        const char* what;
        int keep;  // bytes of the real file kept; -1: noise instead
    } cases[] = {{"random bytes", -1}, {"half written", 1}, {"empty", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        firstLaunch();
        const std::string id = manager->getUUID();
        manager->m_saveData_mh->setAppData(0, 1, 4321.f);
        manager->m_saveData_mh->setSingleStageCleared(0, 0, 0, 1);
        manager->m_saveData_mh->setSingleStageCleared(0, 0, 1, 1);
        manager->m_saveData_mh->setQuestIndex(0, 0, 2);
        manager->m_saveData->setSingleStageCleared(0, 0, 0, 1);
        manager->m_saveData->setSingleStageStarPoint(0, 0, 0, 3);
        ASSERT_TRUE(manager->saveSaveData());
        const std::string info = readRaw("tnsi.sav");
        const std::string settings = readRaw("settings.kvs");
        ASSERT_FALSE(settings.empty());
        writeRaw("settings.kvs", c.keep < 0 ? noise : settings.substr(0, settings.size() * c.keep / 2));

        relaunch();
        EXPECT_EQ(manager->getPlayCnt(), 1);  // the first-run path
        EXPECT_NE(manager->getUUID(), id);
        EXPECT_EQ(manager->getUUID().size(), 16u);
        SaveData_mh mahjongOnDisk;
        SaveData shisenOnDisk;
        ASSERT_TRUE(mahjongOnDisk.setData(readText("tnsave0.sav")));
        ASSERT_TRUE(shisenOnDisk.setData(readText("scsave.sav")));
        for (SaveData_mh* mh : {manager->m_saveData_mh, &mahjongOnDisk}) {
            EXPECT_FLOAT_EQ(mh->getAppData(0, 1), 4321.f);
            EXPECT_EQ(mh->getSingleStageCleared(0, 0, 1), 1);
            EXPECT_EQ(mh->getQuestIndex(0, 0), 2);
        }
        for (SaveData* sc : {manager->m_saveData, &shisenOnDisk}) {
            EXPECT_EQ(sc->getSingleStageCleared(0, 0, 0), 1);
            EXPECT_EQ(sc->getSingleStageStarPoint(0, 0, 0), 3);
        }
        EXPECT_EQ(readRaw("tnsi.sav"), info);
        EXPECT_EQ(manager->m_userName, "local");
        tearDownManager();
    }
}

// The ciphered variant of a save text: SEED-CBC under the configured key, base64 out and in.
TEST_F(SaveFileTest, CipheredSaveTextRoundTripsAndRefusesWhatDoesNotFit) {
    // A progress of 200 stages (the stage count is the manager's).
    start();
    manager->m_stageCount_mh = 200;
    SaveData_mh progress;
    progress.setSaveIdx(12);
    progress.setWin(7);
    for (int s = 0; s < 200; ++s) progress.setSingleStageCleared(0, 0, s, 1);
    Json::Value value = parse(progress.toJsonStr());
    ASSERT_TRUE(value.isObject());
    const std::string styled = Json::StyledWriter().write(value);
    ASSERT_GT(styled.size(), 2000u);
    ASSERT_LT(styled.size(), 10240u);

    const std::string cipher = manager->makeJsonData(value);
    ASSERT_FALSE(cipher.empty());
    EXPECT_EQ(cipher.find(styled.substr(0, 8)), std::string::npos);
    EXPECT_EQ(base64_decode(cipher).size(), (styled.size() / 16 + 1) * 16);
    EXPECT_EQ(manager->decriptJsonData(cipher), styled);
    SaveData_mh back;
    ASSERT_TRUE(back.setData(manager->decriptJsonData(cipher)));
    EXPECT_EQ(back.getWin(), 7);
    EXPECT_EQ(back.getSingleStageCleared(0, 0, 199), 1);

    // Another key reads nothing from it.
    ASSERT_TRUE(applyCoreConfigJson("{\"seedKey\": \"9999888877776666\"}"));
    EXPECT_EQ(manager->decriptJsonData(cipher), "");
    resetCoreConfig();

    // The largest text the cipher takes, and one byte more.
    Json::Value sized(Json::objectValue);
    sized["t"] = std::string(10239 - 16, 'x');  // styled: the braces, the name and three line breaks
    ASSERT_EQ(Json::StyledWriter().write(sized).size(), 10239u);
    EXPECT_EQ(manager->decriptJsonData(manager->makeJsonData(sized)), Json::StyledWriter().write(sized));
    sized["t"] = std::string(10239 - 15, 'x');
    EXPECT_EQ(manager->makeJsonData(sized), "");
    // A text decoding to more than the 102,400-byte buffer.
    EXPECT_EQ(manager->decriptJsonData(std::string(136536, 'A')), "");

    // Damaged base64 or cipher text: an empty result, never garbage.
    auto flip = [&cipher](size_t at) {
        std::string bytes = base64_decode(cipher);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<unsigned>(bytes.size()));
    };
    const size_t cipherSize = base64_decode(cipher).size();
    std::string badChar = cipher;
    badChar[cipher.size() / 2] = '!';
    const std::pair<const char*, std::string> damaged[] = {
        {"empty", ""},
        {"not base64", badChar},
        {"cut short", cipher.substr(0, cipher.size() - 8)},
        {"first block", flip(3)},
        {"middle block", flip(cipherSize / 2)},
        {"last block", flip(cipherSize - 5)},
        {"padding", flip(cipherSize - 1)},
    };
    for (const auto& d : damaged) EXPECT_EQ(manager->decriptJsonData(d.second), "") << d.first;
}

TEST_F(SaveFileTest, OwnerCheckFindsTheUsersOwnFile) {
    firstLaunch();
    // User list: three users, the current one is 0, named "Alice".
    manager->m_saveInfoData->setAppData(0, 0, 3.f);
    manager->m_saveInfoData->setUserIndexName(0, "Alice");
    manager->saveSaveDataInfo();
    // File 0 belongs to someone else (named by the game services); file 2 is Alice's.
    SaveData_mh other;
    other.setSaveSvrNameOn(true);
    other.setSaveName("mallory");
    other.setSaveIdx(5);
    writeText("tnsave0.sav", other.toJsonStr());
    SaveData_mh own;
    own.setSaveSvrNameOn(true);
    own.setSaveName("alice");
    own.setSaveIdx(9);
    own.setAppData(0, 1, 4321.f);
    writeText("tnsave2.sav", own.toJsonStr());
    manager->m_saveData->setSingleStageCleared(0, 0, 5, 1);
    manager->saveSaveData_sc();

    relaunch();
    EXPECT_EQ(manager->m_userName, "Alice");
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 4321.f);

    // No file of hers: fresh Mahjong defaults, the Shisen-sho progress stays.
    std::remove(path("tnsave2.sav").c_str());
    writeText("tnsave0.sav", other.toJsonStr());
    relaunch();
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 100.f);
    EXPECT_EQ(manager->m_saveData_mh->getSaveName(), "Alice");
    EXPECT_EQ(manager->m_saveData->getSingleStageCleared(0, 0, 5), 1);

    // A name that differs only in letter case matches: nothing else is searched.
    other.setSaveName("ALICE");
    other.setAppData(0, 1, 55.f);
    other.setSaveIdx(50);
    writeText("tnsave0.sav", other.toJsonStr());
    relaunch();
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 55.f);

    // A user count no device has is searched only up to the cap (and loads promptly).
    manager->m_saveInfoData->setAppData(0, 0, 20000000.f);
    manager->saveSaveDataInfo();
    other.setSaveName("nobody");
    other.setSaveIdx(60);
    writeText("tnsave0.sav", other.toJsonStr());
    relaunch();
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 100.f);
}

TEST_F(SaveFileTest, CloudRestores) {
    firstLaunch();
    manager->m_saveData_mh->setSaveIdx(20);
    manager->m_saveData_mh->setAppData(0, 1, 300.f);
    SaveData_mh cloud;
    cloud.setSaveIdx(10);
    cloud.setAppData(0, 1, 999.f);
    javabridge::JavaSide::instance().clearCalls();

    // An older cloud copy is dropped, yet the user is renamed and everything written and sent.
    manager->checkSaveFileIdName("Gamer", cloud.toJsonStr());
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 300.f);
    EXPECT_EQ(manager->m_userName, "Gamer");
    SaveInfoData_mh info;
    info.setData(readText("tnsi.sav"));
    EXPECT_EQ(info.getUserName(0), "Gamer");
    EXPECT_EQ(fileIndex("tnsave0.sav"), 21);
    EXPECT_EQ(commands("changejavadata").size(), 1u);
    EXPECT_EQ(commands("changejavadata_second").size(), 1u);

    // A newer one is taken.
    cloud.setSaveIdx(100);
    manager->checkSaveFileIdName("Gamer", cloud.toJsonStr());
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(0, 1), 999.f);

    SaveData sc;
    sc.setSaveIdx(1000);
    sc.setSingleStageCleared(0, 0, 2, 1);
    manager->syncLoadGameData_sc("scsave.dat", sc.toJsonStr());
    EXPECT_EQ(manager->m_saveData->getSingleStageCleared(0, 0, 2), 1);
    EXPECT_EQ(fileIndex("scsave.sav"), 1001);
}

// Stage results of both games survive a save and a new launch: the stage-map records inside
// the blob (its first, an inner and its last one) and the versus and arcade records of the list.
TEST_F(SaveFileTest, StageResultsOfBothGamesSurviveARelaunch) {
    firstLaunch();
    struct Record {
        int mode, stage, cleared, stars;
        long long score;
    };
    auto recordsOf = [](int stageCount) {
        return std::vector<Record>{
            {0, 0, 1, 1, 100},
            {0, 2, 1, 3, 98765},
            {0, 3, 0, 2, 4321},
            {0, stageCount - 1, 1, 2, 2147483647LL},
            {1, 0, 1, 1, 777},
            {2, 0, 0, 0, 6000000000LL},  // the arcade best score keeps all 64 bits
        };
    };
    ASSERT_GT(manager->m_stageCount_mh, 4);
    ASSERT_GT(manager->m_stageCount, 4);
    const std::vector<Record> mahjong = recordsOf(manager->m_stageCount_mh);
    const std::vector<Record> shisen = recordsOf(manager->m_stageCount);
    auto write = [](SaveDataBase* model, const std::vector<Record>& records) {
        for (const Record& r : records) {
            model->setSingleStageCleared(r.mode, 0, r.stage, r.cleared);
            model->setSingleStageStarPoint(r.mode, 0, r.stage, r.stars);
            model->setSingleStageScore(r.mode, 0, r.stage, r.score);
        }
    };
    auto expectRead = [](SaveDataBase* model, const std::vector<Record>& records, const char* game) {
        for (const Record& r : records) {
            SCOPED_TRACE(std::string(game) + " mode " + std::to_string(r.mode) + " stage " + std::to_string(r.stage));
            EXPECT_EQ(model->getSingleStageCleared(r.mode, 0, r.stage), r.cleared);
            EXPECT_EQ(model->getSingleStageStarPoint(r.mode, 0, r.stage), r.stars);
            EXPECT_EQ(model->getSingleStageScore(r.mode, 0, r.stage), r.score);
        }
        EXPECT_EQ(model->getSingleStageCleared(0, 0, 1), 0) << game;
        EXPECT_EQ(model->getSingleStageStarPoint(0, 0, 4), 0) << game;
    };
    write(manager->m_saveData_mh, mahjong);
    write(manager->m_saveData, shisen);
    ASSERT_TRUE(manager->saveSaveData());

    relaunch();
    expectRead(manager->m_saveData_mh, mahjong, "mahjong");
    expectRead(manager->m_saveData, shisen, "shisen");
    // A launch that saves nothing new keeps them too.
    relaunch();
    expectRead(manager->m_saveData_mh, mahjong, "mahjong, second launch");
    expectRead(manager->m_saveData, shisen, "shisen, second launch");
}

TEST_F(SaveFileTest, BoardEnginesReachTheProgressModels) {
    firstLaunch();
    GameServices_mh* mh = gameServices_mh();
    GameServices* sc = gameServices();
    mh->setAppData(0, 3, 2.f);
    mh->setSingleStageCleared(0, 0, 4, 1);
    sc->setAppData(0, 4, 5.f);
    sc->setTutorEnd(1, true, false);
    mh->saveSaveData();
    SaveData_mh mhDisk;
    SaveData scDisk;
    mhDisk.setData(readText("tnsave0.sav"));
    scDisk.setData(readText("scsave.sav"));
    EXPECT_EQ(mhDisk.getAppDataStored(0, 3), 200);
    EXPECT_EQ(mhDisk.getSingleStageCleared(0, 0, 4), 1);
    EXPECT_EQ(scDisk.getAppDataInt(0, 4), 5);
    EXPECT_EQ(scDisk.getAppDataInt(1, 1), 1);
    EXPECT_TRUE(manager->getTutorLocalEnd(1));
    EXPECT_FLOAT_EQ(sc->getAppData(0, 4), 5.f);
    EXPECT_TRUE(mh->getSingleStageCleared(0, 0, 4));
}

TEST_F(SaveFileTest, TutorialFlagsRepairTheirOtherHalf) {
    firstLaunch();
    // Settings say done, the save says not: true, and the save cell is set without a write.
    manager->setTutorLocalEnd(1, true);
    const long long index = manager->m_saveData->getSaveIdx();
    EXPECT_TRUE(manager->getTutorEnd(1));
    EXPECT_EQ(manager->m_saveData->getAppDataInt(1, 1), 1);
    EXPECT_EQ(manager->m_saveData->getSaveIdx(), index);
    // The save says done, the settings not.
    manager->m_saveData_mh->setAppData(1, 2, 1.f);
    EXPECT_TRUE(manager->getTutorEnd_mh(2));
    EXPECT_TRUE(manager->getTutorLocalEnd_mh(2));
    EXPECT_FALSE(manager->getTutorEnd_mh(3));
    // An end with save writes and uploads.
    javabridge::JavaSide::instance().clearCalls();
    manager->setTutorEnd_mh(4, true, true);
    EXPECT_FLOAT_EQ(manager->m_saveData_mh->getAppData(1, 4), 1.f);
    EXPECT_EQ(commands("changejavadata").size(), 1u);
    manager->setTutorEnd(0, false, false);
    EXPECT_FALSE(manager->getTutorEnd(0));
}

TEST_F(SaveFileTest, StageClearRewardTables) {
    start();
    using Pairs = std::vector<std::pair<int, int>>;
    const struct {
        int game, stage;
        Pairs pairs;
        int tier;
    } cases[] = {
        {0, 70, {{0, 1}, {1, 1}, {2, 1}}, 3}, {0, 140, {{0, 1}, {1, 1}, {2, 1}}, 3},
        {0, 210, {{0, 1}, {1, 1}, {2, 1}}, 3}, {0, 60, {{2, 2}}, 2},
        {0, 1380, {{0, 1}, {1, 1}}, 2},       {0, 2460, {{0, 1}, {2, 1}}, 2},
        {0, 3420, {{0, 1}, {1, 2}}, 2},       {0, 20, {{1, 1}}, 1},
        {0, 1210, {{2, 1}}, 1},               {0, 2110, {{1, 2}}, 1},
        {0, 2620, {{1, 1}, {2, 1}}, 1},       {0, 75, {}, 0},
        // The last and first stage of each band.
        {0, 1350, {{2, 2}}, 2},               {0, 2400, {{0, 1}, {1, 1}}, 2},
        {0, 2430, {{0, 1}, {2, 1}}, 2},       {0, 3390, {{0, 1}, {2, 1}}, 2},
        {0, 1180, {{1, 1}}, 1},               {0, 2090, {{2, 1}}, 1},
        {0, 2600, {{1, 2}}, 1},
        {1, 70, {{0, 1}, {1, 1}}, 3},         {1, 90, {{0, 1}}, 2},
        {1, 10, {{1, 1}}, 1},                 {1, 11, {}, 0},
        {2, 70, {}, 0},
    };
    for (const auto& c : cases) {
        Pairs got;
        manager->getStageClearItemRewardKindCount(c.game, c.stage, got);
        EXPECT_EQ(got, c.pairs) << c.game << "/" << c.stage;
        EXPECT_EQ(manager->getKIndofClearItemStage(c.game, c.stage), c.tier) << c.game << "/" << c.stage;
    }
    // The pairs are appended to what the vector holds.
    Pairs got = {{9, 9}};
    manager->getStageClearItemRewardKindCount(1, 30, got);
    EXPECT_EQ(got, (Pairs{{9, 9}, {0, 1}}));
}

}  // namespace
