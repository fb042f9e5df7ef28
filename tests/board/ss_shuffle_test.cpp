// The Shisen-sho shuffle against an independent form of its steps: the same random sequence
// drives the board model and a plain re-statement of the rule on grids of tile ids (mixing
// until the pair count lies between t and t + 2, the level simulation with its repairs, the
// restart rule, the 21-pass bounds and the best board). Board, pair count and the next random
// number must agree on fixed seeds and on records of different targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "board/BoardModel.h"
#include "foundation/tnutils.h"
#include "ss_engine_fixture.h"

namespace {

// Boards as text: '.' empty, '#' barricade, a tile kind 0-25 as 'a'-'z' and 26-35 as 'A'-'J'.
char kindChar(int k) { return static_cast<char>(k < 26 ? 'a' + k : 'A' + (k - 26)); }
// Undoes kindChar: 'c' gives 2 and 'B' gives 27. Every other character, '.' and '#' included,
// gives -1, which callers read as "no tile here".
int charKind(char ch) {
    if (ch >= 'a' && ch <= 'z') return ch - 'a';
    if (ch >= 'A' && ch <= 'J') return 26 + (ch - 'A');
    return -1;
}

// The rule on plain grids. Cells hold a tile id or -1; kinds and barricades by cell and id.
class RefShuffle {
public:
    using Grid = std::vector<int>;
    // remaining is the full tile count and stays fixed during a run; the simulation counts down
    // its own copy. t is the lower edge of the wanted window: with t = 3 a pair count of 3, 4 or 5
    // is accepted.
    int NR = 0, NC = 0, remaining = 0, pairsPerKind = 0, t = 1;
    Grid cell;
    // Indexed by tile id, not by cell, so it never changes when tiles move; a shuffle only
    // rearranges the ids in cell.
    std::vector<int> kind;
    std::vector<bool> wall;
    // Written only by count(), so it holds the result of the latest count, whichever board that
    // was taken on. A run that ends normally finishes with a count of the final board.
    int pairCount = 0;
    // What the run went through.
    int attempts = 0, stuckLevels = 0, belowCaps = 0, aboveCaps = 0, downRepairs = 0, swapRepairs = 0;
    int freeMoves = 0, windowExits = 0;
    // Set when a run passes 1000 attempts or 10000 levels. The board is then left as the
    // simulation had it, so the result must not be compared.
    bool runaway = false;

    // Needs at least one row, and rows of equal length. Tiles get the ids 0, 1, 2 and so on in
    // row-major order.
    explicit RefShuffle(const std::vector<std::string>& rows) {
        NR = static_cast<int>(rows.size());
        NC = static_cast<int>(rows[0].size());
        for (int r = 0; r < NR; ++r)
            for (int c = 0; c < NC; ++c) {
                const char ch = rows[r][c];
                wall.push_back(ch == '#');
                if (charKind(ch) >= 0) {
                    // The next id is the current size of kind, so this has to run before the kind
                    // itself is appended.
                    cell.push_back(static_cast<int>(kind.size()));
                    kind.push_back(charKind(ch));
                } else {
                    cell.push_back(-1);
                }
            }
        remaining = static_cast<int>(kind.size());
    }

    // The board as text again, one letter per tile kind.
    std::vector<std::string> rows() const {
        std::vector<std::string> out(NR, std::string(NC, '.'));
        for (int n = 0; n < NR * NC; ++n) {
            if (wall[n]) out[n / NC][n % NC] = '#';
            if (cell[n] >= 0) out[n / NC][n % NC] = kindChar(kind[cell[n]]);
        }
        return out;
    }

    // Each attempt mixes the full board, then plays it down level by level on cell while arr keeps
    // the full arrangement. Repairs change both, so the board put back at the end is one that was
    // adjusted to keep the later levels playable. The order of the calls matters throughout,
    // because most of them may draw random numbers.
    void run() {
        if (!anyJoined()) {
            shuffleFree();
            return;
        }
        // Moving lone tiles does not end the shuffle here, as it does above where no two tiles are
        // joined; the attempts still follow.
        if (someAlone()) shuffleFree();
        // Kept across attempts. A stuck level ends its attempt, so the first ten stuck attempts
        // lead to a restart and the eleventh is accepted, provided the full board has a pair.
        int stuckTotal = 0;
        for (;;) {
            if (++attempts > 1000) {
                runaway = true;
                return;
            }
            // Higher than any count these boards can reach, so the first pass above the window is
            // recorded as the best.
            int best = 100000;
            Grid bestBoard, bestArr;
            mixing(nullptr, bestBoard, bestArr, best);
            // From here on, wherever cell still holds a tile, arr holds the same tile. takeAway
            // empties cells of the live board only, and every later swap is made in both grids.
            Grid arr = cell;
            int sim = remaining;
            int c = takeAway(sim);
            bool stuck = false;
            int levels = 0;
            do {
                if (++levels > 10000) {
                    runaway = true;
                    return;
                }
                // Marks belong to cells: 1 is a tile not yet used on this level, 2 a tile found to
                // have no free partner, 0 an empty cell or a tile already paired.
                std::vector<int> marks(cell.size(), 0);
                int unchecked = 0;
                for (size_t n = 0; n < cell.size(); ++n)
                    if (cell[n] >= 0) {
                        marks[n] = 1;
                        ++unchecked;
                    }
                if (c < t) {
                    // The goal cannot exceed the pairs still left. With t = 6 and 8 tiles left it
                    // is 4; with 12 or more it is 6. At least one repair is tried even if the goal
                    // is already met.
                    const int g = sim >= 2 * t ? t : sim / 2;
                    do {
                        if (!repair(arr, marks, unchecked, c)) break;
                    } while (c < g);
                } else if (c >= t + 3) {
                    ++downRepairs;
                    // The current board goes in as the best so far, so if mixing ends above the
                    // window, the result is never a board with more pairs than this one.
                    Grid bb = cell, ba = arr;
                    int lbest = c;
                    c = mixing(&arr, bb, ba, lbest);
                }
                // Has to be worked out before takeAway, which replaces both c and sim. The level
                // is stuck when every tile was tried, no pair exists and tiles remain.
                const bool levelStuck = unchecked == 0 && c == 0 && sim > 0;
                c = takeAway(sim);
                if (levelStuck) {
                    ++stuckTotal;
                    ++stuckLevels;
                    stuck = true;
                }
            } while (sim >= 1 && !stuck);
            // Puts the removed tiles back, with all repairs applied, and the count below is then
            // taken on the full board. A count of 0 starts another attempt however many stuck
            // levels there were.
            cell = arr;
            c = count();
            if (!((stuck && stuckTotal < 11) || c == 0)) break;
        }
    }

    // A greedy count: each tile takes one partner and both leave the copy. Paths are tested on the
    // live board, so counted tiles still block. The result depends on the scan order and is not
    // the largest possible pairing.
    int count() {
        const int cells = NR * NC;
        int total = 0;
        if (cells >= 2) {
            Grid copy = cell;
            // The quick form takes the first later partner and draws nothing; the full form
            // collects all partners. remaining is the full board's count, so the form stays the
            // same while the simulation removes tiles.
            const bool quick = pairsPerKind > 2 || remaining > 12;
            for (int n = 0; n <= cells - 2; ++n) {
                const int x = copy[n];
                if (x < 0) continue;
                std::vector<int> cand;
                for (int m = quick ? n + 1 : 0; m < cells; ++m) {
                    const int y = copy[m];
                    if (y < 0 || m == n || kind[y] != kind[x] || !removable(n, m)) continue;
                    cand.push_back(m);
                    if (quick) break;
                }
                if (cand.empty()) continue;
                // One candidate is taken as it is, two to five give the last one, and only six or
                // more use a random number. An extra draw here would shift everything that
                // follows.
                const int pick = cand.size() == 1   ? cand[0]
                                 : cand.size() <= 5 ? cand.back()
                                                    : cand[tnutils::rand() % cand.size()];
                copy[n] = copy[pick] = -1;
                ++total;
            }
        }
        pairCount = total;
        return total;
    }

private:
    bool blocked(int n) const { return cell[n] >= 0 || wall[n]; }

    // The straight run from a to b, both included, open except for the path's two end cells.
    bool open(int ar, int ac, int br, int bc, int p, int q) const {
        // Each step moves by the sign of the distance: from row 4 to row 2 the row changes by -1
        // and the column stays. Callers pass two cells that share a row or a column; equal cells
        // mean one check.
        for (int r = ar, c = ac;; r += (br > r) - (br < r), c += (bc > c) - (bc < c)) {
            const int n = r * NC + c;
            if (n != p && n != q && blocked(n)) return false;
            if (r == br && c == bc) return true;
        }
    }

    // At most three straight segments, horizontal-first or vertical-first, inside the grid.
    bool joined(int p, int q) const {
        // Only occupancy counts here, not kinds. The two end cells are exempt on every leg, so the
        // tiles being joined do not block their own path.
        const int pr = p / NC, pc = p % NC, qr = q / NC, qc = q % NC;
        // The corners are (pr, j) and (qr, j). When j equals pc or qc, a leg shrinks to one cell,
        // so paths with one corner or none are covered too.
        for (int j = 0; j < NC; ++j)
            if (open(pr, pc, pr, j, p, q) && open(pr, j, qr, j, p, q) && open(qr, j, qr, qc, p, q)) return true;
        for (int i = 0; i < NR; ++i)
            if (open(pr, pc, i, pc, p, q) && open(i, pc, i, qc, p, q) && open(i, qc, qr, qc, p, q)) return true;
        return false;
    }

    bool removable(int n, int m) const { return cell[n] >= 0 && cell[m] >= 0 && !wall[n] && !wall[m] && joined(n, m); }

    // Kinds are ignored: two joined tiles of different kinds are enough, since mixing can still
    // bring equal kinds onto those cells.
    bool anyJoined() const {
        for (int n = 0; n < NR * NC; ++n)
            for (int m = 0; m < NR * NC; ++m)
                if (n != m && cell[n] >= 0 && cell[m] >= 0 && joined(n, m)) return true;
        return false;
    }

    // True when at least one tile has no path to any other tile, whatever its kind. Mixing only
    // exchanges tiles between occupied cells, so it could never help such a cell.
    bool someAlone() const {
        for (int n = 0; n < NR * NC; ++n) {
            if (cell[n] < 0) continue;
            bool any = false;
            for (int m = 0; m < NR * NC && !any; ++m) any = m != n && cell[m] >= 0 && joined(n, m);
            if (!any) return true;
        }
        return false;
    }

    // Cells in picker order (rows down, columns right to left) that hold a tile and pass.
    template <class Pred>
    int pick(const Pred& ok) const {
        // The order of the candidates decides which one a random number selects, so it must follow
        // the picker order. An empty list draws nothing; a list of one still draws once.
        std::vector<int> cand;
        for (int r = 0; r < NR; ++r)
            for (int c = NC - 1; c >= 0; --c)
                if (cell[r * NC + c] >= 0 && ok(r * NC + c)) cand.push_back(r * NC + c);
        return cand.empty() ? -1 : cand[tnutils::rand() % cand.size()];
    }

    // The random maximal pairing of the selectable list, taken off the live board.
    int takeAway(int& sim) {
        struct Entry {
            int n;
            bool taken;
        };
        std::vector<Entry> list;
        for (int r = 0; r < NR; ++r)
            for (int c = NC - 1; c >= 0; --c)
                if (cell[r * NC + c] >= 0 && !wall[r * NC + c]) list.push_back({r * NC + c, false});
        std::vector<std::pair<int, int>> pairs;
        // All pairs are chosen before any tile leaves the board, so a removal cannot open a path
        // for another pair of the same level. The list no longer grows here, which keeps the
        // pointers in cand valid.
        for (Entry& a : list) {
            if (a.taken) continue;
            a.taken = true;
            std::vector<Entry*> cand;
            for (Entry& b : list)
                if (!b.taken && b.n != a.n && kind[cell[b.n]] == kind[cell[a.n]] && joined(a.n, b.n)) cand.push_back(&b);
            if (cand.empty()) continue;
            // Draws even for a single candidate, unlike count().
            Entry* b = cand[tnutils::rand() % cand.size()];
            b->taken = true;
            pairs.push_back({a.n, b->n});
        }
        for (auto& p : pairs) {
            cell[p.first] = cell[p.second] = -1;
            sim -= 2;
        }
        // The count is of the thinned board and tells the next level whether it needs repairs.
        return count();
    }

    // Swaps each tile with a randomly chosen one, possibly itself. Empty cells and barricades stay
    // where they are, so the set of occupied cells, and with it every path, is unchanged.
    void pass(Grid* arr) {
        for (int n = 0; n < NR * NC; ++n) {
            if (cell[n] < 0) continue;
            int x;
            do {
                // The row is drawn before the column, and both are drawn again until a tile is
                // hit. The loop can end because cell n itself holds a tile.
                const int r = static_cast<int>(tnutils::rand() % static_cast<unsigned>(NR));
                const int c = static_cast<int>(tnutils::rand() % static_cast<unsigned>(NC));
                x = r * NC + c;
            } while (cell[x] < 0);
            std::swap(cell[n], cell[x]);
            if (arr && (*arr)[n] >= 0 && (*arr)[x] >= 0) std::swap((*arr)[n], (*arr)[x]);
        }
    }

    int mixing(Grid* arr, Grid& bestBoard, Grid& bestArr, int& best) {
        // The two sides are counted apart, each up to 21 passes. Twenty below and twenty above
        // still allow one more, so a call makes at most 41 passes.
        int below = 0, above = 0, c;
        do {
            pass(arr);
            c = count();
            if (c >= t + 3) {
                ++above;
                // Only a strictly lower count replaces the best, so of equal boards the earliest
                // is kept.
                if (c < best) {
                    best = c;
                    bestBoard = cell;
                    if (arr) bestArr = *arr;
                }
            }
            if (c < t) ++below;
        } while ((c < t && below < 21) || (c >= t + 3 && above <= 20));
        // The lowest board above the window is put back, but the value returned is still the last
        // pass's count. Leaving below the window keeps the last board as it is.
        if (c >= t + 3) {
            ++aboveCaps;
            cell = bestBoard;
            if (arr) *arr = bestArr;
        } else if (c < t) {
            ++belowCaps;
        } else {
            ++windowExits;
        }
        return c;
    }

    // Settles one random unused tile p per call. True means the caller may go on, even if p was
    // only marked as having no partner; false means no tile is left to try or no equal tile can be
    // fetched. Each true result lowers unchecked, so the caller's loop ends.
    bool repair(Grid& arr, std::vector<int>& marks, int& unchecked, int& c) {
        const int p = pick([&](int n) { return marks[n] == 1; });
        if (p < 0) return false;
        const int pk = kind[cell[p]];
        auto joinedUnused = [&](int n) { return n != p && marks[n] == 1 && joined(p, n); };
        // An equal tile already joined to p is preferred. Only when none exists is any joined tile
        // drawn, to serve as a place for an equal one.
        int q = pick([&](int n) { return kind[cell[n]] == pk && joinedUnused(n); });
        if (q < 0) q = pick(joinedUnused);
        if (q < 0) {
            // Mark 2 stops the cell from being chosen as p or q again on this level, but its tile
            // may still be fetched for another pair.
            marks[p] = 2;
            --unchecked;
            return true;
        }
        if (kind[cell[q]] != pk) {
            // Cells marked 0 are left out, so pairs made earlier on this level are not broken up.
            const int s = pick([&](int n) { return n != p && kind[cell[n]] == pk && (marks[n] == 1 || marks[n] == 2); });
            if (s < 0) return false;
            // Swapping leaves the occupied cells the same, so p and q are still joined and now
            // hold equal kinds. Both grids change together to stay in agreement.
            std::swap(arr[q], arr[s]);
            std::swap(cell[q], cell[s]);
            ++swapRepairs;
        }
        marks[p] = marks[q] = 0;
        unchecked -= 2;
        c = count();
        return true;
    }

    // For each tile with equal partners but a path to none of them, picks one partner and moves
    // the tile to a random empty cell joined to it. visited holds tile ids, so a tile stays
    // visited after it moves.
    void shuffleFree() {
        std::vector<int> visited;
        for (int r = 0; r < NR; ++r)
            for (int c = NC - 1; c >= 0; --c) {
                const int n = r * NC + c, x = cell[n];
                visited.push_back(x);
                if (x < 0) continue;
                std::vector<int> cand;
                bool fine = false;
                for (int m2 = 0; m2 < NR * NC && !fine; ++m2) {
                    // Turns a plain counter into picker order, columns right to left. With NC = 5,
                    // m2 = 6 gives row 1, column 3, which is cell 8.
                    const int m = (m2 / NC) * NC + (NC - 1 - m2 % NC);
                    const int y = cell[m];
                    if (y < 0 || y == x || kind[y] != kind[x]) continue;
                    if (std::find(visited.begin(), visited.end(), y) != visited.end()) continue;
                    if (joined(n, m)) fine = true;
                    else cand.push_back(m);
                }
                if (fine || cand.empty()) continue;
                const int yc = cand[tnutils::rand() % cand.size()];
                std::vector<int> spots;
                // The outer ring is skipped, so no tile is put there and paths can still run
                // around the board.
                for (int r3 = 1; r3 < NR - 1; ++r3)
                    for (int c3 = NC - 2; c3 >= 1; --c3) {
                        const int e = r3 * NC + c3;
                        if (cell[e] < 0 && !wall[e] && joined(yc, e)) spots.push_back(e);
                    }
                if (spots.empty()) continue;
                const int e = spots[tnutils::rand() % spots.size()];
                cell[e] = x;
                cell[n] = -1;
                ++freeMoves;
                // The chosen partner is now spoken for and is not offered to tiles that come later
                // in the walk.
                visited.push_back(cell[yc]);
            }
        count();
    }
};

std::vector<std::string> modelRows(const BoardModel& m) {
    std::vector<std::string> out(m.NR, std::string(m.NC, '.'));
    for (int r = 0; r < m.NR; ++r)
        for (int c = 0; c < m.NC; ++c) {
            if (m.cellTypes[r * m.NC + c] == 2) out[r][c] = '#';
            if (const BoardTile* t = m.at(r, c)) out[r][c] = kindChar(t->kind);
        }
    return out;
}

// An inner layout ('1' tile, '2' barricade, '0' empty) of w x h cells inside the empty ring,
// its tiles dealt `kinds` kinds in pairs by a generator of the test's own.
std::vector<std::string> dealRows(int w, int h, const std::string& cells, int kinds, unsigned seed, int* perKind) {
    // The number of '1' cells must be even: k holds two letters per whole pair, and the loop below
    // takes one for each '1'.
    const int tiles = static_cast<int>(std::count(cells.begin(), cells.end(), '1'));
    std::vector<char> k;
    for (int i = 0; i < tiles / 2; ++i) k.insert(k.end(), 2, kindChar(i % kinds));
    // A separate generator keeps the deal from using up numbers of tnutils::rand, whose sequence
    // is under test.
    std::mt19937 rng(seed);
    std::shuffle(k.begin(), k.end(), rng);
    // The share per kind is rounded up: the 22 pairs of "walls 8x6" over 12 kinds give 1 + 1 = 2.
    const int pairs = tiles / 2;
    *perKind = pairs / kinds + (pairs % kinds > 0);
    std::vector<std::string> rows(h + 2, std::string(w + 2, '.'));
    size_t next = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const char ch = cells[r * w + c];
            rows[r + 1][c + 1] = ch == '2' ? '#' : (ch == '1' ? k[next++] : '.');
        }
    return rows;
}

// cells holds w * h characters, row by row and without the outer ring, which dealRows adds.
struct Layout {
    const char* name;
    int w, h;
    std::string cells;
    int kinds;
};

// The numbers decide which count is used. "ten tiles" has 10 tiles and 1 pair per kind, so it
// takes the full count; "small 4x4" has 12 tiles but 3 pairs per kind, so it takes the quick one.
const Layout kLayouts[] = {
    {"open 6x4", 6, 4, std::string(24, '1'), 6},
    {"walls 8x6", 8, 6, "111111111111111111111111212121211111111111111111", 12},
    {"small 4x4", 4, 4, "1111100110011111", 2},
    {"ten tiles", 5, 2, "1111111111", 5},
    {"twelve tiles", 4, 3, "111111111111", 6},  // the largest board of the full count
    {"sparse 7x7", 7, 7, "1010101000000010101010000000101010100000001010101", 4},
    {"wide 12x8", 12, 8, std::string(96, '1'), 36},
    // Two sealed pockets: the simulation ends stuck on them and the attempts start again.
    {"pockets 9x5", 9, 5, "111111111" "112111211" "121212121" "112111211" "111101111", 6},
    // A tile walled into a corner pocket is moved next to a partner first.
    {"pocket corner", 5, 4, "12000" "22000" "00110" "11111", 3},
};

// Boards are compared by kind letter, so two equal tiles that change places make no difference.
// nextRandom exposes a differing number of draws even when the boards agree.
struct Outcome {
    std::vector<std::string> board;
    int pairCount;
    unsigned nextRandom;
};

// The board model holding the text board's tiles.
struct TextBoard {
    BoardModel model;
    // Owns the tiles, while the model holds plain pointers to them. Growing the vector moves only
    // the owners, so those pointers stay valid.
    std::vector<std::unique_ptr<BoardTile>> tiles;

    explicit TextBoard(const std::vector<std::string>& rows) {
        const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(rows[0].size());
        model.allocBoard(nr, nc);
        for (int r = 0; r < nr; ++r)
            for (int c = 0; c < nc; ++c) {
                const int k = charKind(rows[r][c]);
                model.cellTypes[r * nc + c] = rows[r][c] == '#' ? 2 : (k >= 0 ? 1 : 0);
                if (k < 0) continue;
                tiles.emplace_back(new BoardTile());
                tiles.back()->kind = k;
                tiles.back()->setPos(0, r, c);
                model.setAt(r, c, tiles.back().get());
            }
        model.remaining = static_cast<int>(tiles.size());
    }
};

Outcome viaModel(const std::vector<std::string>& rows, int perKind, int target, unsigned seed) {
    TextBoard b(rows);
    b.model.pairsPerKind = perKind;
    b.model.targetPairs = target;
    // A dummy entry, so that the later check for an empty undo list shows that the shuffle clears
    // it.
    b.model.undoList.push_back({});
    tnutils::srand(seed);
    b.model.procShuffle_1(true);
    // Braced initialisers are evaluated left to right, so the random number is drawn after the
    // board and the count are read.
    Outcome o{modelRows(b.model), b.model.pairCount, tnutils::rand()};
    EXPECT_TRUE(b.model.freeList.empty() && b.model.pairList.empty() && b.model.undoList.empty());
    for (int r = 0; r < b.model.NR; ++r)
        for (int c = 0; c < b.model.NC; ++c)
            if (const BoardTile* t = b.model.at(r, c)) {
                // The tile's own position must follow it to its new cell, which a comparison of
                // the letters alone would not show.
                EXPECT_TRUE(t->row == r && t->col == c);
            }
    EXPECT_EQ(b.model.tileCountOnBoard(), static_cast<int>(b.tiles.size()));
    return o;
}

// Works on the caller's object, because the test reads its counters afterwards. The run changes
// the board, so each RefShuffle serves for one call.
Outcome viaRule(RefShuffle& ref, int perKind, int target, unsigned seed) {
    ref.pairsPerKind = perKind;
    ref.t = target;
    tnutils::srand(seed);
    ref.run();
    return {ref.rows(), ref.pairCount, tnutils::rand()};
}

TEST(SsShuffle, BoardCountAndNextRandomFollowTheRuleOnFixedSeeds) {
    const int targets[] = {1, 3, 6, 40};  // 40: more pairs than any of these boards holds
    int cases = 0, attempts = 0, stuckLevels = 0, belowCaps = 0, aboveCaps = 0, downRepairs = 0;
    int swapRepairs = 0, freeMoves = 0, windowKeptAboveOne = 0;
    for (const Layout& l : kLayouts)
        for (int target : targets)
            for (unsigned seed : {11u, 202u, 3003u}) {
                int perKind = 0;
                const std::vector<std::string> rows = dealRows(l.w, l.h, l.cells, l.kinds, seed, &perKind);
                RefShuffle ref(rows);
                const Outcome want = viaRule(ref, perKind, target, seed);
                // Checked first, since a run that was cut off leaves no finished board to compare
                // with.
                ASSERT_FALSE(ref.runaway) << l.name;
                const Outcome got = viaModel(rows, perKind, target, seed);
                const std::string what = std::string(l.name) + " t=" + std::to_string(target) + " seed " +
                                         std::to_string(seed);
                EXPECT_EQ(got.board, want.board) << what;
                EXPECT_EQ(got.pairCount, want.pairCount) << what;
                EXPECT_EQ(got.nextRandom, want.nextRandom) << what;
                // Where the first mixing reached the window and no level changed the arrangement
                // afterwards, the shuffled board is that mixed board: its count lies in the window.
                if (ref.attempts == 1 && ref.windowExits == 1 && ref.swapRepairs == 0 && ref.downRepairs == 0) {
                    // Target 1 is not counted, because an accepted board has at least one pair
                    // anyway and the lower bound would prove nothing.
                    windowKeptAboveOne += target > 1;
                    EXPECT_GE(got.pairCount, target) << what;
                    EXPECT_LE(got.pairCount, target + 2) << what;
                }
                ++cases;
                attempts += ref.attempts;
                stuckLevels += ref.stuckLevels;
                belowCaps += ref.belowCaps;
                aboveCaps += ref.aboveCaps;
                downRepairs += ref.downRepairs;
                swapRepairs += ref.swapRepairs;
                freeMoves += ref.freeMoves;
            }
    // The table reaches every branch of the rule: restarts after stuck levels, both 21-pass
    // bounds, both repairs and the relocation of a lone tile.
    EXPECT_GT(attempts, cases);
    // Without these checks a changed table could stop reaching a branch while all comparisons
    // still passed.
    EXPECT_GT(stuckLevels, 0);
    EXPECT_GT(belowCaps, 0);
    EXPECT_GT(aboveCaps, 0);
    EXPECT_GT(downRepairs, 0);
    EXPECT_GT(swapRepairs, 0);
    EXPECT_GT(freeMoves, 0);
    EXPECT_GT(windowKeptAboveOne, 0);
}

// The engine's shuffle works towards the target of the record it dealt: the same layout under
// two targets, each shuffled as the rule says for that target.
TEST(SsShuffleEngine, TheEngineShufflesTowardsItsRecordsTarget) {
    SsAssets assets;
    const std::string cells = "111111111111111111111111212121211111111111111111";  // 44 tiles, 12 kinds
    assets.writeFile("stage_all.dat", {{8, 6, 12, 2, cells}, {8, 6, 12, 7, cells}});
    // 22 pairs over 12 kinds give 1 + 1 = 2, the rounded-up share that dealRows would also report.
    const int perKind = 22 / 12 + 1;
    for (int idx : {0, 1})
        for (unsigned seed : {5u, 77u}) {
            // Seeded before the game is built and started, so that the deal is repeatable.
            tnutils::srand(seed);
            SsGame g(0, idx);
            g.services.stageFileCount = 2;
            g.startToPlay();
            ASSERT_EQ(g.solver->state, StageSolver::kPlay);
            // Taken before the engine shuffles, so the rule starts from the very board the engine
            // dealt.
            const std::vector<std::string> before = modelRows(*g.solver);
            RefShuffle ref(before);
            ASSERT_EQ(ref.remaining, 44);
            const int target = idx == 0 ? 2 : 7;
            const Outcome want = viaRule(ref, perKind, target, seed + 1);
            // viaRule has used up numbers from the shared generator, so the same seed is set again
            // before the engine's turn.
            tnutils::srand(seed + 1);
            g.solver->shuffle();
            const std::string what = "target " + std::to_string(target) + " seed " + std::to_string(seed);
            EXPECT_EQ(modelRows(*g.solver), want.board) << what;
            EXPECT_EQ(g.solver->pairCount, want.pairCount) << what;
            EXPECT_EQ(tnutils::rand(), want.nextRandom) << what;
            // Each listed tile must be found in the cell that its own row and column name.
            for (BlockData* t : g.solver->tileList) EXPECT_EQ(g.tile(t->row, t->col), t) << what;
        }
}

}  // namespace
