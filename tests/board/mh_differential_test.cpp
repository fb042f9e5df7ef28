// The board model against the straightforward form of the same rules (mh_reference_model.h):
// random layouts, seeds and removal sequences; after every step both must hold the same board
// (tile by tile), the same free, pair and side lists, the same counts and hint, and leave the
// random generator at the same number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>

#include "board/BoardModel_mh.h"
#include "foundation/tnutils.h"
#include "mh_reference_model.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
// Sanitizer builds run far slower, so they try fewer layouts; the address and undefined-behaviour
// builds take the smallest share.
constexpr int kLayouts = 80;
#elif defined(__SANITIZE_THREAD__)
constexpr int kLayouts = 800;
#else
constexpr int kLayouts = 2000;
#endif

// One tile to place: floor 0 to 7, row and column 0 to 16, and its kind.
struct Slot {
    int f, r, c, kind;
};

// A random layout: scattered slots (on the two-cell pitch or anywhere, so half-tile offsets and
// tiles one cell apart occur) or the dense pyramid; kinds in pairs, now and then one tile short.
std::vector<Slot> randomLayout(std::mt19937& g) {
    std::vector<Slot> slots;
    bool used[8][17][17] = {};
    // Drops slots outside the board and slots already used, so each slot is listed at most once.
    // The range tests come first because the last one indexes the array with the same values.
    auto add = [&](int f, int r, int c) {
        if (f < 0 || f > 7 || r < 0 || r > 16 || c < 0 || c > 16 || used[f][r][c]) return;
        used[f][r][c] = true;
        slots.push_back({f, r, c, 0});
    };
    // Shape 0 is the pyramid, 1 the two-cell pitch, and 2 and 3 both scatter freely, so free
    // scatter comes up in about half of the layouts.
    const int shape = static_cast<int>(g() % 4);
    if (shape == 0) {
        // Each floor is inset by its own number on all sides: floor 0 offers 8 by 8 slots (0, 2,
        // up to 14), floor 7 only the one at 7,7. About one slot in eight is left out.
        const int floors = 1 + static_cast<int>(g() % 8);
        for (int f = 0; f < floors; ++f)
            for (int r = f; r + 1 < 17 - f; r += 2)
                for (int c = f; c + 1 < 17 - f; c += 2)
                    if (g() % 8) add(f, r, c);
    } else {
        const int want = 2 + static_cast<int>(g() % 143);
        const bool pitch = shape == 1;
        // The try limit is needed because add() drops repeats: on a crowded pitch the wanted count
        // of up to 144 may not be reached.
        for (int tries = 0; static_cast<int>(slots.size()) < want && tries < 20000; ++tries) {
            // The range of floors is itself drawn at random, which favours the lower floors.
            const int f = static_cast<int>(g() % (1 + g() % 8));
            int r = static_cast<int>(g() % 17), c = static_cast<int>(g() % 17);
            // Clears the low bit and adds the floor's parity, so neighbouring floors are offset by
            // one cell. On floor 1, rows 6 and 7 both become 7, while 16 becomes 17 and is dropped
            // by add().
            if (pitch) r = (r & ~1) + (f & 1), c = (c & ~1) + (f & 1);
            add(f, r, c);
        }
    }
    // Kinds are dealt to neighbours in the list below, so it must be mixed first or partners would
    // mostly lie side by side.
    std::shuffle(slots.begin(), slots.end(), g);
    const int kinds = 1 + static_cast<int>(g() % 46);
    // Even entries draw a kind and the next odd entry copies it: entries 4 and 5 always match.
    for (size_t i = 0; i < slots.size(); ++i) slots[i].kind = i % 2 ? slots[i - 1].kind : static_cast<int>(g() % kinds);
    // With an odd count the last tile has no partner. It is removed in about three of four cases
    // and otherwise stays as the single tile.
    if (slots.size() % 2 == 1 && g() % 4) slots.pop_back();
    return slots;
}

// The same layout on both models, each with tiles of its own: a tile carries its floor, row and
// column, so shared tiles would hide a difference in how the two models write them.
struct Twin {
    BoardModel_mh fast;
    MhReferenceModel ref;
    // The boards keep pointers to these tiles, and a deque leaves its elements in place when it
    // grows at the end; a vector would move them.
    std::deque<BoardTile_mh> fastTiles, refTiles;
    std::unordered_map<const BoardTile_mh*, int> fastIndex, refIndex;

    explicit Twin(const std::vector<Slot>& slots) {
        for (const Slot& s : slots) {
            fastTiles.push_back(BoardTile_mh{});
            refTiles.push_back(BoardTile_mh{});
            fastTiles.back().kind = refTiles.back().kind = s.kind;
            // Tiles at different addresses cannot be compared by pointer, so both twins get the
            // same running number.
            fastIndex[&fastTiles.back()] = refIndex[&refTiles.back()] = static_cast<int>(fastIndex.size());
            fast.setBlockDatas(s.f, s.r, s.c, &fastTiles.back());
            ref.set(s.f, s.r, s.c, &refTiles.back());
        }
        // The test keeps this count itself: set to the number of tiles here and lowered by two for
        // each pair the main loop removes.
        fast.remaining = ref.remaining = static_cast<int>(slots.size());
    }

    void remove(int f, int r, int c) {
        // The fast board is changed through its setter, so the occupancy check in difference()
        // covers removals as well.
        fast.setBlockDatas(f, r, c, nullptr);
        ref.board[f][r][c] = nullptr;
    }

    // The first difference between the two, or an empty text.
    std::string difference() const {
        std::ostringstream o;
        // This concerns the fast model alone and comes first, since its other answers may rest on
        // those bits.
        if (!fast.occupancyMatchesBoard()) return "occupancy bits out of step with the board";
        for (int f = 0; f < 8; ++f)
            for (int r = 0; r < 17; ++r)
                for (int c = 0; c < 17; ++c) {
                    const BoardTile_mh* a = fast.board[f][r][c];
                    const BoardTile_mh* b = ref.board[f][r][c];
                    // The first part catches a slot filled on one side only. After it, a filled a
                    // means a filled b, so b can be read.
                    if (!a != !b || (a && (fastIndex.at(a) != refIndex.at(b) || a->floor != b->floor ||
                                           a->row != b->row || a->column != b->column)))
                        return (o << "board differs at " << f << "," << r << "," << c, o.str());
                }
        auto sameChk = [](const _Block3Chk_mh& x, const _Block3Chk_mh& y) {
            return x.column == y.column && x.row == y.row && x.floor == y.floor && x.kind == y.kind && x.taken == y.taken;
        };
        auto samePair = [](const _RemovePointPair_mh& x, const _RemovePointPair_mh& y) {
            return x.column1 == y.column1 && x.row1 == y.row1 && x.floor1 == y.floor1 && x.column2 == y.column2 &&
                   x.row2 == y.row2 && x.floor2 == y.floor2 && x.kind == y.kind;
        };
        auto samePoint = [](const _Point3_mh& x, const _Point3_mh& y) {
            return x.column == y.column && x.row == y.row && x.floor == y.floor;
        };
        // The form with four iterators also reports lists of unequal length as different.
        if (!std::equal(fast.freeList.begin(), fast.freeList.end(), ref.freeList.begin(), ref.freeList.end(), sameChk))
            return "free list differs";
        if (!std::equal(fast.pairList.begin(), fast.pairList.end(), ref.pairList.begin(), ref.pairList.end(), samePair))
            return "pair list differs";
        if (!std::equal(fast.sideList.begin(), fast.sideList.end(), ref.sideList.begin(), ref.sideList.end(), samePoint))
            return "side list differs";
        if (!std::equal(fast.undoList.begin(), fast.undoList.end(), ref.undoList.begin(), ref.undoList.end(), samePair))
            return "undo list differs";
        if (fast.pairCount != ref.pairCount) return (o << "pair count " << fast.pairCount << " vs " << ref.pairCount, o.str());
        return "";
    }
};

// Runs `op` on each side from the same seed; both must agree on its result and on the random
// number that follows.
template <class Fast, class Ref>
void sameFromSeed(unsigned seed, Fast fastOp, Ref refOp, const std::string& what) {
    tnutils::srand(seed);
    const auto a = fastOp();
    // Drawn right after the operation: one extra or missing draw shows here even when both results
    // agree.
    const unsigned nextA = tnutils::rand();
    // Both sides share one global generator, so it must be set back before the second run.
    tnutils::srand(seed);
    const auto b = refOp();
    const unsigned nextB = tnutils::rand();
    EXPECT_EQ(a, b) << what;
    EXPECT_EQ(nextA, nextB) << what << ": random draws differ";
}

void compareQueries(Twin& t, std::mt19937& g, const std::string& ctx) {
    int freeSlots = 0;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 17; ++c) {
                const bool free = t.fast.canSelect(f, r, c);
                freeSlots += free;
                if (free != t.ref.canSelect(f, r, c)) {
                    ADD_FAILURE() << ctx << ": free test differs at " << f << "," << r << "," << c;
                    // Stops at the first difference; a broken rule could otherwise report up to 8
                    // * 17 * 17 = 2312 slots.
                    return;
                }
            }
    // Slots outside the board must answer "not free", on each axis and on both sides of the range.
    EXPECT_FALSE(t.fast.canSelect(8, 0, 0) || t.fast.canSelect(0, -1, 3) || t.fast.canSelect(0, 3, 17)) << ctx;
    EXPECT_EQ(t.fast.getCanSelectCnt(), freeSlots) << ctx;
    EXPECT_EQ(t.ref.getCanSelectCnt(), freeSlots) << ctx;
    t.fast.checkBlockState();
    t.ref.checkBlockState();
    EXPECT_EQ(t.fast.getEliminations(), t.ref.getEliminations()) << ctx;
    if (g() % 4 == 0) {
        EXPECT_EQ(t.fast.pairCount, t.ref.partnerSearchCount()) << ctx;  // the slow form now and then
    }
    // Rows and columns run from -2 to 18, so positions just outside the board are asked for too.
    const int sf = static_cast<int>(g() % 8), sr = static_cast<int>(g() % 21) - 2, sc = static_cast<int>(g() % 21) - 2;
    t.fast.checkSideBlock(sf, sr, sc);
    t.ref.checkSideBlock(sf, sr, sc);
    EXPECT_EQ(t.fast.tileCountOnBoard(), t.ref.tileCountOnBoard()) << ctx;
    EXPECT_EQ(t.difference(), "") << ctx;

    const unsigned seed = g();
    int hf[6] = {}, hr[6] = {};
    sameFromSeed(seed, [&] { return t.fast.findHint(hf); }, [&] { return t.ref.findHint(hr); }, ctx + " hint");
    EXPECT_TRUE(std::equal(hf, hf + 6, hr)) << ctx << " hint slots";

    // An empty layout has no tile to pick, and the remainder by zero below would be undefined.
    if (!t.fastTiles.empty()) {
        // The tile may already be off the board, since the deque keeps removed tiles.
        const BoardTile_mh& probe = t.fastTiles[g() % t.fastTiles.size()];
        // One time in three the kind is drawn from 0 to 45 and may have no tile on the board.
        const int kind = g() % 3 ? probe.kind : static_cast<int>(g() % 46);
        // The slot is passed in by address and may be overwritten, so each side gets its own copy
        // of the start.
        int a[3] = {probe.floor, probe.row, probe.column}, b[3] = {probe.floor, probe.row, probe.column};
        sameFromSeed(
            g(), [&] { return t.fast.getPosAtValue(kind, &a[0], &a[1], &a[2]); },
            [&] { return t.ref.getPosAtValue(kind, &b[0], &b[1], &b[2]); }, ctx + " partner");
        EXPECT_TRUE(std::equal(a, a + 3, b)) << ctx << " partner slot";
    }
}

void compareShuffle(Twin& t, unsigned seed, bool coarse, const std::string& ctx) {
    if (coarse)
        sameFromSeed(seed, [&] { return t.fast.procShuffle_2Card(); }, [&] { return t.ref.procShuffle_2Card(); },
                     ctx + " coarse shuffle");
    else
        sameFromSeed(seed, [&] { return t.fast.procShuffle(); }, [&] { return t.ref.procShuffle(); }, ctx + " shuffle");
    EXPECT_EQ(t.difference(), "") << ctx << " after the shuffle";
}

TEST(MhDifferential, BoardModelMatchesTheStraightforwardRules) {
    // A fixed seed makes a failing layout come up again on the next run.
    std::mt19937 g(20261227);
    for (int layout = 0; layout < kLayouts && !HasFailure(); ++layout) {
        const std::vector<Slot> slots = randomLayout(g);
        Twin t(slots);
        const std::string ctx = "layout " + std::to_string(layout) + " (" + std::to_string(slots.size()) + " tiles)";
        compareQueries(t, g, ctx);
        // Odd layouts run the capped retry loops of the shuffles: one look at them is enough.
        const bool even = slots.size() % 2 == 0;
        // Only odd layouts whose number divides by eight go on to the shuffle; the rest end with
        // the first comparison.
        if (!even && layout % 8) continue;
        compareShuffle(t, g(), false, ctx);
        compareQueries(t, g, ctx + " shuffled");
        for (int step = 0; even && step < 60 && t.fast.remaining > 0 && !HasFailure(); ++step) {
            const std::string sctx = ctx + " step " + std::to_string(step);
            // Removals and shuffles leave the lists stale, so both sides rebuild them before a
            // pair is picked.
            t.fast.checkBlockState();
            t.ref.checkBlockState();
            EXPECT_EQ(t.difference(), "") << sctx;
            // A shuffle is forced when no pair is left and otherwise mixed in about once in
            // sixteen steps.
            if (t.fast.pairList.empty() || g() % 16 == 0) {
                compareShuffle(t, g(), g() % 5 == 0, sctx);
                // If even the shuffle yields no removable pair, this layout is finished.
                if (t.fast.getEliminations() == 0) break;
                continue;
            }
            // Picking from the fast list serves both boards, because the two lists have just been
            // compared.
            const _RemovePointPair_mh p = t.fast.pairList[g() % t.fast.pairList.size()];
            t.remove(p.floor1, p.row1, p.column1);
            t.remove(p.floor2, p.row2, p.column2);
            t.fast.remaining -= 2;
            t.ref.remaining -= 2;
            // The complete scan is costly, so it runs at steps 0, 6, 12 and so on.
            if (step % 6 == 0) compareQueries(t, g, sctx);
        }
    }
}

}  // namespace
