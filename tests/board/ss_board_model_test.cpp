// The Shisen-sho board model: pair counts, the selectable list with its pairing, the hint, the
// pickers, the deal of kinds and the shuffles with their invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "foundation/tnutils.h"
#include "ss_board_fixture.h"

namespace {

class SsModel : public ::testing::Test {
protected:
    // Deals, partner choices and shuffles draw from one global generator, so a fixed seed keeps
    // each test independent of the tests run before it.
    void SetUp() override { tnutils::srand(777); }
};

// Four tiles of one kind, a barricade at (4, 3): every two are joined except (3, 3)-(4, 1).
const std::vector<std::string> kFour = {"......", "......", ".a....", "..aa..", ".a.#..", "......"};

// The count depends on which tiles are paired first. Joining (2, 1) with (3, 2) strands (3, 3) and
// (4, 1), the one unjoined pair, and gives 1; joining (3, 3) with (2, 1) leaves (3, 2) and (4, 1),
// which still join, and gives 2.
TEST_F(SsModel, QuickAndFullCountsDifferByTheirPartnerChoice) {
    SsBoard b(kFour);
    EXPECT_FALSE(b.model.canRemove(3, 3, 4, 1));
    EXPECT_EQ(b.model.getEliminationsQuick(), 1);
    EXPECT_EQ(b.model.getEliminationsFull(), 2);
    // getEliminations chooses between the two counts from these fields, not from the tiles on the
    // board, so the cases below change the fields while the four tiles stay put.
    b.model.remaining = 4;
    b.model.pairsPerKind = 2;
    EXPECT_EQ(b.model.getEliminations(), 2);
    EXPECT_EQ(b.model.pairCount, 2);
    // 12 tiles still take the full count; 13 tiles or a kind with three pairs the quick one.
    b.model.remaining = 12;
    EXPECT_EQ(b.model.getEliminations(), 2);
    b.model.remaining = 13;
    EXPECT_EQ(b.model.getEliminations(), 1);
    b.model.remaining = 4;
    b.model.pairsPerKind = 3;
    EXPECT_EQ(b.model.getEliminations(), 1);
}

TEST_F(SsModel, CountsOfSmallBoards) {
    struct Case {
        std::vector<std::string> rows;
        int quick, full;
    };
    // Partner choice cannot matter here, so both counts agree. Three mutually joined tiles give
    // one pair with one tile left over; in the abab row each kind joins around the tile between
    // through the border ring.
    const std::vector<Case> cases = {
        {{"...", "...", "..."}, 0, 0},                        // empty
        {{"#####", "#a#a#", "#####"}, 0, 0},                  // walled apart
        {{".....", ".aaa.", "....."}, 1, 1},                  // three joinable
        {{"......", ".abab.", "......"}, 2, 2},               // two kinds
    };
    for (const Case& k : cases) {
        SsBoard b(k.rows);
        EXPECT_EQ(b.model.getEliminationsQuick(), k.quick);
        EXPECT_EQ(b.model.getEliminationsFull(), k.full);
    }
}

TEST_F(SsModel, SelectableListPairsFirstInListOrderWithARandomPartner) {
    SsBoard b({".....", ".aaa.", "....."});
    b.model.checkBlockState();
    ASSERT_EQ(b.model.freeList.size(), 3u);
    EXPECT_EQ(b.model.freeList[0].x, 3);  // right to left within a row
    ASSERT_EQ(b.model.pairList.size(), 1u);
    EXPECT_EQ(b.model.pairList[0].x1, 3);
    std::set<int> partners;
    // The first tile in the list, column 3, may pair with column 1 or 2. Both must turn up within
    // the 40 draws; a search that took the first joined tile would leave a single column in the
    // set.
    for (int i = 0; i < 40; ++i) {
        b.model.checkBlockState();
        partners.insert(b.model.pairList[0].x2);
    }
    EXPECT_EQ(partners, (std::set<int>{1, 2}));

    SsBoard apart({"#####", "#a#a#", "#####"});
    apart.model.checkBlockState();
    EXPECT_TRUE(apart.model.pairList.empty());
    // taken is also set for a tile that looked for a partner in vain, so it does not prove that
    // the tile is in pairList.
    EXPECT_TRUE(apart.model.freeList[0].taken && apart.model.freeList[1].taken);
}

TEST_F(SsModel, HintFindsAJoinedPairOfOneKindAndNeverABarricadeTile) {
    SsBoard b({"......", ".ab.b.", "..a...", "......"});
    b.model.remaining = 4;
    for (int i = 0; i < 20; ++i) {
        int r1, c1, r2, c2;
        ASSERT_TRUE(b.model.findHint(&r1, &c1, &r2, &c2));
        EXPECT_EQ(b.at(r1, c1)->kind, b.at(r2, c2)->kind);
        EXPECT_TRUE(b.model.canRemove(r1, c1, r2, c2));
    }
    // The only pair sits on barricade cells: no hint.
    SsBoard bar({".....", ".a.a.", "....."});
    // The tile stays on the board while its cell (1, 1), index 1 * 5 + 1 = 6, turns into a
    // barricade. One such end is enough to rule out the pair.
    bar.model.cellTypes[1 * 5 + 1] = 2;
    bar.model.remaining = 2;
    int r1, c1, r2, c2;
    EXPECT_FALSE(bar.model.findHint(&r1, &c1, &r2, &c2));
    SsBoard empty({"...", "...", "..."});
    EXPECT_FALSE(empty.model.findHint(&r1, &c1, &r2, &c2));
}

TEST_F(SsModel, CanShuffleAndPickers) {
    EXPECT_FALSE(SsBoard({"....", ".aa.", ".aa.", "...."}).model.canShuffle());
    EXPECT_TRUE(SsBoard({"......", ".a.aa.", ".a....", "......"}).model.canShuffle());
    EXPECT_FALSE(SsBoard({"...", "...", "..."}).model.canShuffle());

    // The only other tile of the kind is in the same row: the row picker still returns it.
    SsBoard row({"......", ".a.a..", "......"});
    // A point holds x, y, z, that is column before row, the reverse of the (row, column) order of
    // at and setAt.
    _Point3 p{1, 1, 0};
    BoardTile* t = row.model.getRandomBlockValueWOH(&p, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->col, 3);
    // Outside the row when there is one.
    SsBoard two({"......", ".a.a..", ".a....", "......"});
    // The tile at column 3 of the same row matches by kind too, so ten draws that all land in row
    // 2 show that another row is preferred.
    for (int i = 0; i < 10; ++i) {
        _Point3 q{1, 1, 0};
        BoardTile* x = two.model.getRandomBlockValueWOH(&q, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->row, 2);
    }
    _Point3 q{1, 1, 0};
    EXPECT_EQ(SsBoard({"....", ".a..", "...."}).model.getRandomBlockValue(&q, 0), nullptr);
}

TEST_F(SsModel, DealGivesEveryKindAnEvenShareOfTheStock) {
    struct Case {
        int w, h, kinds, tiles;
        int pairsPerKind;
        std::vector<int> counts;  // tiles per used kind, sorted descending
    };
    // pairsPerKind is the number of pairs divided by the kinds, rounded up. 20 tiles are 10 pairs;
    // over 3 kinds that gives 4, dealt as 4 + 3 + 3 pairs or 8, 6 and 6 tiles. With 4 pairs for 10
    // kinds it is 1, and only four kinds come into use.
    const std::vector<Case> cases = {
        {5, 4, 3, 20, 4, {8, 6, 6}},
        {4, 2, 10, 8, 1, {2, 2, 2, 2}},
        {12, 12, 36, 144, 2, std::vector<int>(36, 4)},
        {5, 4, 40, 20, 1, std::vector<int>(10, 2)},  // 40 kinds read as 36
    };
    for (const Case& k : cases) {
        StageData rec;
        ASSERT_TRUE(ssRecord(rec, k.w, k.h, k.kinds, 1, std::string(k.w * k.h, '1')));
        BoardModel m;
        m.allocBoard(rec.rowCount, rec.colCount);
        std::deque<_Block3> queue;
        ASSERT_EQ(m.planDeal(rec, queue), k.tiles);
        EXPECT_EQ(m.pairsPerKind, k.pairsPerKind);
        std::map<int, int> per;
        for (const _Block3& b : queue) {
            // Queue values start at 1 while tile kinds start at 0, so code that builds tiles from
            // the queue subtracts 1.
            ASSERT_GE(b.value, 1);
            ASSERT_LE(b.value, 36);
            ++per[b.value];
        }
        std::vector<int> got;
        for (auto& kv : per) got.push_back(kv.second);
        std::sort(got.rbegin(), got.rend());
        EXPECT_EQ(got, k.counts) << k.kinds << " kinds";
    }
}

TEST_F(SsModel, DealFillsCellTypesAndQueuesInRowOrder) {
    StageData rec;
    // The bytes fill row 1 with a tile, a barricade and the odd byte, and row 2 with three tiles.
    // Four tiles are queued, the first two at (1, 1) and (2, 1).
    ASSERT_TRUE(ssRecord(rec, 3, 2, 2, 1, "129111"));  // byte 9 is neither empty, tile nor barricade
    BoardModel m;
    m.allocBoard(rec.rowCount, rec.colCount);
    std::deque<_Block3> queue;
    ASSERT_EQ(m.planDeal(rec, queue), 4);
    EXPECT_EQ(m.cellTypes[1 * 5 + 2], 2);
    EXPECT_EQ(m.cellTypes[1 * 5 + 3], -1);  // no entry for the odd byte
    EXPECT_EQ(m.cellTypes[0], 0);
    ASSERT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue[0].y, 1);
    EXPECT_EQ(queue[0].x, 1);
    EXPECT_EQ(queue[1].y, 2);
    EXPECT_EQ(queue[1].x, 1);
}

// A dealt board of image-less tiles.
struct Dealt {
    StageData rec;
    BoardModel m;
    std::vector<std::unique_ptr<BoardTile>> tiles;

    Dealt(int w, int h, int kinds, int target, const std::string& cells) {
        ssRecord(rec, w, h, kinds, target, cells);
        // The grid needs its size before planDeal writes cell types into it. planDeal hands back
        // positions and values in the queue; the tiles are made and placed here.
        m.allocBoard(rec.rowCount, rec.colCount);
        std::deque<_Block3> q;
        m.planDeal(rec, q);
        for (const _Block3& b : q) {
            tiles.emplace_back(new BoardTile());
            tiles.back()->kind = b.value - 1;
            tiles.back()->setPos(0, b.y, b.x);
            m.setAt(b.y, b.x, tiles.back().get());
        }
        m.remaining = static_cast<int>(tiles.size());
        m.targetPairs = rec.targetPairs;
        for (int n = 0; n < m.NR * m.NC; ++n)
            if (m.cellTypes[n] < 0) m.cellTypes[n] = 0;
    }

    // Same tiles, each at the cell it names, never on a barricade or the border ring.
    void expectInvariants() const {
        // A tile on two cells makes insert fail, and the size check after the loop catches a lost
        // one; together they prove a pure rearrangement.
        std::set<const BoardTile*> seen;
        std::map<int, int> per;
        for (int r = 0; r < m.NR; ++r)
            for (int c = 0; c < m.NC; ++c) {
                BoardTile* t = m.at(r, c);
                if (!t) continue;
                EXPECT_TRUE(seen.insert(t).second);
                EXPECT_EQ(t->row, r);
                EXPECT_EQ(t->col, c);
                EXPECT_NE(m.cellTypes[r * m.NC + c], 2);
                EXPECT_TRUE(r > 0 && c > 0 && r < m.NR - 1 && c < m.NC - 1);
                ++per[t->kind];
            }
        EXPECT_EQ(seen.size(), tiles.size());
        for (auto& kv : per) EXPECT_EQ(kv.second % 2, 0);
    }
};

TEST_F(SsModel, ShuffleKeepsTilesAndLeavesAMoveOnManySeeds) {
    // In the last layout 24 tiles make at most 12 pairs, far below the target of 30, so the
    // shuffle must give up on the target yet still leave a move.
    const struct {
        int w, h, kinds, target;
        std::string cells;
    } layouts[] = {
        {6, 4, 6, 2, std::string(24, '1')},
        {8, 6, 12, 4, "111111111111111111111111212121211111111111111111"},
        {4, 4, 2, 1, "1111100110011111"},
        {12, 8, 36, 6, std::string(96, '1')},
        {6, 4, 6, 30, std::string(24, '1')},  // a target the board can never offer
    };
    for (const auto& l : layouts)
        for (unsigned seed = 1; seed <= 25; ++seed) {
            // Seeding before the deal makes both deal and shuffle follow from the seed, so a
            // failure can be replayed from the number in its message.
            tnutils::srand(seed);
            Dealt d(l.w, l.h, l.kinds, l.target, l.cells);
            // A dummy entry, so that the empty undo list below shows the shuffle cleared it rather
            // than found it empty.
            d.m.undoList.push_back({});
            d.m.procShuffle_1(true);
            d.expectInvariants();
            EXPECT_GT(d.m.getEliminations(), 0) << "seed " << seed;
            // The lists name cells as they were before the shuffle; kept, they would point at
            // other tiles. checkBlockState has to refill them.
            EXPECT_TRUE(d.m.freeList.empty() && d.m.pairList.empty() && d.m.undoList.empty());
            EXPECT_EQ(d.m.remaining, static_cast<int>(d.tiles.size()));
        }
}

std::vector<unsigned char> readAsset(const std::string& name) {
    const char* src = std::getenv("GAME_SOURCE_DIR");
    std::string path = std::string(src ? src : ".") + "/assets/raw/" + name;
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

TEST_F(SsModel, ShippedLayoutsDealAndShuffleIntoPlayableBoards) {
    int boards = 0;
    for (const char* name : {"stage_all.dat", "stage_m_all.dat", "stage_a_all.dat"}) {
        const std::vector<unsigned char> file = readAsset(name);
        if (file.empty()) continue;
        // The file opens with the number of stages as four bytes, highest first: 0, 0, 1, 44 reads
        // as 256 + 44 = 300.
        const int n = static_cast<int>(file[0]) << 24 | file[1] << 16 | file[2] << 8 | file[3];
        // A file of more than 100 stages is sampled: with 300 the indices 0, 23 and so on up to
        // 299 give 14 boards.
        const int stride = n > 100 ? 23 : 1;
        for (int i = 0; i < n; i += stride) {
            StageData rec;
            ASSERT_TRUE(rec.setDataByte(file.data(), file.size(), i)) << name << " " << i;
            BoardModel m;
            m.allocBoard(rec.rowCount, rec.colCount);
            std::deque<_Block3> q;
            ASSERT_EQ(m.planDeal(rec, q), rec.tileCount);
            std::vector<std::unique_ptr<BoardTile>> tiles;
            for (const _Block3& b : q) {
                tiles.emplace_back(new BoardTile());
                tiles.back()->kind = b.value - 1;
                tiles.back()->setPos(0, b.y, b.x);
                m.setAt(b.y, b.x, tiles.back().get());
            }
            for (auto& ct : m.cellTypes)
                if (ct < 0) ct = 0;
            m.remaining = rec.tileCount;
            m.targetPairs = rec.targetPairs;
            m.procShuffle_1(false);
            EXPECT_EQ(m.tileCountOnBoard(), rec.tileCount) << name << " " << i;
            EXPECT_GT(m.getEliminations(), 0) << name << " " << i;
            ++boards;
        }
    }
    if (boards == 0) GTEST_SKIP() << "no stage files in the asset tree";
}

TEST_F(SsModel, BoardWithoutAnyJoinedPairOnlyRelocates) {
    // Two tiles of one kind sealed in barricade pockets: no path anywhere.
    SsBoard b({"#######", "#a#.#a#", "#######"});
    // The entry names the tiles' own cells, columns 1 and 5 of row 1. It survives here, whereas
    // the shuffles over many seeds empty the list.
    b.model.undoList.push_back({1, 1, 0, 5, 1, 0, 0});
    b.model.procShuffle_1(false);
    EXPECT_EQ(b.model.undoList.size(), 1u);
    EXPECT_EQ(b.at(1, 1), b.tiles[0].get());  // no inner cell is joined to either tile
}

TEST_F(SsModel, IsolatedTileMovesNextToAPartner) {
    // The kind-0 tile at (1, 1) is walled in; its partner at (3, 5) has open cells around it.
    SsBoard b({"#######", "#a#...#", "###...#", "#....a#", "#######"});
    b.model.setShuffleFree();
    // The fixture makes tiles row by row, so the first is the walled-in one. The pointer follows
    // it to a cell not known in advance.
    BoardTile* moved = b.tiles[0].get();
    EXPECT_EQ(b.at(1, 1), nullptr);
    EXPECT_EQ(b.at(moved->row, moved->col), moved);
    EXPECT_TRUE(moved->row > 0 && moved->col > 0 && moved->row < b.model.NR - 1 && moved->col < b.model.NC - 1);
    EXPECT_FALSE(b.model.isBarricade(moved->row, moved->col));
    EXPECT_TRUE(b.model.canRemove(moved->row, moved->col, 3, 5));
}

TEST_F(SsModel, SwapBlockNeedsTwoTiles) {
    SsBoard b({".....", ".ab..", "....."});
    EXPECT_TRUE(b.model.swapBlock(b.model.board, 1, 1, 1, 2));
    // Kind 1 is the former neighbour b, and its column reads 1: a swap keeps the tiles' own cell
    // fields in step with the board.
    EXPECT_EQ(b.at(1, 1)->kind, 1);
    EXPECT_EQ(b.at(1, 1)->col, 1);
    EXPECT_FALSE(b.model.swapBlock(b.model.board, 1, 1, 1, 3));
}

}  // namespace
