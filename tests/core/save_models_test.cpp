// The progress models and the user list: values, app data forms, the JSON text, the stage
// blob, the save-index rule and texts from outside that are broken or hostile.
#include <climits>
#include <string>

#include "savedata_fixture.h"

namespace {

// Fixture for the save model tests. Most tests build a model, write it out with textWith(), load
// that text into another model with setData() and compare through the getters. The models read the
// stage counts from the shared manager, so the count in force when a text is written decides how
// large its stage blob is.
class SaveModelTest : public SaveTest {
protected:
    // The counts are set after start(), so every test begins from 40 and 30 whatever start() left
    // there. A test that raises a count has to put it back itself before it relies on 40 again.
    void SetUp() override {
        SaveTest::SetUp();
        start();
        manager->m_stageCount_mh = 40;
        manager->m_stageFileCount_mh = 40;
        manager->m_stageCount = 30;
        manager->m_stageFileCount = 30;
    }

    // A text as the game writes it, with the given index and some members replaced.
    static std::string textWith(SaveDataBase& model, long long index, const Json::Value& changes = Json::Value()) {
        // The index goes in before the text is written, so the text carries it. This also changes
        // the index of the model passed in.
        model.setSaveIdx(index);
        Json::Value v = parse(model.toJsonStr());
        // The default argument is a null value, not an object, so it changes nothing. A changed
        // member is replaced whole: a new "questidxlist" drops the entries the model wrote and is
        // not merged with them.
        if (changes.isObject())
            for (const auto& key : changes.getMemberNames()) v[key] = changes[key];
        return Json::StyledWriter().write(v);
    }
};

TEST_F(SaveModelTest, AppDataFormsOfTheThreeModels) {
    SaveData_mh mh;
    // SaveData_mh keeps app data as integer hundredths, so 1234 is stored as 123400. The text
    // holds the value without the factor, which is why entry 1 reads 1234 again below.
    mh.setAppData(0, 1, 1234.f);
    EXPECT_EQ(mh.getAppDataStored(0, 1), 123400);
    mh.setAppData(0, 3, 7.f);
    EXPECT_EQ(mh.getAppDataStored(0, 3), 700);
    Json::Value v = parse(mh.toJsonStr());
    EXPECT_EQ(v["appdatacnt"].asInt(), 53);
    EXPECT_EQ(v["appdatalist"].size(), 53u);
    EXPECT_DOUBLE_EQ(v["appdatalist"][1]["v"].asDouble(), 1234.0);
    EXPECT_EQ(v["levelStageDataListCnt"].asInt(), 2);
    EXPECT_EQ(v["questidxcnt"].asInt(), 3);

    // A loaded real value loses its fraction before the factor 100.
    SaveData_mh loaded;
    // A fresh model has index 0 and takes only a text with a higher one, so the index must be
    // raised for the load to count. 12.5 is then cut to 12 and stored as 1200.
    v["m_saveIdx"] = 1;
    v["appdatalist"][1]["v"] = 12.5;
    EXPECT_TRUE(loaded.setData(Json::FastWriter().write(v)));
    EXPECT_EQ(loaded.getAppDataStored(0, 1), 1200);

    SaveData sc;
    // SaveData differs here: setAppDataInt() stores the number as given, with no factor, and the
    // text shows the same 7. Only the float getter scales, so a stored 250 reads as 2.5.
    sc.setAppDataInt(0, 3, 7);
    EXPECT_EQ(sc.getAppDataStored(0, 3), 7);
    Json::Value s = parse(sc.toJsonStr());
    EXPECT_EQ(s["appdatacnt"].asInt(), 48);
    EXPECT_EQ(s["levelStageDataListCnt"].asInt(), 2);
    EXPECT_FALSE(s.isMember("evton"));
    EXPECT_EQ(s["appdatalist"][3]["v"].asInt(), 7);
    sc.setAppDataInt(2, 13, 250);
    EXPECT_FLOAT_EQ(sc.getAppDataFloat(2, 13), 2.5f);

    SaveInfoData_mh info;
    EXPECT_EQ(parse(info.toJsonStr())["appdatacnt"].asInt(), 59);
}

TEST_F(SaveModelTest, GoldSaturatesAtTheCellsLimit) {
    SaveData_mh mh;
    // 21550000 times 100 is 2155000000, just above INT_MAX at 2147483647. A plain conversion could
    // wrap to a negative amount, so the result must stop at the limit and stay positive.
    mh.setAppData(0, 1, 21400000.f + 150000.f);
    EXPECT_EQ(mh.getAppDataStored(0, 1), INT_MAX);
    EXPECT_GT(mh.getAppData(0, 1), 0.f);
    mh.setAppData(0, 1, -3.0e9f);
    EXPECT_EQ(mh.getAppDataStored(0, 1), INT_MIN);
    // A loaded value too large for the cell saturates too.
    SaveData_mh loaded;
    Json::Value v = parse(mh.toJsonStr());
    v["m_saveIdx"] = 1;
    // 99999999 fits an int by itself; only the factor 100 takes it past the limit. The load
    // therefore has to saturate after scaling, not before.
    v["appdatalist"][1]["v"] = 99999999;
    loaded.setData(Json::FastWriter().write(v));
    EXPECT_EQ(loaded.getAppDataStored(0, 1), INT_MAX);
}

TEST_F(SaveModelTest, TextRoundTripsEveryValue) {
    SaveData_mh a;
    a.setSaveName("Player One");
    a.setSaveSvrNameOn(true);
    a.setFileVersion(1);
    a.setReviewClicked(true);
    a.setWin(4);
    a.setDraw(5);
    a.setLose(6);
    a.setItemZeroTime(111);
    a.setDayChangeTime(222);
    a.setLoginTime(333);
    a.setAttendanceCnt(7);
    a.setNotiGiftCnt(1, 8);
    a.setDayGetend(true);
    a.setEventEndTime(444);
    a.setEventOn(true);
    a.setEventStartStage(12);
    a.setEventStartRate(77);
    a.setEventStageCleared(2, 1);
    a.setQuestIndex(0, 0, 9);
    a.setQuestIndex(2, 0, 3);
    // Stage 39 is the last of the 40, so these values also prove that the blob reaches its final
    // record. Mode 0 travels in the blob and mode 2 in the list, which is why the same score is
    // stored under both.
    a.setSingleStageStarPoint(0, 0, 39, 3);
    a.setSingleStageScore(0, 0, 39, 5000000000LL);  // the blob keeps the low 32 bits
    a.setSingleStageLocked(0, 0, 39, 1);
    a.setSingleStagePlayCnt(0, 0, 39, 70000);      // and the low 16 bits of the count
    a.setSingleStageCleared(0, 0, 39, 1);
    a.setSingleStageScore(2, 0, 0, 5000000000LL);  // the list keeps all 64
    a.setAppData(2, 6, 1.f);

    SaveData_mh b;
    EXPECT_TRUE(b.setData(textWith(a, 10)));
    EXPECT_EQ(b.getSaveName(), "Player One");
    EXPECT_TRUE(b.getSaveSvrNameOn());
    EXPECT_EQ(b.getSaveIdx(), 10);
    EXPECT_EQ(b.getFileVersion(), 1);
    EXPECT_TRUE(b.getReviewClicked());
    // The three counts are packed into one number, 456, so that two swapped members would fail as
    // surely as a lost one.
    EXPECT_EQ(b.getWin() * 100 + b.getDraw() * 10 + b.getLose(), 456);
    EXPECT_EQ(b.getItemZeroTime(), 111);
    EXPECT_EQ(b.getDayChangeTime(), 222);
    EXPECT_EQ(b.getLoginTime(), 333);
    EXPECT_EQ(b.getAttendanceCnt(), 7);
    EXPECT_EQ(b.getNotiGiftCnt(1), 8);
    EXPECT_TRUE(b.getDayGetend());
    EXPECT_EQ(b.getEventEndTime(), 444);
    EXPECT_TRUE(b.getEventOn());
    EXPECT_EQ(b.getEventStartStage(), 12);
    EXPECT_EQ(b.getEventStartRate(), 77);
    EXPECT_EQ(b.getEventStageCleared(2), 1);
    EXPECT_EQ(b.getQuestIndex(2, 0), 3);
    EXPECT_EQ(b.getSingleStageStarPoint(0, 0, 39), 3);
    // 5000000000 less 2^32 leaves 705032704, which is what comes back from the blob. The play
    // count 70000 likewise comes back as 4464.
    EXPECT_EQ(b.getSingleStageScore(0, 0, 39), static_cast<long long>(static_cast<int>(5000000000LL & 0xFFFFFFFF)));
    EXPECT_EQ(b.getSingleStageLocked(0, 0, 39), 1);
    EXPECT_EQ(b.getSingleStagePlayCnt(0, 0, 39), 70000 & 0xFFFF);
    EXPECT_EQ(b.getSingleStageCleared(0, 0, 39), 1);
    EXPECT_EQ(b.getSingleStageScore(2, 0, 0), 5000000000LL);
    EXPECT_FLOAT_EQ(b.getAppData(2, 6), 1.f);

    // With 40 stages the blob is 2 x (9 x 40 + 8) hex characters.
    EXPECT_EQ(parse(a.toJsonStr())["levelStageDataString"].asString().size(), 736u);

    // The same text again, or an older one, changes nothing.
    b.setWin(99);
    EXPECT_FALSE(b.setData(textWith(a, 10)));
    EXPECT_FALSE(b.setData(textWith(a, 3)));
    EXPECT_EQ(b.getWin(), 99);
    EXPECT_TRUE(b.setData(textWith(a, 11)));
    EXPECT_EQ(b.getWin(), 4);
}

TEST_F(SaveModelTest, DefaultsOfMissingMembers) {
    SaveData_mh mh;
    // Only the index is given, so every other member falls back to its default. The comment after
    // the closing brace must not make the parser refuse the text.
    EXPECT_TRUE(mh.setData("{\"m_saveIdx\": 1} // a comment"));
    EXPECT_EQ(mh.getSaveName(), "local");
    EXPECT_EQ(mh.getEventStartRate(), 50);
    EXPECT_FALSE(mh.getSaveSvrNameOn());
    SaveInfoData_mh info;
    EXPECT_FLOAT_EQ(info.getAppData(0, 0), 0.f);
    EXPECT_FLOAT_EQ(info.getAppData(0, 1), 0.f);
    EXPECT_EQ(info.getUserName(0), "local");
}

TEST_F(SaveModelTest, TotalsCoverTheModesStages) {
    SaveData_mh mh;
    for (int s = 0; s < 40; ++s) {
        mh.setSingleStageStarPoint(0, 0, s, 2);
        mh.setSingleStageScore(0, 0, s, 1000000000LL);
        mh.setSingleStageCleared(0, 0, s, 1);
    }
    // Stages count from 0, so 40 is the first one outside. If the sum took it in, the total would
    // be 83 instead of 80.
    mh.setSingleStageStarPoint(0, 0, 40, 3);  // beyond the stage count
    mh.setSingleStageStarPoint(1, 0, 0, 3);
    EXPECT_EQ(mh.getSingleStageStarLevelTotalPoint(0, 0), 80);
    // 40 times 1000000000 does not fit in 32 bits, so the sum itself has to be 64 bits wide.
    EXPECT_EQ(mh.getSingleStageScoreLevelTotalPoint(0, 0), 40000000000LL);
    EXPECT_EQ(mh.getSingleStageClearedAllTotal(0), 40);
    EXPECT_EQ(mh.getSingleStageStarAllTotalPoint(1), 3);
    EXPECT_EQ(mh.getSingleStageStarLevelTotalPoint(0, 1), 0);
    EXPECT_EQ(mh.getSingleStageStarAllTotalPoint(3), 0);
}

TEST_F(SaveModelTest, BlobRaisesTheStageCountWithinItsBounds) {
    SaveData_mh source;
    // The text is written while the count is 120, and the count is lowered before the load.
    // Without that second step the load would have nothing to raise.
    manager->m_stageCount_mh = 120;
    std::string text120 = textWith(source, 10);
    manager->m_stageCount_mh = 40;
    // The manager's own model is used for all three loads. It remembers the last accepted index,
    // so the texts must carry 10, 11 and 12 in rising order.
    SaveData_mh* mine = manager->m_saveData_mh;
    EXPECT_TRUE(mine->setData(text120));
    EXPECT_EQ(manager->m_stageCount_mh, 120);

    // A saved quest index of 300 with 100 stages in the file: at least 400, never above 5000.
    manager->m_stageFileCount_mh = 100;
    Json::Value quest;
    quest["questidxlist"][0]["mode"] = 0;
    quest["questidxlist"][0]["level"] = 0;
    quest["questidxlist"][0]["value"] = 300;
    // The count matches the one entry in the list. A larger count would add a past-the-end entry
    // that sets mode 0, level 0 to zero and wipes out the 300.
    quest["questidxcnt"] = 1;
    EXPECT_TRUE(mine->setData(textWith(source, 11, quest)));
    EXPECT_EQ(manager->m_stageCount_mh, 400);
    quest["questidxlist"][0]["value"] = 9000;
    EXPECT_TRUE(mine->setData(textWith(source, 12, quest)));
    EXPECT_EQ(manager->m_stageCount_mh, 5000);
}

// Header, size and text of a stage blob.
std::string blobHex(unsigned n, unsigned size, size_t recordBytes) {
    std::string bytes;
    // Both header fields are written high byte first: 1000, or 0x3E8, becomes 00 00 03 e8.
    for (int i = 3; i >= 0; --i) bytes += static_cast<char>((n >> (8 * i)) & 0xFF);
    for (int i = 3; i >= 0; --i) bytes += static_cast<char>((size >> (8 * i)) & 0xFF);
    // Each record byte is 1, so a restored record shows 1 star and can be told from the 2 stars
    // set before each load.
    bytes += std::string(recordBytes, '\x01');
    return AppManager::hexStr2(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

TEST_F(SaveModelTest, BrokenBlobsRestoreNothingAndStayBounded) {
    struct Case {
        const char* what;
        std::string hex;
        int countAfter;  // from 40
    };
    // A matching size field is 8 header bytes plus 9 per record: 17 for 1 record, 35 for 3 and
    // 9008 for 1000. A header that agrees with itself raises the count even when no records
    // follow, hence 1000 in the first case. With 3 records claimed and 10 bytes present, not even
    // the one whole record is restored.
    const Case cases[] = {
        {"header claims 1000 records, none follow", blobHex(1000, 9008, 0), 1000},
        {"size field disagrees", blobHex(2, 99, 18), 40},
        {"records cut short", blobHex(3, 35, 10), 40},
        {"count beyond any stage file", blobHex(0x7FFFFFFF, 0xFFFFFFFF, 9), 40},
        {"negative count", blobHex(0x80000000u, 8, 0), 40},
        {"shorter than the header", "0000000a", 40},
        {"not hex at all", "zzzzzzzzzzzzzzzzzzzz", 40},
        {"odd length", blobHex(1, 17, 9) + "a", 40},
    };
    long long index = 1;
    for (const Case& c : cases) {
        // The first case leaves the count at 1000, so it is reset each time, and before the source
        // writes its text.
        manager->m_stageCount_mh = 40;
        SaveData_mh* mine = manager->m_saveData_mh;
        mine->setSingleStageStarPoint(0, 0, 0, 2);
        SaveData_mh source;
        Json::Value change;
        change["levelStageDataString"] = c.hex;
        // The manager's model lives through all cases, so each text needs a higher index than the
        // last: 102, 103 and so on. A broken blob does not make setData() fail; the rest of the
        // text is still taken.
        EXPECT_TRUE(mine->setData(textWith(source, ++index + 100, change))) << c.what;
        EXPECT_EQ(manager->m_stageCount_mh, c.countAfter) << c.what;
        // The odd-length case is the only one that restores a record. It must stay last in the
        // table, because the check after the loop reads the state it leaves behind.
        if (std::string(c.what) != "odd length") {
            EXPECT_EQ(mine->getSingleStageStarPoint(0, 0, 0), 2) << c.what;
        }
        EXPECT_FALSE(mine->toJsonStr().empty()) << c.what;
    }
    // The odd trailing character is ignored: one whole record is restored.
    EXPECT_EQ(manager->m_saveData_mh->getSingleStageStarPoint(0, 0, 0), 1);
}

TEST_F(SaveModelTest, HostileTextsLoadWithoutHarm) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The text at position 6 is used again by its number after the loop, so new texts belong
    // behind it. The last pointer refers into deep, which must outlive the array.
    const char* texts[] = {
        "",
        "not json",
        "[1, 2, 3]",
        "5",
        "{\"m_saveIdx\": \"abc\"}",
        "{\"m_saveIdx\": {}}",
        "{\"m_saveIdx\": 9, \"m_savename\": {}, \"m_win\": \"x\", \"m_savenameon\": []}",
        "{\"m_saveIdx\": 9, \"appdatacnt\": 3, \"appdatalist\": {\"m\": 0}}",
        "{\"m_saveIdx\": 9, \"appdatacnt\": 2, \"appdatalist\": [\"a\", 7]}",
        "{\"m_saveIdx\": 9, \"levelStageDataListCnt\": 5, \"levelStageDataString\": {}}",
        "{\"m_saveIdx\": 9, \"questidxcnt\": -5, \"questidxlist\": 3}",
        "{\"m_saveIdx\": 1e999, \"m_win\": -1e999, \"logtime\": 1.5e300}",
        "{\"m_saveIdx\": 9, /* ]]]] */ \"a\": [[[[[[[[[[]]]]]]]]]]}",
        deep.c_str(),
    };
    for (const char* text : texts) {
        // New models for each text keep an index accepted earlier from turning the next text away
        // unread. The results of setData() are left open here; what counts is that the models can
        // still write themselves out.
        SaveData_mh mh;
        SaveData sc;
        SaveInfoData_mh info;
        mh.setData(text);
        sc.setData(text);
        info.setData(text);
        EXPECT_FALSE(mh.toJsonStr().empty());
        EXPECT_FALSE(info.toJsonStr().empty());
    }
    SaveData_mh typed;
    // The index 9 is valid, so the text is accepted as a whole, and members of the wrong type
    // simply take their defaults.
    EXPECT_TRUE(typed.setData(texts[6]));
    EXPECT_EQ(typed.getSaveName(), "local");
    EXPECT_EQ(typed.getWin(), 0);
}

// A save file cut short by a crash or a full disk: no cut of a real text is ever taken in
// part, and the model keeps what it held.
TEST_F(SaveModelTest, EveryCutOfASaveTextIsRefusedWhole) {
    SaveData_mh source;
    source.setAppData(0, 1, 4321.f);
    for (int s = 0; s < 40; ++s) source.setSingleStageStarPoint(0, 0, s, 3);
    const std::string text = textWith(source, 7);
    // The writer may put a newline after the closing brace, and a cut there would still be a
    // complete text. Searching for the last brace keeps the loop to real cuts: the longest one
    // lacks just that brace.
    const size_t end = text.rfind('}');
    ASSERT_NE(end, std::string::npos);
    for (size_t cut = 0; cut <= end; ++cut) {
        SaveData_mh mh;
        // The 5 marks the state before the load. A refused text has to leave it, the index 0 and
        // the empty stars alone, so a load must not write members before the whole text has
        // parsed.
        mh.setAppData(0, 1, 5.f);
        ASSERT_FALSE(mh.setData(text.substr(0, cut))) << cut;
        ASSERT_EQ(mh.getSaveIdx(), 0) << cut;
        ASSERT_FLOAT_EQ(mh.getAppData(0, 1), 5.f) << cut;
        ASSERT_EQ(mh.getSingleStageStarPoint(0, 0, 0), 0) << cut;
    }
    SaveData_mh whole;
    EXPECT_TRUE(whole.setData(text));
    EXPECT_FLOAT_EQ(whole.getAppData(0, 1), 4321.f);
    EXPECT_EQ(whole.getSingleStageStarPoint(0, 0, 39), 3);
}

TEST_F(SaveModelTest, HugeCountsApplyTheirPastTheEndEntryOnce) {
    // The specified loop would write 3 real entries and then zeros under mode 0, level 0.
    SaveData_mh source;
    Json::Value v = parse(textWith(source, 5));
    v["questidxlist"][1]["value"] = 4;
    v["questidxlist"][2]["value"] = 6;
    v["questidxlist"][0]["value"] = 2;
    // Running two billion rounds would stall the load. One step past the end has the same effect
    // as all the others, since each would write the same zeros.
    v["questidxcnt"] = 2000000000;
    v["appdatacnt"] = 2000000000;
    v["appdatalist"][5]["v"] = 9;
    SaveData_mh mh;
    mh.setAppData(0, 0, 5.f);
    EXPECT_TRUE(mh.setData(Json::FastWriter().write(v)));
    // The list sets mode 0 to 2, then the past-the-end entry overwrites it with 0. Modes 1 and 2
    // keep their 4 and 6.
    EXPECT_EQ(mh.getQuestIndex(0, 0), 0);
    EXPECT_EQ(mh.getQuestIndex(1, 0), 4);
    EXPECT_EQ(mh.getQuestIndex(2, 0), 6);
    EXPECT_FLOAT_EQ(mh.getAppData(0, 5), 9.f);
    EXPECT_FLOAT_EQ(mh.getAppData(0, 0), 0.f);

    SaveInfoData_mh info;
    // The user list has no index rule: this text carries no "m_saveIdx" and is still accepted.
    EXPECT_TRUE(info.setData("{\"saveidcnt\": 2000000000, \"saveidnamelist\": [{\"uid\": 3, \"uname\": \"x\"}],"
                             " \"appdatacnt\": 2000000000, \"appdatalist\": []}"));
    EXPECT_EQ(info.getUserName(3), "x");
    // A stored user count far beyond any device lists at most the cap.
    info.setAppData(0, 0, 20000000.f);
    EXPECT_EQ(parse(info.toJsonStr())["saveidcnt"].asInt(), SaveInfoData_mh::kMaxListedUsers);
}

TEST_F(SaveModelTest, UserListTexts) {
    SaveInfoData_mh info;
    EXPECT_TRUE(info.setData("{\"appdatacnt\": 1, \"appdatalist\": [{\"maincode\": 0, \"subcode\": 0, \"value\": 1.5}],"
                             " \"saveidcnt\": 1, \"saveidnamelist\": [{\"uid\": 0, \"uname\": \"ann\"},"
                             " {\"uid\": 3, \"uname\": \"bob\"}]}"));
    // The fraction of 1.5 is dropped on loading. "saveidcnt" is 1, so the second entry is never
    // read and user 3 keeps the default name.
    EXPECT_FLOAT_EQ(info.getAppData(0, 0), 1.f);
    EXPECT_EQ(info.getUserName(0), "ann");
    EXPECT_EQ(info.getUserName(3), "local");

    info.setUserIndexName(1, "cat");
    // The user count must be 2 for the written list to reach user 1; with the loaded count of 1,
    // "cat" would not be in the text.
    info.setAppData(0, 0, 2.f);
    info.setAppData(2, 27, 1.f);
    SaveInfoData_mh back;
    EXPECT_TRUE(back.setData(info.toJsonStr()));
    EXPECT_EQ(back.getUserName(1), "cat");
    EXPECT_FLOAT_EQ(back.getAppData(2, 27), 1.f);
    EXPECT_FALSE(back.setData("{broken"));
    EXPECT_EQ(back.getUserName(1), "cat");
}

TEST_F(SaveModelTest, HexTextOfTheBlob) {
    const unsigned char bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(AppManager::hexStr2(bytes, 2), "0aff");
    EXPECT_EQ(AppManager::hexStr2(bytes, 0), "");
    for (const char* text : {"0aff", "0AFF", "0aFf"}) {
        // The buffer comes from new[] and belongs to the caller, who must free it with delete[]. A
        // zero byte follows the decoded ones.
        unsigned char* out = AppManager::decodeHexString(text);
        EXPECT_EQ(out[0], 0x0A) << text;
        EXPECT_EQ(out[1], 0xFF) << text;
        EXPECT_EQ(out[2], 0x00) << text;
        delete[] out;
    }
    // Two digits make a byte, so "ab" gives 0xAB and the lone "c" is dropped.
    unsigned char* odd = AppManager::decodeHexString("abc");
    EXPECT_EQ(odd[0], 0xAB);
    EXPECT_EQ(odd[1], 0x00);
    delete[] odd;
    unsigned char* bad = AppManager::decodeHexString("zz");
    // A character that is no hex digit counts as 255 instead of stopping the decoder: 255 * 16 +
    // 255 is 4335, whose low byte is 0xEF.
    EXPECT_EQ(bad[0], (255 * 16 + 255) & 0xFF);
    delete[] bad;
}

}  // namespace
