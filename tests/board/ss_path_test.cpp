// The Shisen-sho path rule against an independent search: a breadth-first search over paths of
// at most three segments decides whether two cells are joined, and a direct walk of the rule's
// candidate paths in its order gives the corners of the first one; both must match on many
// random boards. Then the worked cases.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <random>

#include "ss_board_fixture.h"

namespace {

// Breadth-first search over (cell, direction) with at most two turns; the two end cells are
// never tested, every other cell must be unblocked.
bool bfsJoined(const BoardModel& m, int r1, int c1, int r2, int c2) {
    if (r1 == r2 && c1 == c2) return false;
    const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
    // Fewest turns seen so far for each cell and direction; 99 lies above any count the search
    // allows, so a first visit is accepted.
    std::vector<int> best(static_cast<size_t>(m.NR) * m.NC * 4, 99);
    struct St { int r, c, d, turns; };
    std::deque<St> q;
    // All four directions start with zero turns, so the first segment is free and two turns give
    // the three segments the rule allows.
    for (int d = 0; d < 4; ++d) q.push_back({r1, c1, d, 0});
    while (!q.empty()) {
        St s = q.front();
        q.pop_front();
        const int nr = s.r + dr[s.d], nc = s.c + dc[s.d];
        if (nr < 0 || nc < 0 || nr >= m.NR || nc >= m.NC) continue;
        // The target is recognised before the blocked test below, since a tile stands on it and it
        // would otherwise never be reached.
        if (nr == r2 && nc == c2) return true;
        if (m.isBlocked(nr, nc)) continue;
        for (int d = 0; d < 4; ++d) {
            const int t = s.turns + (d != s.d);
            if (t > 2) continue;
            int& b = best[(nr * m.NC + nc) * 4 + d];
            if (t >= b) continue;
            b = t;
            // Going straight on costs nothing and joins the front, a turn joins the back, so
            // states leave the queue in order of rising turns.
            if (d == s.d) q.push_front({nr, nc, d, t});
            else q.push_back({nr, nc, d, t});
        }
    }
    return false;
}

// Every cell of the polyline through the points, end cells excluded, is unblocked.
bool polylineOpen(const BoardModel& m, const std::vector<std::array<int, 2>>& pts, int er1, int ec1, int er2,
                  int ec2) {
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        int r = pts[i][0], c = pts[i][1];
        const int tr = pts[i + 1][0], tc = pts[i + 1][1];
        while (true) {
            // The two ends are exempt wherever they turn up, also when a segment runs across one
            // of them.
            const bool isEnd = (r == er1 && c == ec1) || (r == er2 && c == ec2);
            if (!isEnd && m.isBlocked(r, c)) return false;
            // Leaving only after the test means the corner is checked too, and a segment of length
            // zero still checks its one cell.
            if (r == tr && c == tc) break;
            r += (tr > r) - (tr < r);
            c += (tc > c) - (tc < c);
        }
    }
    return true;
}

// The first open candidate in the rule's order: horizontal-first through columns from A's
// column leftwards, then rightwards; then vertical-first through rows from L's row upwards, then
// downwards. Corners as (column, row).
bool orderedCorners(const BoardModel& m, int row1, int col1, int row2, int col2, std::array<int, 4>* out) {
    // On equal rows the comparison is false, so A is the second tile. That is why two neighbours
    // in a row report both corners at tile 2: the columns start from its column.
    const bool aIs1 = row1 < row2;
    const int rowA = aIs1 ? row1 : row2, colA = aIs1 ? col1 : col2, rowB = aIs1 ? row2 : row1,
              colB = aIs1 ? col2 : col1;
    const bool lIs1 = col1 < col2;
    const int rowL = lIs1 ? row1 : row2, colL = lIs1 ? col1 : col2, rowR = lIs1 ? row2 : row1,
              colR = lIs1 ? col2 : col1;
    std::vector<int> js;
    // With A in column 3 of 6 the order is 3, 2, 1, 0, 4, 5. The order decides the answer, since
    // the first open candidate wins even if a later one is shorter.
    for (int j = colA; j >= 0; --j) js.push_back(j);
    for (int j = colA + 1; j < m.NC; ++j) js.push_back(j);
    for (int j : js)
        if (polylineOpen(m, {{rowA, colA}, {rowA, j}, {rowB, j}, {rowB, colB}}, row1, col1, row2, col2)) {
            // When the path is the straight line down a shared column, the corners are the two
            // ends with the upper one first, whichever tile was passed first. Otherwise the first
            // corner belongs to tile 1.
            if (col1 == j && col2 == j) *out = {j, rowA, j, rowB};
            else *out = {j, row1, j, row2};
            return true;
        }
    std::vector<int> is;
    for (int i = rowL; i >= 0; --i) is.push_back(i);
    for (int i = rowL + 1; i < m.NR; ++i) is.push_back(i);
    for (int i : is)
        if (polylineOpen(m, {{rowL, colL}, {i, colL}, {i, colR}, {rowR, colR}}, row1, col1, row2, col2)) {
            *out = {col1, i, col2, i};
            return true;
        }
    return false;
}

TEST(SsPath, AgreesWithBreadthFirstSearchAndOrderOnRandomBoards) {
    std::mt19937 rng(2024);
    int joinedSeen = 0, apartSeen = 0;
    for (int board = 0; board < 400; ++board) {
        const int nr = 3 + static_cast<int>(rng() % 9), nc = 3 + static_cast<int>(rng() % 9);
        const int density = 20 + static_cast<int>(rng() % 70);
        std::vector<std::string> rows(nr, std::string(nc, '.'));
        for (int r = 1; r < nr - 1; ++r)
            for (int c = 1; c < nc - 1; ++c) {
                const int x = static_cast<int>(rng() % 100);
                // Between 20 and 89 percent of the inner cells become tiles and the next 8 percent
                // '#': with density 30, draws 0 to 29 give a tile, 30 to 37 a '#', and the rest
                // stay open.
                if (x < density) rows[r][c] = 'a';
                else if (x < density + 8) rows[r][c] = '#';
            }
        SsBoard b(rows);
        std::vector<std::array<int, 2>> cells;
        for (int r = 0; r < nr; ++r)
            for (int c = 0; c < nc; ++c)
                if (b.at(r, c)) cells.push_back({r, c});
        for (size_t i = 0; i < cells.size(); ++i)
            for (size_t j = 0; j < cells.size(); ++j) {
                if (i == j) continue;
                const int r1 = cells[i][0], c1 = cells[i][1], r2 = cells[j][0], c2 = cells[j][1];
                int a = -1, bb = -1, c = -1, d = -1;
                const bool got = b.model.canRemove(r1, c1, r2, c2, &a, &bb, &c, &d);
                ASSERT_EQ(got, bfsJoined(b.model, r1, c1, r2, c2)) << "board " << board << " (" << r1 << "," << c1
                                                                   << ")-(" << r2 << "," << c2 << ")";
                ASSERT_EQ(got, b.model.canRemove(r2, c2, r1, c1));
                std::array<int, 4> want{};
                ASSERT_EQ(got, orderedCorners(b.model, r1, c1, r2, c2, &want));
                if (got) {
                    ++joinedSeen;
                    ASSERT_EQ((std::array<int, 4>{a, bb, c, d}), want) << "board " << board;
                } else {
                    ++apartSeen;
                    ASSERT_EQ(a, -1);  // the outputs stay untouched
                }
            }
    }
    // Guards against a hollow pass: the boards must have produced plenty of joined and of separate
    // pairs.
    EXPECT_GT(joinedSeen, 1000);
    EXPECT_GT(apartSeen, 1000);
}

// Column 3 is tried first and fails on the tile at (2, 3); column 2 is open and wins with a path
// of 6 steps, although turning down column 4 would take only 4. Swapping the tiles swaps the
// corners.
TEST(SsPath, WorkedExampleReturnsTheFirstPathNotTheShortest) {
    SsBoard b({"......", "...a..", "...a..", "......", "....a.", "......"});
    int c1x, c1y, c2x, c2y;
    ASSERT_TRUE(b.model.canRemove(1, 3, 4, 4, &c1x, &c1y, &c2x, &c2y));
    EXPECT_EQ((std::array<int, 4>{c1x, c1y, c2x, c2y}), (std::array<int, 4>{2, 1, 2, 4}));
    ASSERT_TRUE(b.model.canRemove(4, 4, 1, 3, &c1x, &c1y, &c2x, &c2y));
    EXPECT_EQ((std::array<int, 4>{c1x, c1y, c2x, c2y}), (std::array<int, 4>{2, 4, 2, 1}));
}

// In the filled-row case every horizontal-first candidate runs over the tiles between, so only the
// vertical-first search can succeed, with row 0.
TEST(SsPath, EdgeCases) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int r1, c1, r2, c2;
        bool joined;
        std::array<int, 4> corners;  // (c1x, c1y, c2x, c2y) when joined
    };
    const std::vector<Case> cases = {
        {"side by side: both corners at tile 2", {".....", ".aa..", "....."}, 1, 1, 1, 2, true, {2, 1, 2, 1}},
        {"above each other, upper first", {"...", ".a.", ".a.", "..."}, 1, 1, 2, 1, true, {1, 1, 1, 2}},
        {"above each other, lower first", {"...", ".a.", ".a.", "..."}, 2, 1, 1, 1, true, {1, 1, 1, 2}},
        {"row filled between: through border row 0",
         {"......", ".abba.", "######", "......"}, 1, 1, 1, 4, true, {1, 0, 4, 0}},
        {"barricade blocks like a tile", {"#####", "#a#a#", "#####"}, 1, 1, 1, 3, false, {}},
        {"corners of a full board need four segments",
         {".....", ".abb.", ".bbb.", ".bba.", "....."}, 1, 1, 3, 3, false, {}},
    };
    for (const Case& k : cases) {
        SsBoard b(k.rows);
        int c1x = -1, c1y = -1, c2x = -1, c2y = -1;
        EXPECT_EQ(b.model.canRemove(k.r1, k.c1, k.r2, k.c2, &c1x, &c1y, &c2x, &c2y), k.joined) << k.name;
        if (k.joined) {
            EXPECT_EQ((std::array<int, 4>{c1x, c1y, c2x, c2y}), k.corners) << k.name;
        }
    }
}

TEST(SsPath, MissingCellTypeIsOpenAndEliminationNeedsTiles) {
    SsBoard b({".....", ".a.a.", "....."});
    // Index 1 * 5 + 2 is cell (1, 2), right between the two tiles; -1 there must not block the
    // straight path.
    b.model.cellTypes[1 * 5 + 2] = -1;  // no entry
    EXPECT_TRUE(b.model.canRemove(1, 1, 1, 3));
    EXPECT_TRUE(b.model.canElimination(0, 1, 1, 0, 1, 3));
    EXPECT_FALSE(b.model.canElimination(0, 1, 1, 0, 1, 2));  // empty cell: no tile
    // A 2 makes the cell a barricade, which closes row 1 and forces the path to leave it.
    b.model.cellTypes[1 * 5 + 2] = 2;
    EXPECT_TRUE(b.model.canRemove(1, 1, 1, 3));  // around through the border ring
    EXPECT_FALSE(b.model.canSelect(0, 1, 2));
    EXPECT_TRUE(b.model.isBarricade(1, 2));
}

// The empty board answers false to "is there a tile without a match" because it has no tile at
// all, not because a match exists.
TEST(SsPath, BoardQuestions) {
    SsBoard joined({".....", ".a.b.", "....."});
    EXPECT_TRUE(joined.model.isMatchBlockExist());  // kinds are ignored
    EXPECT_FALSE(joined.model.isNoMatchBlockExist());
    SsBoard walled({"#####", "#a#b#", "#####"});
    EXPECT_FALSE(walled.model.isMatchBlockExist());
    EXPECT_TRUE(walled.model.isNoMatchBlockExist());
    EXPECT_TRUE(walled.model.isNoMatchBlock(1, 2));
    SsBoard empty({"...", "...", "..."});
    EXPECT_FALSE(empty.model.isNoMatchBlockExist());
    EXPECT_EQ(joined.model.getCanSelectCnt(), 2);
}

}  // namespace
