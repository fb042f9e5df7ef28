// Stage records read from the big-endian container, with the bounds of outside input.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/StageData_mh.h"

namespace {

// Appends the low n bytes of v, highest first: 0x2042 in two bytes becomes 0x20, 0x42.
void put(std::vector<uint8_t>& out, unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// declared lets a record claim a different number of tiles than it carries, which the damaged
// cases need.
struct Rec {
    int id;
    std::vector<int> codes;
    int declared = -1;  // tile count written; -1: the number of codes
};

// A container of the given records, laid out as the game's stage files are.
std::vector<uint8_t> container(const std::vector<Rec>& recs) {
    // Bodies are built first because the offset table needs their sizes. A body is 12 bytes of
    // header fields plus 2 for each code.
    std::vector<std::vector<uint8_t>> bodies;
    for (const Rec& r : recs) {
        std::vector<uint8_t> b;
        put(b, r.id, 2);
        put(b, r.declared >= 0 ? r.declared : static_cast<int>(r.codes.size()), 2);
        for (int e = 0; e < 4; ++e) put(b, 10 + e, 2);
        for (int c : r.codes) put(b, c, 2);
        bodies.push_back(b);
    }
    std::vector<uint8_t> out;
    put(out, static_cast<unsigned>(recs.size()), 4);
    for (int i = 0; i < 16; ++i) out.push_back(0xEE);
    // Offsets count from the end of the table, so the first record has offset 0. The data before
    // the table is 20 bytes: the count and 16 filler bytes.
    unsigned off = 0;
    for (const auto& b : bodies) {
        put(out, off, 4);
        off += static_cast<unsigned>(b.size());
    }
    for (const auto& b : bodies) out.insert(out.end(), b.begin(), b.end());
    return out;
}

int occupiedCells(const StageData_mh& d) {
    int n = 0;
    for (auto& f : d.slotMap)
        for (auto& r : f)
            for (signed char v : r) n += v != 0;
    return n;
}

TEST(MhStageData, LoadsRecordByIndexWithFieldsAndSlotMap) {
    // Records are chosen by position, not by id: index 1 is the record with id 7. Its code 0x2042
    // is floor 2, row 1, column 2, since 0x42 = 1 * 64 + 2.
    auto file = container({{5, {0x1000, 0x0000}}, {7, {0x0002, 0x2042, 0x0002}}});
    StageData_mh d;
    ASSERT_TRUE(d.setDataByte(file.data(), file.size(), 1));
    EXPECT_EQ(d.stageId, 7);
    EXPECT_EQ(d.tileCount, 3);
    EXPECT_EQ(d.extra[0], 10);
    EXPECT_EQ(d.extra[3], 13);
    EXPECT_EQ(d.floorCount, 8);
    EXPECT_EQ(d.rowCount, 17);
    EXPECT_EQ(d.colCount, 17);
    EXPECT_EQ(*d.slots, (std::vector<int>{2, 0x2042, 2}));
    // Two equal codes mark one cell.
    EXPECT_EQ(d.slotMap[0][0][2], 47);
    EXPECT_EQ(d.slotMap[2][1][2], 47);
    EXPECT_EQ(occupiedCells(d), 2);

    // Loading into the same object again must clear the old map; otherwise more than two cells
    // would be marked.
    ASSERT_TRUE(d.setDataByte(file.data(), file.size(), 0));
    EXPECT_EQ(d.stageId, 5);
    EXPECT_EQ(d.slotMap[1][0][0], 47);
    EXPECT_EQ(d.slotMap[0][0][0], 47);
    EXPECT_EQ(occupiedCells(d), 2);
}

TEST(MhStageData, CodeDecodingAndOffBoardCodesSkipped) {
    // The low six bits are the column, the next six the row and the rest the floor, so row and
    // column can decode to 63 although the grid ends at 16.
    EXPECT_EQ(StageData_mh::getFloor(0x2FFF), 2);
    EXPECT_EQ(StageData_mh::getRow(0x2FFF), 63);
    EXPECT_EQ(StageData_mh::getCol(0x2FFF), 63);
    EXPECT_FALSE(StageData_mh::isValidCode(0x2FFF));
    EXPECT_FALSE(StageData_mh::isValidCode(0x8000));  // floor 8
    EXPECT_TRUE(StageData_mh::isValidCode((7 << 12) | (16 << 6) | 16));

    // Only 0x0001 lies on the board; the last code has row 17, one too far. tileCount keeps the
    // declared 3 while slots holds the single valid code.
    auto file = container({{1, {0x2FFF, 0x0001, (3 << 12) | (17 << 6)}}});
    StageData_mh d;
    ASSERT_TRUE(d.setDataByte(file.data(), file.size(), 0));
    EXPECT_EQ(d.tileCount, 3);
    EXPECT_EQ(*d.slots, (std::vector<int>{1}));
    EXPECT_EQ(occupiedCells(d), 1);
}

TEST(MhStageData, ZeroTilesGivesEmptyMap) {
    auto file = container({{3, {}}});
    StageData_mh d;
    ASSERT_TRUE(d.setDataByte(file.data(), file.size(), 0));
    EXPECT_TRUE(d.slots->empty());
    EXPECT_EQ(occupiedCells(d), 0);
    EXPECT_EQ(d.stageId, 3);
}

// Every bad index or damaged container leaves the loaded record untouched.
TEST(MhStageData, OutOfRangeAndDamagedInputLeaveRecordUntouched) {
    // The file is 76 bytes: 20 before the table, 12 of offsets, then records of 16, 14 and 14
    // bytes.
    auto good = container({{9, {0x0000, 0x0002}}, {8, {4}}, {6, {6}}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int index;
    };
    std::vector<Case> cases;
    cases.push_back({"index == N", good, 3});
    cases.push_back({"index far past N", good, 5000});
    cases.push_back({"negative index", good, -1});
    cases.push_back({"INT_MIN index", good, INT32_MIN});
    cases.push_back({"empty file", {}, 0});
    cases.push_back({"count only", {0, 0, 0, 1}, 0});
    {
        auto t = good;
        // Two of the three offsets remain. Record 0 still has its own, but an incomplete table is
        // refused as a whole.
        t.resize(20 + 4 * 2);  // offset table cut short
        cases.push_back({"truncated table", t, 0});
    }
    {
        auto t = good;
        t.resize(t.size() - 1);  // last record's last code cut
        cases.push_back({"truncated record", t, 2});
    }
    {
        auto t = good;
        // Removing 14 bytes drops the last record entirely, so its offset points exactly at the
        // end of the file and reading its header must fail.
        t.resize(t.size() - 14);  // last record's header cut
        cases.push_back({"truncated header", t, 2});
    }
    {
        // 60000 codes would need 120000 bytes, and the record carries 4.
        auto t = container({{6, {1, 2}, 60000}});  // tile count beyond the codes present
        cases.push_back({"tile count past the end", t, 0});
    }
    {
        auto t = good;
        t[20] = 0xFF;  // offset of record 0 far outside the file
        cases.push_back({"offset outside", t, 0});
    }
    {
        auto t = good;
        // The count becomes 0x7F000003, whose table would need over 8 billion bytes, so even index
        // 1, a real record, is refused.
        t[0] = 0x7F;  // a huge record count
        cases.push_back({"huge count", t, 1});
    }
    for (const Case& c : cases) {
        StageData_mh d;
        // A record is loaded before the bad input, so a failed call that had already changed the
        // id, the codes or the map would show.
        auto base = container({{42, {0x0004, 0x0006}}});
        ASSERT_TRUE(d.setDataByte(base.data(), base.size(), 0));
        EXPECT_FALSE(d.setDataByte(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), c.index))
            << c.what;
        EXPECT_EQ(d.stageId, 42) << c.what;
        EXPECT_EQ(*d.slots, (std::vector<int>{4, 6})) << c.what;
        EXPECT_EQ(d.slotMap[0][0][4], 47) << c.what;
    }
}

TEST(MhStageData, RecordCountOfContainer) {
    auto file = container({{1, {}}, {2, {}}, {3, {}}});
    EXPECT_EQ(stageFileRecordCount(file.data(), file.size()), 3);
    // Three bytes cannot hold the four-byte count, so the result is 0.
    EXPECT_EQ(stageFileRecordCount(file.data(), 3), 0);
    EXPECT_EQ(stageFileRecordCount(nullptr, 0), 0);
}

// Both games' containers are checked here before a record is read.
TEST(MhStageData, RecordStartOfContainer) {
    const auto file = container({{1, {}}, {2, {5}}});
    size_t start = 0;
    ASSERT_TRUE(stageFileRecordStart(file.data(), file.size(), 1, &start));
    // The 20 leading bytes, two offsets of 4 bytes and the 12-byte first record put the second at
    // 40.
    EXPECT_EQ(start, 20u + 8u + 12u);
    auto huge = file;  // a count whose table would wrap a 32-bit size
    // In 32 bits, 20 + 4 * 0xFFFFFFFF wraps to 16, which would seem to fit in this file.
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    auto farOffset = file;
    // Byte 27 is the low byte of the second offset. The file has 54 bytes and records begin at 28,
    // so offset 27 gives 55, one past the end.
    farOffset[27] = static_cast<uint8_t>(file.size() - 28 + 1);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        size_t size;
        int index;
    } cases[] = {{"past the count", &file, file.size(), 2}, {"negative index", &file, file.size(), -1},
                 {"cut inside the table", &file, 24, 0},   {"huge count", &huge, huge.size(), 0},
                 {"offset past the end", &farOffset, farOffset.size(), 1}, {"no header", &file, 19, 0}};
    for (const Case& c : cases) {
        // The value 7 shows that a refused call leaves the output alone.
        start = 7;
        EXPECT_FALSE(stageFileRecordStart(c.bytes->data(), c.size, c.index, &start)) << c.what;
        EXPECT_EQ(start, 7u) << c.what;
    }
    // Offset 26 gives 54, exactly the file size. That start is accepted, so whether a record fits
    // behind it is for the caller to check.
    farOffset[27] = static_cast<uint8_t>(file.size() - 28);  // a record starting at the very end
    EXPECT_TRUE(stageFileRecordStart(farOffset.data(), farOffset.size(), 1, &start));
    EXPECT_EQ(start, farOffset.size());
}

TEST(MhStageData, TextForm) {
    StageData_mh d;
    // The fields are id, tile count, four further values and then the codes; 4096 is 0x1000, floor
    // 1, row 0, column 0.
    ASSERT_TRUE(d.setDataStr("7|2|0|0|0|0|4096|0"));
    EXPECT_EQ(d.stageId, 7);
    EXPECT_EQ(*d.slots, (std::vector<int>{4096, 0}));
    EXPECT_EQ(d.slotMap[1][0][0], 47);
    EXPECT_EQ(d.slotMap[0][0][0], 47);

    // Too few tokens for the declared count, or a negative count: nothing changes.
    EXPECT_FALSE(d.setDataStr("8|3|0|0|0|0|1|2"));
    EXPECT_FALSE(d.setDataStr("8|-1|0|0|0|0"));
    // With a count of 0 the text still needs the four values after it.
    EXPECT_FALSE(d.setDataStr("8|0"));
    EXPECT_EQ(d.stageId, 7);

    // Tokens that do not begin with a number read as 0.
    ASSERT_TRUE(d.setDataStr("x|1|0|0|0|0|abc"));
    EXPECT_EQ(d.stageId, 0);
    EXPECT_EQ(*d.slots, (std::vector<int>{0}));
}

TEST(MhStageData, FreshRecordHasClearedMap) {
    StageData_mh d;
    EXPECT_EQ(d.tileCount, 0);
    EXPECT_EQ(occupiedCells(d), 0);
}

}  // namespace
