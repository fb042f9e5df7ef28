// The board model against the straightforward form of the same rules (ss_reference_model.h):
// random boards, seeds and removal sequences; after every step both must hold the same board
// (tile by tile), the same lists and counts, give the same hint and picks, and leave the random
// generator at the same number.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>

#include "board/BoardModel.h"
#include "foundation/tnutils.h"
#include "ss_reference_model.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
// Sanitizers slow the run down, so such builds take fewer boards. The test's generator has a fixed
// seed, so these 25 boards are the first ones of the longer runs.
constexpr int kBoards = 25;
#elif defined(__SANITIZE_THREAD__)
constexpr int kBoards = 250;
#else
constexpr int kBoards = 2000;
#endif

struct Cell {
    signed char type;  // cell type entry; -1 none
    int kind;          // -1 no tile
};

// A padded grid of w x h inner cells: tiles (kinds in pairs), a few barricades and cells
// without a type entry, the border ring empty; now and then a tile on a barricade cell.
std::vector<Cell> randomBoard(std::mt19937& g, int* rows, int* cols) {
    const int w = 2 + static_cast<int>(g() % 17), h = 2 + static_cast<int>(g() % 9);
    *rows = h + 2;
    *cols = w + 2;
    std::vector<Cell> cells(static_cast<size_t>(*rows) * *cols, Cell{0, -1});
    const unsigned density = 5 + g() % 5;  // tiles in tenths of the inner cells
    std::vector<int> tileCells;
    for (int r = 1; r <= h; ++r)
        for (int c = 1; c <= w; ++c) {
            Cell& e = cells[r * *cols + c];
            // One roll per cell decides: with density 5, rolls 0 to 49 give a tile, 50 to 55 a
            // barricade, 56 to 58 no type entry, and the rest stay empty.
            const unsigned roll = g() % 100;
            if (roll < density * 10) {
                e.type = 1;
                tileCells.push_back(r * *cols + c);
            } else if (roll < density * 10 + 6) {
                e.type = 2;
            } else if (roll < density * 10 + 9) {
                e.type = -1;
            }
        }
    // The shuffled order makes list neighbours lie at random cells; they become pairs below. An
    // odd last cell is dropped but keeps type 1, so a tile cell without a tile occurs too.
    std::shuffle(tileCells.begin(), tileCells.end(), g);
    if (tileCells.size() % 2) tileCells.pop_back();
    const int kinds = 1 + static_cast<int>(g() % 36);
    for (size_t i = 0; i < tileCells.size(); ++i) {
        Cell& e = cells[tileCells[i]];
        // Even positions draw a kind and odd ones copy it from the position before, so the tiles
        // of a kind come in even numbers.
        e.kind = i % 2 ? cells[tileCells[i - 1]].kind : static_cast<int>(g() % kinds);
        if (g() % 50 == 0) e.type = 2;
    }
    return cells;
}

template <class Model>
void fill(Model& m, std::vector<std::unique_ptr<BoardTile>>& tiles, std::unordered_map<const BoardTile*, int>& index,
          const std::vector<Cell>& cells, int rows, int cols, int target) {
    m.allocBoard(rows, cols);
    std::vector<int> perKind(36, 0);
    for (int n = 0; n < rows * cols; ++n) {
        m.cellTypes[n] = cells[n].type;
        if (cells[n].kind < 0) continue;
        tiles.emplace_back(new BoardTile());
        BoardTile* t = tiles.back().get();
        t->kind = cells[n].kind;
        t->setPos(0, n / cols, n % cols);
        // Tiles are numbered as they are made, in cell order. Both models are filled by the same
        // code from the same cells, so equal numbers mean corresponding tiles although the
        // pointers differ.
        index[t] = static_cast<int>(index.size());
        m.setAt(n / cols, n % cols, t);
        ++perKind[t->kind];
    }
    m.remaining = static_cast<int>(tiles.size());
    // The commonest kind sets the figure: six tiles of it make 3. It stays fixed while remaining
    // falls, so with 2 or less getEliminations passes from the quick to the full count once 12
    // tiles are left.
    m.pairsPerKind = *std::max_element(perKind.begin(), perKind.end()) / 2;
    m.targetPairs = target;
}

// Two models with tile objects of their own, so that no step on one can alter the other; the index
// maps translate each model's pointers into comparable numbers.
struct Twin {
    BoardModel fast;
    SsReferenceModel ref;
    std::vector<std::unique_ptr<BoardTile>> fastTiles, refTiles;
    std::unordered_map<const BoardTile*, int> fastIndex, refIndex;

    Twin(const std::vector<Cell>& cells, int rows, int cols, int target) {
        fill(fast, fastTiles, fastIndex, cells, rows, cols, target);
        fill(ref, refTiles, refIndex, cells, rows, cols, target);
    }

    std::string difference() const {
        std::ostringstream o;
        if (fast.board.size() != ref.board.size()) return "board sizes differ";
        for (size_t n = 0; n < fast.board.size(); ++n) {
            const BoardTile* a = fast.board[n];
            const BoardTile* b = ref.board[n];
            // Differs when just one side has a tile. The maps and cell fields are read only where
            // both have one, so empty cells are never dereferenced.
            if (!a != !b || (a && (fastIndex.at(a) != refIndex.at(b) || a->row != b->row || a->col != b->col)))
                return (o << "board differs at cell " << n, o.str());
        }
        auto sameChk = [](const _Block3Chk& x, const _Block3Chk& y) {
            return x.x == y.x && x.y == y.y && x.z == y.z && x.value == y.value && x.taken == y.taken;
        };
        auto samePair = [](const _RemovePointPair& x, const _RemovePointPair& y) {
            return x.x1 == y.x1 && x.y1 == y.y1 && x.z1 == y.z1 && x.x2 == y.x2 && x.y2 == y.y2 && x.z2 == y.z2 &&
                   x.value == y.value;
        };
        // The form with both end iterators compares lengths too, so a list that merely continues
        // past the other counts as different.
        if (!std::equal(fast.freeList.begin(), fast.freeList.end(), ref.freeList.begin(), ref.freeList.end(), sameChk))
            return "free list differs";
        if (!std::equal(fast.pairList.begin(), fast.pairList.end(), ref.pairList.begin(), ref.pairList.end(), samePair))
            return "pair list differs";
        if (!std::equal(fast.undoList.begin(), fast.undoList.end(), ref.undoList.begin(), ref.undoList.end(), samePair))
            return "undo list differs";
        if (fast.pairCount != ref.pairCount) return (o << "pair count " << fast.pairCount << " vs " << ref.pairCount, o.str());
        if (fast.remaining != ref.remaining) return "remaining differs";
        return "";
    }
};

// Both sides run from the same seed on the one global generator, one after the other. The number
// drawn right after each run tells whether they used up equally many: an extra draw with the same
// result would still change whatever comes next.
template <class Fast, class Ref>
void sameFromSeed(unsigned seed, Fast fastOp, Ref refOp, const std::string& what) {
    tnutils::srand(seed);
    const auto a = fastOp();
    const unsigned nextA = tnutils::rand();
    tnutils::srand(seed);
    const auto b = refOp();
    const unsigned nextB = tnutils::rand();
    EXPECT_EQ(a, b) << what;
    EXPECT_EQ(nextA, nextB) << what << ": random draws differ";
}

bool samePoint(const _Point3& a, const _Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void compareQueries(Twin& t, std::mt19937& g, const std::string& ctx) {
    BoardModel& f = t.fast;
    SsReferenceModel& r = t.ref;
    EXPECT_EQ(f.isMatchBlockExist(), r.isMatchBlockExist()) << ctx;
    EXPECT_EQ(f.isNoMatchBlockExist(), r.isNoMatchBlockExist()) << ctx;
    const int cells = f.NR * f.NC;
    for (int k = 0; k < 4; ++k) {
        const int n = static_cast<int>(g() % cells);
        EXPECT_EQ(f.isNoMatchBlock(n / f.NC, n % f.NC), r.isNoMatchBlock(n / f.NC, n % f.NC)) << ctx;
    }
    // checkBlockState leaves its outcome in the lists, so the lambda returns the pair list's
    // length as the value to compare; difference() then compares the entries.
    sameFromSeed(g(), [&] { f.checkBlockState(); return f.pairList.size(); },
                 [&] { r.checkBlockState(); return r.pairList.size(); }, ctx + " lists");
    EXPECT_EQ(t.difference(), "") << ctx << " lists";
    sameFromSeed(g(), [&] { return f.getEliminationsQuick(); }, [&] { return r.getEliminationsQuick(); }, ctx + " quick");
    sameFromSeed(g(), [&] { return f.getEliminationsFull(); }, [&] { return r.getEliminationsFull(); }, ctx + " full");
    sameFromSeed(g(), [&] { return f.getEliminations(); }, [&] { return r.getEliminations(); }, ctx + " count");
    int hf[4] = {}, hr[4] = {};
    sameFromSeed(g(), [&] { return f.findHint(&hf[0], &hf[1], &hf[2], &hf[3]); },
                 [&] { return r.findHint(&hr[0], &hr[1], &hr[2], &hr[3]); }, ctx + " hint");
    EXPECT_TRUE(std::equal(hf, hf + 4, hr)) << ctx << " hint cells";

    // The pickers, from a random cell and random marks.
    const int n = static_cast<int>(g() % cells);
    const int row = n / f.NC, col = n % f.NC;
    std::vector<signed char> marks(cells);
    for (auto& m : marks) m = static_cast<signed char>(g() % 3);
    _Point3 pf{}, pr{};
    auto picks = [&](auto fastPick, auto refPick, const char* name) {
        // A picker takes its point by pointer, so both points restart from the same cell each time
        // and are compared as a second result.
        pf = pr = _Point3{col, row, 0};
        sameFromSeed(g(), fastPick, refPick, ctx + " " + name);
        EXPECT_TRUE(samePoint(pf, pr)) << ctx << " " << name;
    };
    picks([&] { return f.getRemovalbeBlockPosPoint(row, col, &pf); },
          [&] { return r.getRemovalbeBlockPosPoint(row, col, &pr); }, "joined tile");
    picks([&] { return f.getRemovalbeBlockPosPointWOChecked(row, col, &pf, marks); },
          [&] { return r.getRemovalbeBlockPosPointWOChecked(row, col, &pr, marks); }, "joined unchecked tile");
    picks([&] { return f.getSameValueBlockPosPointWOChecked(row, col, &pf, marks); },
          [&] { return r.getSameValueBlockPosPointWOChecked(row, col, &pr, marks); }, "same kind unchecked");
    picks([&] { return f.getRandomBlockPointWOChecked(&pf, marks); },
          [&] { return r.getRandomBlockPointWOChecked(&pr, marks); }, "unchecked tile");
    picks([&] { return f.getRandomBlockPointRemovable(row, col, &pf); },
          [&] { return r.getRandomBlockPointRemovable(row, col, &pr); }, "open cell");
    const int kind = static_cast<int>(g() % 36);
    // Each model returns a tile of its own, so the pointers cannot be equal; null or not is
    // compared here and the cell through the point.
    picks([&] { return f.getRandomBlockValueWOH(&pf, kind) != nullptr; },
          [&] { return r.getRandomBlockValueWOH(&pr, kind) != nullptr; }, "row missile partner");
    EXPECT_EQ(t.difference(), "") << ctx;
}

// The shuffles are compared by their effects, hence the constant 0 as result: the next random
// number shows equal draws, and difference() covers board, lists and counts.
void compareShuffle(Twin& t, unsigned seed, int which, const std::string& ctx) {
    const char* names[] = {"shuffle", "variant shuffle", "free moves"};
    sameFromSeed(
        seed,
        [&] {
            if (which == 0) t.fast.procShuffle_1(true);
            else if (which == 1) t.fast.procShuffle_2(true);
            else t.fast.setShuffleFree();
            return 0;
        },
        [&] {
            if (which == 0) t.ref.procShuffle_1(true);
            else if (which == 1) t.ref.procShuffle_2(true);
            else t.ref.setShuffleFree();
            return 0;
        },
        ctx + " " + names[which]);
    EXPECT_EQ(t.difference(), "") << ctx << " after the " << names[which];
}

TEST(SsDifferential, BoardModelMatchesTheStraightforwardRules) {
    std::mt19937 g(1227);
    for (int b = 0; b < kBoards && !HasFailure(); ++b) {
        int rows = 0, cols = 0;
        const std::vector<Cell> cells = randomBoard(g, &rows, &cols);
        // The count limits the target drawn below: 60 tiles give 1 + g() % 6, so 1 to 6 pairs out
        // of the 30 present.
        int tiles = 0;
        for (const Cell& c : cells) tiles += c.kind >= 0;
        // A target the board can meet: an unreachable one only spins the capped retry loops.
        Twin t(cells, rows, cols, 1 + static_cast<int>(g() % (1 + tiles / 12)));
        const std::string ctx = "board " + std::to_string(b) + " (" + std::to_string(t.fast.remaining) + " tiles)";
        compareQueries(t, g, ctx);
        // About one board in eight opens with the variant shuffle or the free moves, the others
        // with the plain shuffle.
        compareShuffle(t, g(), g() % 8 == 0 ? static_cast<int>(1 + g() % 2) : 0, ctx);
        for (int step = 0; step < 40 && t.fast.remaining > 0 && !HasFailure(); ++step) {
            const std::string sctx = ctx + " step " + std::to_string(step);
            // The count right after the lists on most steps (the totals of one removal before
            // carried over), on the others only some steps later.
            const bool count = step % 3 != 2;
            sameFromSeed(g(),
                         [&] {
                             t.fast.checkBlockState();
                             // Two results in one number: 7 pairs and a count of 5 give 7005. The
                             // largest inner grid, 18 x 10 cells, holds at most 90 pairs, so the
                             // count cannot spill into the thousands.
                             return t.fast.pairList.size() * 1000 + (count ? t.fast.getEliminationsQuick() : 0);
                         },
                         [&] {
                             t.ref.checkBlockState();
                             return t.ref.pairList.size() * 1000 + (count ? t.ref.getEliminationsQuick() : 0);
                         },
                         sctx);
            if (step % 4 == 1) {
                // Two tiles trade kinds in place, the same cells holding tiles: nothing taken from
                // the board before may stand (the count taken just before included).
                sameFromSeed(g(), [&] { return t.fast.getEliminationsQuick(); },
                             [&] { return t.ref.getEliminationsQuick(); }, sctx + " before the trade");
                // remaining is above zero here, so held is not empty and the modulo below is
                // valid. The cells serve both models because their boards change alike.
                std::vector<size_t> held;
                for (size_t n = 0; n < t.fast.board.size(); ++n)
                    if (t.fast.board[n]) held.push_back(n);
                const size_t a = held[g() % held.size()], b = held[g() % held.size()];
                // Written straight into the tiles, without a call to the model: anything it keeps
                // from earlier queries has to notice the new kinds by itself. Both picks may hit
                // one cell, and then nothing changes.
                std::swap(t.fast.board[a]->kind, t.fast.board[b]->kind);
                std::swap(t.ref.board[a]->kind, t.ref.board[b]->kind);
                sameFromSeed(g(), [&] { t.fast.checkBlockState(); return t.fast.getEliminationsQuick(); },
                             [&] { t.ref.checkBlockState(); return t.ref.getEliminationsQuick(); },
                             sctx + " kinds traded");
                EXPECT_EQ(t.difference(), "") << sctx << " kinds traded";
            }
            if (step % 4 == 3) {
                // Many tiles exchanged between held cells at once (as a mixing pass does, the
                // tiles keeping their cell fields), then the lists and the count asked with the
                // board held still for both, as after a tap.
                std::vector<size_t> held;
                for (size_t n = 0; n < t.fast.board.size(); ++n)
                    if (t.fast.board[n]) held.push_back(n);
                for (size_t i = 0; i + 1 < held.size(); i += 1 + g() % 3) {
                    const size_t a = held[i], b = held[g() % held.size()];
                    // Only the board pointers move; the tiles keep their old row and col.
                    // difference() still holds, since both models carry the same outdated fields.
                    std::swap(t.fast.board[a], t.fast.board[b]);
                    std::swap(t.ref.board[a], t.ref.board[b]);
                }
                sameFromSeed(g(),
                             [&] {
                                 // Lives to the end of the lambda, so the lists and the count both
                                 // run under it; the reference side has no counterpart.
                                 const BoardModel::KeepBlockedBits still(t.fast);
                                 t.fast.checkBlockState();
                                 return t.fast.getEliminations() * 1000 + static_cast<int>(t.fast.pairList.size());
                             },
                             [&] {
                                 t.ref.checkBlockState();
                                 return t.ref.getEliminations() * 1000 + static_cast<int>(t.ref.pairList.size());
                             },
                             sctx + " tiles exchanged");
                EXPECT_EQ(t.difference(), "") << sctx << " tiles exchanged";
            }
            if (t.fast.pairList.empty() || g() % 12 == 0) {
                // Nearly cleared boards seldom meet the target again and only spin the capped
                // retry loops of the shuffle, on both sides alike.
                if (t.fast.remaining < 8 * t.fast.targetPairs + 8) break;
                compareShuffle(t, g(), g() % 10 == 0 ? 2 : 0, sctx);
                // The pair list from before the shuffle no longer fits the board and may be empty,
                // which would make the modulo below divide by zero. The next step rebuilds it
                // first.
                continue;
            }
            // A copy, so it stays valid while the board changes. The pair comes from one model's
            // list but is taken off both boards by cell, which keeps them alike.
            const _RemovePointPair p = t.fast.pairList[g() % t.fast.pairList.size()];
            t.fast.setAt(p.y1, p.x1, nullptr);
            t.fast.setAt(p.y2, p.x2, nullptr);
            t.ref.setAt(p.y1, p.x1, nullptr);
            t.ref.setAt(p.y2, p.x2, nullptr);
            // The caller keeps this count, here as in fill(); the end of the loop and the choice
            // of method in getEliminations depend on it.
            t.fast.remaining -= 2;
            t.ref.remaining -= 2;
            if (step % 5 == 0) compareQueries(t, g, sctx);
        }
    }
}

}  // namespace
