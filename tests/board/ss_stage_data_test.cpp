// The Shisen-sho stage record: the padded grid, the evened tile count, the header fields, the
// text form and the bounds of a stage file, which is outside input.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/StageData.h"
#include "ss_stage_file.h"

namespace {

TEST(SsStageData, PaddedGridAndEvenedTileCount) {
    struct Case {
        std::vector<uint8_t> cells;
        int tileCount;
        int emptied;     // inner index (row-major) of the tile made empty, -1 for none
        int barricade;   // inner index of the barricade
    };
    const std::vector<Case> cases = {
        {{0, 1, 2, 1, 1, 0}, 2, 1, 2},  // three tiles: the first becomes empty
        {{1, 1, 2, 1, 1, 1}, 4, 0, 2},
        {{2, 1, 1, 1, 1, 1}, 4, 1, 0},
        {{1, 1, 0, 1, 1, 0}, 4, -1, -1},
    };
    for (const Case& k : cases) {
        auto file = ssStageFile({{9, 3, 2, 4, 2, -5, 6, k.cells}});
        StageData d;
        ASSERT_TRUE(d.setDataByte(file.data(), file.size(), 0));
        EXPECT_EQ(d.rowCount, 4);
        EXPECT_EQ(d.colCount, 5);
        EXPECT_EQ(d.tileCount, k.tileCount);
        EXPECT_EQ(d.stageId, 9);
        EXPECT_EQ(d.extra[0], -5);
        EXPECT_EQ(d.extra[1], 6);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c) {
                const int v = d.cellAt(r, c);
                if (r == 0 || r == 3 || c == 0 || c == 4) {
                    EXPECT_EQ(v, 0);
                    continue;
                }
                const int i = (r - 1) * 3 + (c - 1);
                const int want = i == k.emptied ? 0 : k.cells[i];
                EXPECT_EQ(v, want) << "inner " << i;
            }
        if (k.barricade >= 0) {
            EXPECT_EQ(d.cellAt(1 + k.barricade / 3, 1 + k.barricade % 3), 2);
        }
    }
}

TEST(SsStageData, HeaderValuesReadAsAtLeastOne) {
    auto file = ssStageFile({{1, 2, 1, 0, 0, 0, 0, {1, 1}}, {2, 2, 1, 90, 3, 0, 0, {1, 1}}});
    StageData d;
    ASSERT_TRUE(d.setDataByte(file.data(), file.size(), 0));
    EXPECT_EQ(d.kindCount, 1);
    EXPECT_EQ(d.targetPairs, 1);
    ASSERT_TRUE(d.setDataByte(file.data(), file.size(), 1));
    EXPECT_EQ(d.kindCount, 36);  // more kinds than pictures: clamped
    EXPECT_EQ(d.targetPairs, 3);
}

TEST(SsStageData, ZeroWidthHasNoPlayCells) {
    auto file = ssStageFile({{1, 0, 4, 1, 1, 0, 0, {}}});
    StageData d;
    ASSERT_TRUE(d.setDataByte(file.data(), file.size(), 0));
    EXPECT_EQ(d.colCount, 2);
    EXPECT_EQ(d.rowCount, 6);
    EXPECT_EQ(d.tileCount, 0);
    EXPECT_EQ(d.cells->size(), 12u);
}

TEST(SsStageData, OutsideInputLoadsNothingAndKeepsTheRecord) {
    auto good = ssStageFile({{5, 2, 1, 1, 1, 0, 0, {1, 1}}});
    StageData d;
    ASSERT_TRUE(d.setDataByte(good.data(), good.size(), 0));
    auto truncated = ssStageFile({{6, 4, 4, 1, 1, 0, 0, std::vector<uint8_t>(16, 1)}});
    truncated.resize(truncated.size() - 3);
    std::vector<uint8_t> shortTable = {0, 0, 0, 50, 0, 0};
    auto badOffset = ssStageFile({{7, 2, 1, 1, 1, 0, 0, {1, 1}}});
    badOffset[20] = 0x7F;  // offset far past the end
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int index;
    };
    const Case cases[] = {
        {"negative index", &good, -1},
        {"index past the end", &good, 1},
        {"record cut short", &truncated, 0},
        {"offset table longer than the file", &shortTable, 0},
        {"offset past the end", &badOffset, 0},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(d.setDataByte(k.bytes->data(), k.bytes->size(), k.index)) << k.name;
        EXPECT_EQ(d.stageId, 5) << k.name;
        EXPECT_EQ(d.tileCount, 2) << k.name;
    }
    EXPECT_FALSE(d.setDataByte(nullptr, 0, 0));

    // Every cut of a two-record file, in a buffer of exactly that size (so that a read past the
    // end shows under the address sanitizer): a record loads only when all of it is present.
    const auto two = ssStageFile({{8, 3, 2, 2, 1, 0, 0, {1, 1, 2, 1, 1, 1}}, {9, 2, 2, 1, 1, 0, 0, {1, 1, 1, 1}}});
    const size_t ends[] = {28 + 22, 28 + 22 + 20};
    for (size_t n = 0; n <= two.size(); ++n) {
        std::vector<uint8_t> cut(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(n));
        for (int index : {0, 1}) {
            StageData r;
            EXPECT_EQ(r.setDataByte(cut.data(), cut.size(), index), n >= ends[index]) << n << "/" << index;
        }
    }
}

TEST(SsStageData, TextForm) {
    StageData d;
    ASSERT_TRUE(d.setDataStr("12|3|1|-2|0|4|5|1|x|1"));
    EXPECT_EQ(d.stageId, 12);
    EXPECT_EQ(d.kindCount, 1);
    EXPECT_EQ(d.targetPairs, 1);
    EXPECT_EQ(d.extra[1], 5);
    EXPECT_EQ(d.cellAt(1, 2), 0);  // a token that is not a number reads as 0
    EXPECT_EQ(d.tileCount, 2);
    EXPECT_FALSE(d.setDataStr("13|3|1|1|1|0|0|1|1"));  // one cell token missing
    EXPECT_FALSE(d.setDataStr("13|-3|1|1|1|0|0"));
    EXPECT_EQ(d.stageId, 12);

    std::vector<uint8_t> one = {0, 0, 0, 3, 1, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    EXPECT_TRUE(d.setDataByteOne(one.data(), one.size()));
    EXPECT_EQ(d.stageId, 3);
    EXPECT_FALSE(d.setDataByteOne(one.data(), one.size() - 1));
}

}  // namespace
