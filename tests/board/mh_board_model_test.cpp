// The free-tile rule, the derived lists, pair counts, the deal and the shuffles on the plain
// board model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "board/BoardModel_mh.h"
#include "foundation/tnutils.h"
#include "mh_board_fixture.h"

namespace {

// A tile reaches two rows and two columns from its slot, so its side neighbours sit two columns
// away and touch it when their row differs by at most one. With (5, 2) on the left the tile at (4,
// 4) is still free; adding (5, 6) on the right closes both sides.
TEST(MhFreeRule, SideNeighboursBlockOnlyOnBothSides) {
    MhBoardFixture fx;
    fx.put(0, 0, 4, 4);
    EXPECT_TRUE(fx.model.canSelect(0, 4, 4));
    fx.put(1, 0, 5, 2);  // left, one row lower
    EXPECT_TRUE(fx.model.canSelect(0, 4, 4));
    fx.put(1, 0, 5, 6);  // right, one row lower
    EXPECT_FALSE(fx.model.canSelect(0, 4, 4));
    // A tile two rows off on one side does not hold it.
    MhBoardFixture fx2;
    fx2.put(0, 0, 4, 4);
    fx2.put(1, 0, 4, 2);
    // Row 6 starts just below the two rows of the tile at row 4, so only the left side is held.
    fx2.put(1, 0, 6, 6);
    EXPECT_TRUE(fx2.model.canSelect(0, 4, 4));
    // Touching top or bottom never blocks.
    MhBoardFixture fx3;
    fx3.put(0, 0, 4, 4);
    fx3.put(1, 0, 2, 4);
    fx3.put(1, 0, 6, 4);
    EXPECT_TRUE(fx3.model.canSelect(0, 4, 4));
    // Column 5 lies within the area of the tile at column 4, but the question is about the slot
    // itself, and that slot holds no tile.
    EXPECT_FALSE(fx3.model.canSelect(0, 4, 5));  // empty slot
}

TEST(MhFreeRule, TilesAboveCoverByOverlap) {
    MhBoardFixture fx;
    fx.put(0, 0, 4, 4);
    BoardTile_mh* up = fx.put(0, 1, 3, 5);  // one row up, one column right: a quarter overlap
    EXPECT_FALSE(fx.model.canSelect(0, 4, 4));
    EXPECT_TRUE(fx.model.canSelect(1, 3, 5));
    // The tile leaves its old slot before it enters the new one, so that the board does not hold
    // it twice.
    fx.model.setBlockDatas(1, 3, 5, nullptr);
    fx.model.setBlockDatas(1, 3, 6, up);  // two columns right: no overlap
    EXPECT_TRUE(fx.model.canSelect(0, 4, 4));
    // A covering tile several floors up still counts; lower floors never hold a tile.
    MhBoardFixture fx2;
    // The floor-3 tile has neighbours on both sides and one beneath it, but all on lower floors,
    // so it stays free.
    fx2.put(0, 3, 8, 8);
    fx2.put(0, 2, 8, 6);
    fx2.put(0, 2, 8, 10);
    fx2.put(0, 1, 8, 8);
    EXPECT_TRUE(fx2.model.canSelect(3, 8, 8));
    // Three floors up with nothing in between: the search for a cover cannot stop at the next
    // floor.
    fx2.put(0, 6, 9, 9);
    EXPECT_FALSE(fx2.model.canSelect(3, 8, 8));
}

TEST(MhFreeRule, EdgesOfTheBoardAreEmpty) {
    MhBoardFixture fx;
    // Tiles in the corners make the rule look for neighbours beyond the board, for instance at
    // column -2 or 18; such places have to count as empty.
    fx.put(0, 0, 0, 0);
    fx.put(0, 0, 16, 16);
    fx.put(0, 7, 16, 0);
    EXPECT_TRUE(fx.model.canSelect(0, 0, 0));
    EXPECT_TRUE(fx.model.canSelect(0, 16, 16));
    EXPECT_TRUE(fx.model.canSelect(7, 16, 0));
    // Valid floors are 0 to 7 and valid rows and columns 0 to 16; each of these is one step
    // outside in a single coordinate.
    EXPECT_FALSE(BoardModel_mh::chkBoardIn(8, 0, 0));
    EXPECT_FALSE(BoardModel_mh::chkBoardIn(0, -1, 0));
    EXPECT_FALSE(BoardModel_mh::chkBoardIn(0, 0, 17));
}

TEST(MhFreeRule, ListsAndPairCount) {
    MhBoardFixture fx;
    EXPECT_EQ(fx.model.getEliminations(), 0);
    fx.model.checkBlockState();
    EXPECT_TRUE(fx.model.freeList.empty());
    EXPECT_TRUE(fx.model.pairList.empty());

    // Three free tiles of kind 5, one of kind 6 and a covered kind 6.
    fx.put(5, 0, 0, 0);
    // Four columns apart leaves a gap of two between the tiles, so none of them holds another.
    fx.put(5, 0, 0, 4);
    fx.put(5, 0, 0, 8);
    fx.put(6, 0, 6, 12);
    fx.put(6, 0, 10, 10);
    fx.put(9, 1, 10, 10);
    // Three free tiles of kind 5 make one pair with one left over. Kind 6 adds none, because the
    // tile at (10, 10) lies under the kind-9 tile.
    EXPECT_EQ(fx.model.getEliminations(), 1);
    EXPECT_EQ(fx.model.pairCount, 1);
    fx.model.checkBlockState();
    ASSERT_EQ(fx.model.freeList.size(), 5u);
    // Order: floor 7 down, row 0 up, column 16 down.
    EXPECT_EQ(fx.model.freeList[0].floor, 1);
    EXPECT_EQ(fx.model.freeList[1].column, 8);
    EXPECT_EQ(fx.model.freeList[2].column, 4);
    EXPECT_EQ(fx.model.freeList[3].column, 0);
    // A tile is used in one pair at most. Walking the free list, the kind-5 tiles at columns 8 and
    // 4 meet first, and the one at column 0 stays alone.
    ASSERT_EQ(fx.model.pairList.size(), 1u);
    EXPECT_EQ(fx.model.pairList[0].kind, 5);
    EXPECT_EQ(fx.model.pairList[0].column1, 8);
    EXPECT_EQ(fx.model.pairList[0].column2, 4);
}

TEST(MhFreeRule, SideBlockListsNeighboursOnBoardOnly) {
    MhBoardFixture fx;
    fx.put(0, 0, 5, 1);
    fx.put(0, 0, 4, 3);
    fx.put(0, 0, 6, 3);
    fx.put(0, 1, 5, 3);  // above: not listed
    fx.model.checkSideBlock(0, 5, 1);
    // Two tiles can touch the same side when each is shifted by one row; they are listed from the
    // upper row down.
    ASSERT_EQ(fx.model.sideList.size(), 2u);
    EXPECT_EQ(fx.model.sideList[0].row, 4);
    EXPECT_EQ(fx.model.sideList[1].row, 6);
    EXPECT_EQ(fx.model.sideList[0].column, 3);
}

// The second cover test of a slot: each arrangement of tiles on the slot's floor that covers
// its area, each with one tile short, at inner slots and at the edges of the board.
TEST(MhFreeRule, UpRt4BlankFindsTheCoveringArrangements) {
    struct Case {
        const char* what;
        int floor, row, column;
        std::vector<std::pair<int, int>> tiles;  // slots (row, column offsets) on the same floor
        bool blank;
    };
    const std::pair<int, int> up{-1, 0}, down{1, 0}, self{0, 0}, twoDown{2, 0}, twoLeft{0, -2};
    const std::pair<int, int> upLeft{-1, -1}, upRight{-1, 1}, downLeft{1, -1}, downRight{1, 1};
    // The table fixes which arrangements count, which is not the same as plain coverage. A tile in
    // the slot alone leaves it blank, and with a second tile it counts only when that one is two
    // rows down or two columns left, not two columns right. Nor are the diagonals symmetric: the
    // upper two with a tile below count, the lower two with a tile above do not.
    const std::vector<Case> cases = {
        {"nothing", 0, 8, 8, {}, true},
        {"the slot alone", 0, 8, 8, {self}, true},
        {"up and down", 0, 8, 8, {up, down}, false},
        {"up only", 0, 8, 8, {up}, true},
        {"down only", 0, 8, 8, {down}, true},
        {"four diagonals", 3, 8, 8, {upLeft, upRight, downLeft, downRight}, false},
        {"three diagonals", 3, 8, 8, {upLeft, upRight, downLeft}, true},
        {"lower diagonals and up", 3, 8, 8, {downLeft, downRight, up}, true},
        {"upper diagonals and down", 7, 8, 8, {upLeft, upRight, down}, false},
        {"upper diagonals", 7, 8, 8, {upLeft, upRight}, true},
        {"one upper diagonal and down", 7, 8, 8, {upLeft, down}, true},
        {"the slot and two rows down", 0, 8, 8, {self, twoDown}, false},
        {"two rows down without the slot", 0, 8, 8, {twoDown}, true},
        {"the slot and two columns left", 0, 8, 8, {self, twoLeft}, false},
        {"two columns left without the slot", 0, 8, 8, {twoLeft}, true},
        {"the slot and two columns right", 0, 8, 8, {self, {0, 2}}, true},
        {"last inner row, up and down", 0, 15, 8, {up, down}, false},
        {"last inner row, two rows down lies off the board", 0, 15, 8, {self, twoDown}, true},
        {"first inner column, two columns left lies off the board", 0, 8, 1, {self, twoLeft}, true},
        {"last inner column, the slot and two columns left", 0, 8, 15, {self, twoLeft}, false},
        {"first inner row and column, four diagonals", 0, 1, 1, {upLeft, upRight, downLeft, downRight}, false},
    };
    // Every arrangement at once, around slots on the edges and beyond them.
    const std::vector<std::pair<int, int>> all = {up,      down,    self,     twoDown,  twoLeft,
                                                  upLeft, upRight, downLeft, downRight};
    // On row or column 0 or 16, and beyond them, the expected answer is blank whatever surrounds
    // the slot. The inner cases above show that rows and columns 1 and 15 still give real answers.
    std::vector<Case> edges;
    for (const auto& slot : std::vector<std::pair<int, int>>{{0, 8}, {16, 8}, {8, 0}, {8, 16}, {17, 8}, {8, 17},
                                                             {-1, 8}, {8, -1}, {0, 0}, {16, 16}})
        edges.push_back({"edge", 0, slot.first, slot.second, all, true});
    edges.push_back({"floor off the board", 8, 8, 8, {}, true});
    for (const std::vector<Case>* table : std::vector<const std::vector<Case>*>{&cases, &edges}) {
        for (const Case& c : *table) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.floor) + "/" + std::to_string(c.row) + "/" +
                         std::to_string(c.column));
            MhBoardFixture fx;
            // Some offsets fall off the board, such as row 15 plus 2 = 17, so put relies on
            // setBlockDatas leaving such slots alone.
            for (const auto& t : c.tiles) fx.put(0, c.floor, c.row + t.first, c.column + t.second);
            // Tiles on the floors beside the slot's own take no part.
            for (int g : {c.floor - 1, c.floor + 1})
                for (const auto& t : all) fx.put(1, g, c.row + t.first, c.column + t.second);
            EXPECT_EQ(fx.model.chkBoardUpRT4Blank(c.floor, c.row, c.column), c.blank);
        }
    }
    // The free-tile rule does not use it: a tile with its neighbour two columns left is free.
    MhBoardFixture fx;
    fx.put(0, 0, 8, 8);
    fx.put(0, 0, 8, 6);
    EXPECT_FALSE(fx.model.chkBoardUpRT4Blank(0, 8, 8));
    EXPECT_TRUE(fx.model.canSelect(0, 8, 8));
}

TEST(MhDeal, KindTablesAndStock) {
    struct Case {
        int tiles;
        int tileSet;
        std::map<int, int> expect;  // kind -> count, empty: check totals only
    };
    // Builds a layout record of 64 tiles a floor, in 8 rows of 8 at even coordinates, each slot
    // coded as floor << 12 | row << 6 | column. Tile 70 lands on floor 1, row 0, column 12, which
    // is 4096 + 12 = 4108. The caller owns the returned object.
    auto record = [](int tiles) {
        StageData_mh* d = new StageData_mh();
        std::string text = "1|" + std::to_string(tiles) + "|0|0|0|0";
        for (int i = 0; i < tiles; ++i) {
            int f = i / 64, r = (i / 8) % 8 * 2, c = i % 8 * 2;
            text += "|" + std::to_string((f << 12) | (r << 6) | c);
        }
        d->setDataStr(text);
        return d;
    };
    // Tile set 0 starts dealing at kind 9 and the others at kind 0, so two tiles in set 0 are a
    // pair of kind 9.
    std::vector<Case> cases = {
        {2, 0, {{9, 2}}},
        {2, 3, {{0, 2}}},
        {4, 0, {{9, 2}, {10, 2}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<StageData_mh> d(record(c.tiles));
        signed char map[8][17][17];
        std::vector<_Block3_mh> q;
        tnutils::srand(7);
        EXPECT_EQ(BoardModel_mh::planDeal(*d, c.tileSet, map, q), c.tiles);
        std::map<int, int> got;
        // The queue stores the kind plus one, which keeps 0 free to mean an empty cell in the map.
        for (auto& b : q) ++got[b.value - 1];
        EXPECT_EQ(got, c.expect) << c.tiles << " set " << c.tileSet;
    }
    // 36 tiles use kinds 9..26 (set 0) or 0..17 (others), each once as a pair.
    for (int set : {0, 1}) {
        std::unique_ptr<StageData_mh> d(record(36));
        signed char map[8][17][17];
        std::vector<_Block3_mh> q;
        tnutils::srand(99);
        BoardModel_mh::planDeal(*d, set, map, q);
        std::map<int, int> got;
        for (auto& b : q) ++got[b.value - 1];
        // 36 tiles are 18 pairs, and with a new kind for each pair that makes 18 kinds in a row.
        ASSERT_EQ(got.size(), 18u);
        EXPECT_EQ(got.begin()->first, set == 0 ? 9 : 0);
        EXPECT_EQ(got.rbegin()->first, set == 0 ? 26 : 17);
        for (auto& kv : got) EXPECT_EQ(kv.second, 2);
    }
    // 92 tiles: every kind twice; 144 tiles: 26 positions four times, 20 twice.
    {
        std::unique_ptr<StageData_mh> d(record(92));
        signed char map[8][17][17];
        std::vector<_Block3_mh> q;
        // No seed is set here: the counts per kind depend on the number of tiles, while chance
        // only decides where the kinds go.
        BoardModel_mh::planDeal(*d, 0, map, q);
        std::map<int, int> got;
        for (auto& b : q) ++got[b.value - 1];
        ASSERT_EQ(got.size(), 46u);
        for (auto& kv : got) EXPECT_EQ(kv.second, 2);
    }
    {
        std::unique_ptr<StageData_mh> d(record(144));
        signed char map[8][17][17];
        std::vector<_Block3_mh> q;
        BoardModel_mh::planDeal(*d, 2, map, q);
        // Counts how many kinds have each count, so the check does not depend on which kinds come
        // up four times. 144 tiles are 72 pairs; 46 kinds take one each and the other 26 pairs go
        // round again, giving 26 * 4 + 20 * 2 = 144.
        std::map<int, int> hist;
        std::map<int, int> got;
        for (auto& b : q) ++got[b.value - 1];
        for (auto& kv : got) ++hist[kv.second];
        EXPECT_EQ(hist, (std::map<int, int>{{2, 20}, {4, 26}}));
    }
}

TEST(MhDeal, QueueOrderAndSameSeedSameDeal) {
    StageData_mh d;
    // The codes are listed out of order, floor 1 first, so the queue order checked below has to
    // come from the deal and not from the record.
    ASSERT_TRUE(d.setDataStr("1|4|0|0|0|0|" + std::to_string((1 << 12) | 2) + "|0|2|" +
                             std::to_string((0 << 12) | (2 << 6))));
    signed char map[8][17][17];
    std::vector<_Block3_mh> q1, q2;
    tnutils::srand(1234);
    BoardModel_mh::planDeal(d, 0, map, q1);
    // Seeding again puts the generator back to where the first deal began; without it the second
    // deal would draw different numbers.
    tnutils::srand(1234);
    BoardModel_mh::planDeal(d, 0, map, q2);
    ASSERT_EQ(q1.size(), 4u);
    // Floor 0 first; within a row column 16 down to 0.
    EXPECT_EQ(std::make_tuple(q1[0].floor, q1[0].row, q1[0].column), std::make_tuple(0, 0, 2));
    EXPECT_EQ(std::make_tuple(q1[1].floor, q1[1].row, q1[1].column), std::make_tuple(0, 0, 0));
    EXPECT_EQ(std::make_tuple(q1[2].floor, q1[2].row, q1[2].column), std::make_tuple(0, 2, 0));
    EXPECT_EQ(std::make_tuple(q1[3].floor, q1[3].row, q1[3].column), std::make_tuple(1, 0, 2));
    for (size_t i = 0; i < q1.size(); ++i) EXPECT_EQ(q1[i].value, q2[i].value);
}

// Repeated codes and odd layouts: only the tiles really placed are dealt, in pairs.
TEST(MhDeal, DuplicateCodesAndOddCounts) {
    struct Case {
        std::string text;
        int dealt;
        bool firstCellDropped;
    };
    // Traced for the first row: codes 0, 0, 2, 4 fill three distinct cells, which is odd, so the
    // cell of the first code is emptied and two tiles are dealt. A single tile is dropped in the
    // same way and leaves nothing.
    std::vector<Case> cases = {
        {"1|4|0|0|0|0|0|0|2|4", 2, true},  // three cells: first code's cell left out
        {"1|4|0|0|0|0|0|2|2|4", 2, true},
        {"1|3|0|0|0|0|0|2|4", 2, true},
        {"1|1|0|0|0|0|6", 0, true},
        {"1|4|0|0|0|0|0|2|4|0", 2, true},
    };
    for (const Case& c : cases) {
        StageData_mh d;
        ASSERT_TRUE(d.setDataStr(c.text));
        signed char map[8][17][17];
        std::vector<_Block3_mh> q;
        EXPECT_EQ(BoardModel_mh::planDeal(d, 1, map, q), c.dealt) << c.text;
        std::map<int, int> got;
        for (auto& b : q) ++got[b.value];
        for (auto& kv : got) EXPECT_EQ(kv.second % 2, 0) << c.text;
        const int code = d.slots->front();
        // The map holds 0 for the left-out cell, so it agrees with the queue and not with the raw
        // list of codes.
        EXPECT_EQ(map[StageData_mh::getFloor(code)][StageData_mh::getRow(code)][StageData_mh::getCol(code)] == 0,
                  c.firstCellDropped)
            << c.text;
    }
}

TEST(MhShuffle, KeepsTilesAndSlotsAndLeavesAPair) {
    for (unsigned seed : {1u, 2u, 3u, 77u, 1000u}) {
        MhBoardFixture fx;
        // Five floors give 64 + 49 + 36 + 25 + 16 = 190 tiles, enough for many of them to be
        // covered.
        fillDense(fx, 5);
        auto before = fx.kindCounts();
        std::vector<std::tuple<int, int, int>> slotsBefore;
        for (int f = 0; f < 8; ++f)
            for (int r = 0; r < 17; ++r)
                for (int c = 0; c < 17; ++c)
                    if (fx.model.board[f][r][c]) slotsBefore.emplace_back(f, r, c);
        // An empty entry is enough to show that the shuffle clears the undo list; older steps
        // would name slots whose tiles have since changed.
        fx.model.undoList.push_back({});
        tnutils::srand(seed);
        EXPECT_TRUE(fx.model.procShuffle());
        EXPECT_EQ(fx.kindCounts(), before);
        std::vector<std::tuple<int, int, int>> slotsAfter;
        for (int f = 0; f < 8; ++f)
            for (int r = 0; r < 17; ++r)
                for (int c = 0; c < 17; ++c)
                    if (fx.model.board[f][r][c]) slotsAfter.emplace_back(f, r, c);
        EXPECT_EQ(slotsAfter, slotsBefore);
        // Swapping tiles on the board has to update the floor, row and column in each tile as
        // well, or a later removal would act on the wrong slot.
        EXPECT_TRUE(fx.slotsConsistent());
        EXPECT_GT(fx.model.getEliminations(), 0);
        EXPECT_TRUE(fx.model.undoList.empty());
        // The shuffle leaves the free list empty and getEliminations does not fill it, so
        // checkBlockState has to run before the list is used.
        EXPECT_TRUE(fx.model.freeList.empty());
    }
}

TEST(MhShuffle, SameSeedSameResult) {
    auto run = [](unsigned seed) {
        MhBoardFixture fx;
        // Three floors give 64 + 49 + 36 = 149 slots, and fillDense drops the last one to keep the
        // number even.
        fillDense(fx, 3);
        tnutils::srand(seed);
        fx.model.procShuffle();
        std::vector<int> kinds;
        for (auto& f : fx.model.board)
            for (auto& r : f)
                for (BoardTile_mh* t : r) kinds.push_back(t ? t->kind : -1);
        // Empty slots are written as -1, so the comparison covers the shape of the board as well
        // as the kinds.
        return kinds;
    };
    EXPECT_EQ(run(42), run(42));
    EXPECT_NE(run(42), run(43));
}

TEST(MhShuffle, CoarseFallbackFreesStackedTiles) {
    MhBoardFixture fx;
    fx.put(3, 0, 5, 5);
    // Both tiles share one slot on different floors, so just one is free and swapping them could
    // never make a pair.
    fx.put(3, 1, 5, 5);
    EXPECT_EQ(fx.model.getCanSelectCnt(), 1);
    fx.model.undoList.push_back({});
    tnutils::srand(11);
    EXPECT_TRUE(fx.model.procShuffle());
    // Two free tiles out of two means that at least one has left the stack: this fallback changes
    // the occupied slots, unlike the ordinary shuffle.
    EXPECT_EQ(fx.model.getCanSelectCnt(), 2);
    EXPECT_EQ(fx.model.getEliminations(), 1);
    EXPECT_EQ(fx.model.tileCountOnBoard(), 2);
    EXPECT_TRUE(fx.model.undoList.empty());
    EXPECT_TRUE(fx.slotsConsistent());
}

// Boards on which no arrangement has a pair end through the caps instead of looping for ever.
TEST(MhShuffle, RetryLoopsAreCapped) {
    {
        MhBoardFixture fx;  // one lone tile: the coarse shuffle can never make a pair
        fx.put(1, 0, 0, 0);
        // The result is false when the attempts run out without a pair, but the tile must still be
        // on the board.
        EXPECT_FALSE(fx.model.procShuffle());
        EXPECT_EQ(fx.model.tileCountOnBoard(), 1);
    }
    {
        MhBoardFixture fx;  // two free tiles of different kinds
        fx.put(1, 0, 0, 0);
        fx.put(2, 0, 8, 8);
        EXPECT_FALSE(fx.model.procShuffle());
        EXPECT_EQ(fx.model.tileCountOnBoard(), 2);
        EXPECT_TRUE(fx.slotsConsistent());
    }
    {
        MhBoardFixture fx;  // odd kinds: the replay finds no partner; tiles stay consistent
        fx.put(1, 0, 0, 0);
        fx.put(2, 0, 0, 4);
        fx.put(2, 0, 0, 8);
        fx.put(3, 0, 0, 12);
        // The result is not checked. The four tiles stand apart, so the two of kind 2 always form
        // a pair; what matters is that a replay without partners neither loses nor duplicates a
        // tile.
        fx.model.procShuffle();
        EXPECT_EQ(fx.kindCounts(), (std::map<int, int>{{1, 1}, {2, 2}, {3, 1}}));
        EXPECT_TRUE(fx.slotsConsistent());
    }
}

TEST(MhShuffle, CanShuffle) {
    MhBoardFixture empty;
    EXPECT_FALSE(empty.model.canShuffle());
    MhBoardFixture stacked;
    stacked.put(0, 0, 4, 4);
    // At (5, 5) the upper tile overlaps a quarter of the lower one, which leaves a single free
    // tile.
    stacked.put(0, 1, 5, 5);
    EXPECT_FALSE(stacked.model.canShuffle());
    MhBoardFixture apart;
    apart.put(0, 0, 4, 4);
    // Side by side, each tile has one open side, so both are free and there is something to
    // exchange.
    apart.put(0, 0, 4, 6);
    EXPECT_TRUE(apart.model.canShuffle());
}

TEST(MhShuffle, PartnerPrefersFreeTiles) {
    MhBoardFixture fx;
    fx.put(4, 0, 8, 8);
    fx.put(4, 0, 8, 2);  // free
    fx.put(4, 0, 12, 6);
    fx.put(0, 1, 12, 6);  // covers the kind-4 tile at (0, 12, 6)
    for (unsigned s = 0; s < 20; ++s) {
        tnutils::srand(s);
        // The position is both input and output: it names the tile that seeks a partner and is
        // overwritten with the partner's slot, so it has to be set again for each seed.
        int f = 0, r = 8, c = 8;
        ASSERT_TRUE(fx.model.getPosAtValue(4, &f, &r, &c));
        // The tile at (12, 6) has the right kind too but is covered, so each of the 20 seeds must
        // lead to the free one.
        EXPECT_EQ(std::make_tuple(f, r, c), std::make_tuple(0, 8, 2));
    }
    int f = 0, r = 0, c = 0;
    EXPECT_FALSE(fx.model.getPosAtValue(7, &f, &r, &c));
}

}  // namespace

namespace {

std::vector<uint8_t> readAsset(const char* name) {
    // A file that cannot be opened gives an empty vector; the test notices it through the record
    // count, not here.
    const char* src = std::getenv("GAME_SOURCE_DIR");
    std::string path = std::string(src ? src : ".") + "/assets/" + name;
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

// Every shipped layout (a sample of each file) deals in pairs and shuffles into a playable board.
TEST(MhShippedLayouts, DealAndShuffle) {
    for (const char* name : {"raw/mh_stage_all.dat", "raw/mh_stage_m_all.dat", "raw/mh_stage_a_all.dat"}) {
        std::vector<uint8_t> bytes = readAsset(name);
        const int n = stageFileRecordCount(bytes.data(), bytes.size());
        ASSERT_GT(n, 0) << name;
        // Takes about forty records from a large file and all of them from a small one: 100
        // records give a step of 2 and so 50 samples.
        const int step = n > 40 ? n / 40 : 1;
        for (int i = 0; i < n; i += step) {
            StageData_mh d;
            ASSERT_TRUE(d.setDataByte(bytes.data(), bytes.size(), i)) << name << " " << i;
            signed char map[8][17][17];
            std::vector<_Block3_mh> q;
            // Seeding with the record number lets a failing layout be repeated on its own.
            tnutils::srand(static_cast<unsigned>(i));
            const int dealt = BoardModel_mh::planDeal(d, 0, map, q);
            EXPECT_EQ(dealt % 2, 0);
            MhBoardFixture fx;
            for (auto& b : q) fx.put(b.value - 1, b.floor, b.row, b.column);
            for (auto& kv : fx.kindCounts()) EXPECT_EQ(kv.second % 2, 0) << name << " " << i;
            if (dealt == 0) continue;
            fx.model.procShuffle();
            // A layout with fewer than two free tiles cannot offer a pair even after a shuffle, so
            // it is let through.
            EXPECT_TRUE(fx.model.getCanSelectCnt() < 2 || fx.model.getEliminations() > 0) << name << " " << i;
            EXPECT_TRUE(fx.slotsConsistent());
        }
    }
}

}  // namespace

namespace {

// The pair count as the slot-by-slot partner search over a copy of the board.
int referencePairCount(const BoardModel_mh& m) {
    BoardTile_mh* copy[8][17][17];
    // Only the pointers are copied. Slots can then be emptied during the count while the board and
    // its tiles stay as they are.
    std::memcpy(copy, m.board, sizeof(copy));
    int count = 0;
    const int last = 8 * 17 * 17 - 1;
    for (int i = 0; i < last; ++i) {
        // Unpacks a flat index, with 289 = 17 * 17 slots on a floor: index 300 is floor 1, row 0,
        // column 11.
        const int f = i / 289, r = (i / 17) % 17, c = i % 17;
        if (!copy[f][r][c]) continue;
        for (int j = i + 1; j <= last; ++j) {
            const int f2 = j / 289, r2 = (j / 17) % 17, c2 = j % 17;
            BoardTile_mh* t = copy[f2][r2][c2];
            // Whether two tiles may go is asked of the untouched board, not of the copy, so tiles
            // that would become free once a pair is gone do not count.
            if (!t || t->kind != copy[f][r][c]->kind || !m.canElimination(f, r, c, f2, r2, c2)) continue;
            // Emptying both slots keeps a tile from being counted again: three free tiles of one
            // kind give one pair.
            copy[f][r][c] = copy[f2][r2][c2] = nullptr;
            ++count;
            break;
        }
    }
    return count;
}

TEST(MhPairCount, EqualsThePartnerSearch) {
    for (unsigned seed = 0; seed < 30; ++seed) {
        MhBoardFixture fx;
        // The seed varies the shape from 1 to 8 floors and from 3 to 22 kinds; seed 29 gives 6
        // floors and 12 kinds.
        fillDense(fx, 1 + seed % 8, 3 + seed % 20);
        tnutils::srand(seed);
        fx.model.procShuffle();
        // Remove a few tiles at random to vary the shapes.
        for (int k = 0; k < static_cast<int>(seed); ++k) {
            // A drawn slot may already be empty, so the seed is only an upper limit on the tiles
            // removed. Odd numbers of a kind can result, which the shuffled board alone would not
            // show.
            int f = tnutils::rand() & 7, r = tnutils::rand() % 17, c = tnutils::rand() % 17;
            fx.model.setBlockDatas(f, r, c, nullptr);
        }
        EXPECT_EQ(fx.model.getEliminations(), referencePairCount(fx.model)) << seed;
    }
}

}  // namespace
