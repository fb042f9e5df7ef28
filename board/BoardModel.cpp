#include "board/BoardModel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/PathSearch.h"
#include "board/StageData.h"
#include "foundation/tnutils.h"

namespace {
unsigned rnd() { return tnutils::rand(); }

// Set bits of a word; without a popcount instruction the compiler's builtin is a library call.
inline int bitCount(std::uint64_t x) {
#if defined(__POPCNT__) || defined(__aarch64__)
    return __builtin_popcountll(x);
#else
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
#endif
}

// a % d for a divisor fixed over many draws, by multiplication (exact for every 32-bit a):
// the mixing passes draw two such remainders per tile.
class Remainder {
public:
    explicit Remainder(unsigned d) : m_magic(~std::uint64_t{0} / (d ? d : 1) + 1), m_d(d ? d : 1) {}
    unsigned operator()(unsigned a) const {
        const std::uint64_t low = m_magic * a;
        __extension__ typedef unsigned __int128 Wide;
        return static_cast<unsigned>((static_cast<Wide>(low) * m_d) >> 64);
    }

private:
    std::uint64_t m_magic;
    std::uint64_t m_d;
};

// Bit c set where a[c] == b[c], for c below count (1..63). Reads whole 16-byte blocks: both
// arrays hold kBytePad bytes of room past what is compared.
inline std::uint64_t bytesEqual(const signed char* a, const signed char* b, int count) {
    std::uint64_t m = 0;
#if defined(__SSE2__)
    for (int j = 0; j < count; j += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
        m |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)))} << j;
    }
#else
    for (int j = 0; j < count; ++j) m |= std::uint64_t{a[j] == b[j]} << j;
#endif
    return m & ((std::uint64_t{1} << count) - 1);
}

// The same against one value.
inline std::uint64_t bytesEqual(const signed char* a, signed char value, int count) {
    std::uint64_t m = 0;
#if defined(__SSE2__)
    const __m128i y = _mm_set1_epi8(value);
    for (int j = 0; j < count; j += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
        m |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)))} << j;
    }
#else
    for (int j = 0; j < count; ++j) m |= std::uint64_t{a[j] == value} << j;
#endif
    return m & ((std::uint64_t{1} << count) - 1);
}

// The cells an end cell at bit p reaches along one line of blocked bits: p itself and the open
// run on either side of it, up to the first blocked cell (the edge bits are always set).
std::uint64_t reach(std::uint64_t blocked, int p) {
    const std::uint64_t below = blocked & ((std::uint64_t{1} << p) - 1);
    const int lo = below ? 64 - __builtin_clzll(below) : 0;
    const std::uint64_t above = blocked & ~((std::uint64_t{2} << p) - 1);
    const int hi = __builtin_ctzll(above);
    return ((std::uint64_t{1} << hi) - 1) & ~((std::uint64_t{1} << lo) - 1);
}
}  // namespace

bool valueUpOrderPair(const _RemovePointPair* a, const _RemovePointPair* b) { return a->value < b->value; }
bool valueUpOrderBlock(_Block3 a, _Block3 b) { return a.value < b.value; }

BoardModel::BoardModel() : NR(0), NC(0), pairCount(0), remaining(0), pairsPerKind(0), targetPairs(1) {}

void BoardModel::allocBoard(int rows, int cols) {
    NR = rows > 0 ? rows : 0;
    NC = cols > 0 ? cols : 0;
    board.assign(static_cast<size_t>(NR) * NC, nullptr);
    cellTypes.assign(static_cast<size_t>(NR) * NC, -1);
}

void BoardModel::freeBoard() {
    board.clear();
    cellTypes.clear();
}

int BoardModel::tileCountOnBoard() const {
    int n = 0;
    for (BoardTile* t : board) n += t != nullptr;
    return n;
}

// ---------------------------------------------------------------- cells and paths

bool BoardModel::canSelect(int, int row, int column) const { return at(row, column) && !isBarricade(row, column); }

namespace {
struct LiveBlocked {
    const BoardModel* m;
    bool operator()(int r, int c) const { return m->isBlocked(r, c); }
};
}  // namespace

bool BoardModel::canRemove(int row1, int column1, int row2, int column2, int* c1x, int* c1y, int* c2x,
                           int* c2y) const {
    if (board.empty()) return false;
    LiveBlocked b{this};
    return makePathSearch(NR, NC, b).canRemove(row1, column1, row2, column2, c1x, c1y, c2x, c2y);
}

bool BoardModel::scYX(int j, int columnA, int rowA, int rowB, int columnB) const {
    LiveBlocked b{this};
    return makePathSearch(NR, NC, b).scYX(j, columnA, rowA, rowB, columnB);
}

bool BoardModel::scXY(int i, int rowL, int columnL, int columnR, int rowR) const {
    LiveBlocked b{this};
    return makePathSearch(NR, NC, b).scXY(i, rowL, columnL, columnR, rowR);
}

bool BoardModel::canElimination(int, int row1, int column1, int, int row2, int column2) const {
    const bool ends = canSelect(0, row1, column1) && canSelect(0, row2, column2);
    const bool path = canRemove(row1, column1, row2, column2);
    return ends && path;
}

bool BoardModel::takeBlockedBits() const {
    if (m_keepBits && m_bitsCurrent) return m_blocked.usable;
    m_bitsCurrent = true;
    BlockedBits& m = m_blocked;
    const size_t cells = static_cast<size_t>(NR) * NC;
    m.usable = NR > 0 && NC > 0 && NR <= 63 && NC <= 63 && board.size() == cells && cellTypes.size() == cells;
    if (!m.usable) return false;
    const std::uint64_t rowEdge = ~((std::uint64_t{1} << NC) - 1);
    // The tile and blocked bits of one row of the live board.
    auto rowBits = [this, &m](int r, std::uint64_t* tiles, std::uint64_t* blocked) {
        const BoardTile* const* t = &board[static_cast<size_t>(r) * NC];
        const signed char* types = &cellTypes[static_cast<size_t>(r) * NC];
        std::uint64_t tb = 0, bb = 0;
        for (int c = 0; c < NC; ++c) {
            tb |= std::uint64_t{t[c] != nullptr} << c;
            bb |= std::uint64_t{types[c] == 2} << c;
        }
        *tiles = tb;
        *blocked = tb | bb;
        m.liveByRow[r] = tb & ~bb;
    };
    if (m_bitsRows != NR || m_bitsColumns != NC || m_bitsBoard.size() != cells || m_bitsTypes.size() != cells) {
        m_bitsRows = NR;
        m_bitsColumns = NC;
        m_bitsBoard = board;
        m_bitsTypes = cellTypes;
        const std::uint64_t columnEdge = ~((std::uint64_t{1} << NR) - 1);
        for (int c = 0; c < NC; ++c) m.byColumn[c] = columnEdge;
        for (int r = 0; r < NR; ++r) {
            std::uint64_t blocked;
            rowBits(r, &m.tilesByRow[r], &blocked);
            m.byRow[r] = rowEdge | blocked;
            for (; blocked; blocked &= blocked - 1) m.byColumn[__builtin_ctzll(blocked)] |= std::uint64_t{1} << r;
        }
        m.changesKnown = false;
        ++m_bitsTaken;
        return true;
    }
    // The same grid as at the last take: the bits stand. Otherwise only the rows that differ
    // are taken again, their changed cells flipped in the column bits; the cells that changed
    // and the blocked bits that flipped are kept for the lists (updateLists).
    auto rowStands = [this](int r) {
        const size_t o = static_cast<size_t>(r) * NC;
        return std::memcmp(&board[o], &m_bitsBoard[o], NC * sizeof(BoardTile*)) == 0 &&
               std::memcmp(&cellTypes[o], &m_bitsTypes[o], static_cast<size_t>(NC)) == 0;
    };
    int first = 0;
    while (first < NR && rowStands(first)) ++first;
    if (first == NR) return true;
    for (int r = 0; r < NR; ++r) {
        m.changedByRow[r] = m.flippedByRow[r] = 0;
        const size_t o = static_cast<size_t>(r) * NC;
        if (r < first || (r > first && rowStands(r))) continue;
        for (int c = 0; c < NC; ++c)
            m.changedByRow[r] |= std::uint64_t{board[o + c] != m_bitsBoard[o + c] || cellTypes[o + c] != m_bitsTypes[o + c]}
                                 << c;
        std::copy(board.begin() + o, board.begin() + o + NC, m_bitsBoard.begin() + o);
        std::copy(cellTypes.begin() + o, cellTypes.begin() + o + NC, m_bitsTypes.begin() + o);
        std::uint64_t blocked;
        rowBits(r, &m.tilesByRow[r], &blocked);
        m.flippedByRow[r] = (m.byRow[r] & ~rowEdge) ^ blocked;
        for (std::uint64_t flip = m.flippedByRow[r]; flip; flip &= flip - 1)
            m.byColumn[__builtin_ctzll(flip)] ^= std::uint64_t{1} << r;
        m.byRow[r] = rowEdge | blocked;
    }
    m.changesKnown = true;
    ++m_bitsTaken;
    return true;
}

namespace {
// The first blocked cell on either side of bit p of a line, inside the first `size` bits.
std::uint64_t lineEnds(std::uint64_t blocked, int p, int size) {
    const std::uint64_t below = blocked & ((std::uint64_t{1} << p) - 1);
    std::uint64_t e = below ? std::uint64_t{1} << (63 - __builtin_clzll(below)) : 0;
    const std::uint64_t above = blocked & ~((std::uint64_t{2} << p) - 1);
    e |= above & (~above + 1);
    return e & ((std::uint64_t{1} << size) - 1);
}
}  // namespace

// Every blocked cell (tile or barricade) a path of at most three segments reaches from the
// cell, by row: the same answers as joined, for all cells at once. Needs usable bits.
void BoardModel::joinedCells(int row, int column, std::uint64_t out[63]) const {
    const BlockedBits& m = m_blocked;
    for (int r = 0; r < NR; ++r) out[r] = 0;
    // Horizontal first: along the row to a column j, down or up it, then along the row met.
    for (std::uint64_t js = reach(m.byRow[row], column); js; js &= js - 1) {
        const int j = __builtin_ctzll(js);
        const std::uint64_t line = m.byColumn[j];
        for (std::uint64_t is = reach(line, row); is; is &= is - 1) {
            const int i = __builtin_ctzll(is);
            if (i == row && j == column) continue;
            out[i] |= lineEnds(m.byRow[i], j, NC);
        }
        for (std::uint64_t is = lineEnds(line, row, NR); is; is &= is - 1) out[__builtin_ctzll(is)] |= std::uint64_t{1} << j;
    }
    // Vertical first: along the column to a row i, along it, then up or down the column met.
    for (std::uint64_t is = reach(m.byColumn[column], row); is; is &= is - 1) {
        const int i = __builtin_ctzll(is);
        const std::uint64_t line = m.byRow[i];
        for (std::uint64_t js = reach(line, column); js; js &= js - 1) {
            const int j = __builtin_ctzll(js);
            if (i == row && j == column) continue;
            for (std::uint64_t rs = lineEnds(m.byColumn[j], i, NR); rs; rs &= rs - 1)
                out[__builtin_ctzll(rs)] |= std::uint64_t{1} << j;
        }
        out[i] |= lineEnds(line, column, NC);
    }
    out[row] &= ~(std::uint64_t{1} << column);
}

// A path of at most three segments runs horizontal-vertical-horizontal through a column both
// rows reach and that is open between them, or vertical-horizontal-vertical through such a row.
// canRemove tries exactly those shapes, so the answers agree; only the corners need its search.
inline bool BoardModel::joined(int row1, int column1, int row2, int column2) const {
    if (!m_blocked.usable) return canRemove(row1, column1, row2, column2);
    if (row1 < 0 || row2 < 0 || column1 < 0 || column2 < 0 || row1 >= NR || row2 >= NR || column1 >= NC ||
        column2 >= NC)
        return false;
    const BlockedBits& m = m_blocked;
    return joinedReach(row1, column1, reach(m.byRow[row1], column1), reach(m.byColumn[column1], row1), row2, column2,
                       reach(m.byRow[row2], column2), reach(m.byColumn[column2], row2));
}

// The same from the cells' reaches along their row (h) and their column (v), for callers that
// test one cell against many.
inline bool BoardModel::joinedReach(int row1, int column1, std::uint64_t h1, std::uint64_t v1, int row2, int column2,
                                    std::uint64_t h2, std::uint64_t v2) const {
    const BlockedBits& m = m_blocked;
    auto inside = [](int a, int b) {  // bits strictly between a and b
        const int lo = std::min(a, b), hi = std::max(a, b);
        return ((std::uint64_t{1} << hi) - 1) & ~((std::uint64_t{2} << lo) - 1);
    };
    if (std::uint64_t j = h1 & h2) {
        const std::uint64_t rowsBetween = inside(row1, row2);
        for (; j; j &= j - 1)
            if (!(m.byColumn[__builtin_ctzll(j)] & rowsBetween)) return true;
    }
    if (std::uint64_t i = v1 & v2) {
        const std::uint64_t columnsBetween = inside(column1, column2);
        for (; i; i &= i - 1)
            if (!(m.byRow[__builtin_ctzll(i)] & columnsBetween)) return true;
    }
    return false;
}

bool BoardModel::isMatchBlockExist() const {
    takeBlockedBits();
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c) {
            if (!at(r, c)) continue;
            for (int r2 = 0; r2 < NR; ++r2)
                for (int c2 = NC - 1; c2 >= 0; --c2)
                    if ((r2 != r || c2 != c) && at(r2, c2) && joined(r, c, r2, c2)) return true;
        }
    return false;
}

bool BoardModel::isNoMatchBlockExist() const {
    takeBlockedBits();
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c)
            if (at(r, c) && noMatchAt(r, c)) return true;
    return false;
}

bool BoardModel::isNoMatchBlock(int row, int column) const {
    takeBlockedBits();
    return noMatchAt(row, column);
}

bool BoardModel::noMatchAt(int row, int column) const {
    if (!at(row, column)) return true;
    if (m_blocked.usable) {
        std::uint64_t reached[63];
        joinedCells(row, column, reached);
        for (int r = 0; r < NR; ++r)
            if (reached[r] & m_blocked.tilesByRow[r]) return false;
        return true;
    }
    for (int r2 = 0; r2 < NR; ++r2)
        for (int c2 = NC - 1; c2 >= 0; --c2)
            if ((r2 != row || c2 != column) && at(r2, c2) && joined(row, column, r2, c2)) return false;
    return true;
}

int BoardModel::getCanSelectCnt() const {
    int n = 0;
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) n += canSelect(0, r, c);
    return n;
}

// ---------------------------------------------------------------- lists and counts

void BoardModel::checkBlockState() {
    pairList.clear();
    // The quick count's cell states and reaches answer the path questions of the pairing.
    if (quickCountLists(board)) {
        pairSelectable();
        return;
    }
    freeList.clear();
    if (takeBlockedBits()) {
        for (int r = 0; r < NR; ++r)
            for (std::uint64_t cs = m_blocked.tilesByRow[r]; cs; cs &= ~(std::uint64_t{1} << (63 - __builtin_clzll(cs)))) {
                const int c = 63 - __builtin_clzll(cs);
                if (cellTypes[r * NC + c] != 2) freeList.push_back({c, r, 0, board[r * NC + c]->kind, false});
            }
    } else {
        for (int r = 0; r < NR; ++r)
            for (int c = NC - 1; c >= 0; --c) {
                BoardTile* t = at(r, c);
                if (t && !isBarricade(r, c)) freeList.push_back({c, r, 0, t->kind, false});
            }
    }
    // The candidates of an entry are the entries of its kind in list order: group them once.
    const int n = static_cast<int>(freeList.size());
    bool grouped = true;
    m_kindStart.assign(66, 0);
    for (const _Block3Chk& e : freeList) {
        grouped = grouped && e.value >= 0 && e.value < 64;
        if (grouped) ++m_kindStart[e.value + 2];
    }
    if (grouped) groupSelectable();
    // A tile with no open cell beside it is joined only to the tiles right beside it.
    const bool bits = m_blocked.usable;
    std::vector<signed char>& shut = m_entryShut;
    shut.resize(n);
    for (int i = 0; i < n; ++i) shut[i] = bits && shutIn(freeList[i].y, freeList[i].x);
    std::vector<int>& cand = m_cand;
    for (int a = 0; a < n; ++a) {
        _Block3Chk& A = freeList[a];
        if (A.taken) continue;
        A.taken = true;
        cand.clear();
        auto consider = [&](int b) {
            const _Block3Chk& B = freeList[b];
            if (B.taken || B.value != A.value || (B.x == A.x && B.y == A.y)) return;
            const bool beside = std::abs(A.x - B.x) + std::abs(A.y - B.y) == 1;
            if (beside || (!shut[a] && !shut[b] && joined(A.y, A.x, B.y, B.x))) cand.push_back(b);
        };
        if (grouped) {
            // Every entry before this one is taken already: only the later ones of the kind count.
            for (int i = m_groupPos[a] + 1; i < m_kindStart[A.value + 1]; ++i) consider(m_kindCells[i]);
        } else {
            for (int b = 0; b < n; ++b) consider(b);
        }
        if (cand.empty()) continue;
        _Block3Chk& B = freeList[cand[rnd() % cand.size()]];
        B.taken = true;
        pairList.push_back({A.x, A.y, 0, B.x, B.y, 0, A.value});
    }
}

// The entries of freeList by kind, list order within a kind, from the counts of each kind in
// m_kindStart[kind + 2].
void BoardModel::groupSelectable() {
    const int n = static_cast<int>(freeList.size());
    for (int k = 2; k < 66; ++k) m_kindStart[k] += m_kindStart[k - 1];
    m_kindCells.resize(n);
    m_groupPos.resize(n);
    for (int i = 0; i < n; ++i) {
        m_groupPos[i] = m_kindStart[freeList[i].value + 1]++;
        m_kindCells[m_groupPos[i]] = i;
    }
}

// checkBlockState over the quick count's lists of the live board: the selectable list in rows
// ascending, columns descending, and the random pairing, each entry drawing among the later
// untaken entries of its kind that are beside it or joined by a path.
void BoardModel::pairSelectable() {
    // Filled from its end (rows descending, columns ascending), each entry linked to the next
    // entry of its kind in list order.
    int n = 0;
    for (int r = 0; r < NR; ++r) n += bitCount(m_blocked.liveByRow[r]);
    freeList.resize(n);
    m_nextOfKind.resize(n);
    m_entryOfCell.resize(static_cast<size_t>(NR) * NC);
    std::memset(m_entryOfCell.data(), 0xff, m_entryOfCell.size() * sizeof(int));  // every entry -1
    if (m_cand.size() < static_cast<size_t>(n)) m_cand.resize(n);
    int head[64];
    std::fill(head, head + 64, -1);
    m_entryCell.resize(n);
    const signed char* const kinds = m_listKinds.data();  // the tiles' kinds, as the lists stand
    int* const entryOf = m_entryOfCell.data();
    _Block3Chk* const list = freeList.data();
    int* const nextOfKind = m_nextOfKind.data();
    int* const cellOf = m_entryCell.data();
    for (int r = NR - 1, i = n; r >= 0; --r) {
        const int base = r * NC;
        for (std::uint64_t cs = m_blocked.liveByRow[r]; cs; cs &= cs - 1) {
            const int cell = base + __builtin_ctzll(cs);
            const int k = kinds[cell];
            list[--i] = {cell - base, r, 0, k, false};
            nextOfKind[i] = head[k];
            head[k] = i;
            entryOf[cell] = i;
            cellOf[i] = cell;
        }
    }
    const int* const next = nextOfKind;
    const signed char* const state = m_state.data();
    const std::uint64_t* const rowReach = m_rowReach.data();
    const std::uint64_t* const columnReach = m_columnReach.data();
    int* const cand = m_cand.data();
    for (int a = 0; a < n; ++a) {
        _Block3Chk& A = list[a];
        if (A.taken) continue;
        A.taken = true;
        unsigned count = 0;
        const int ca = cellOf[a];
        if (state[ca] == kOpenTile) {
            // Every entry before this one is taken already: only the later ones of the kind count.
            for (int b = next[a]; b >= 0; b = next[b]) {
                const _Block3Chk& B = list[b];
                if (B.taken) continue;
                const int cb = cellOf[b];
                // A later entry lies in a later row or left of this one in its row: right beside
                // it only below (d == NC) or to the left (d == -1; the cell before a first column
                // lies in an earlier row).
                const int d = cb - ca;
                const bool beside = d == NC || d == -1;
                if (beside || (state[cb] == kOpenTile && joinedReach(A.y, A.x, rowReach[ca], columnReach[ca], B.y,
                                                                     B.x, rowReach[cb], columnReach[cb])))
                    cand[count++] = b;
            }
        } else {
            // A shut tile joins only the tiles right beside it, and of those only the one left of
            // it and the one below it come later in the list (in that order).
            auto beside = [&](int cell) {
                // The kind first: most neighbours differ (a cell without an entry has none).
                if (kinds[cell] != A.value) return;
                const int b = entryOf[cell];
                if (b > a && !list[b].taken) cand[count++] = b;
            };
            if (A.x > 0) beside(ca - 1);
            if (A.y + 1 < NR) beside(ca + NC);
        }
        if (count == 0) continue;
        _Block3Chk& B = list[cand[rnd() % count]];
        B.taken = true;
        pairList.push_back({A.x, A.y, 0, B.x, B.y, 0, A.value});
    }
}

int BoardModel::getEliminations() {
    return quickCountApplies() ? getEliminationsQuick() : getEliminationsFull();
}

bool BoardModel::groupByKind(const Grid& grid) const {
    const int cells = static_cast<int>(grid.size());
    m_kindStart.assign(66, 0);
    for (int n = 0; n < cells; ++n) {
        if (!grid[n]) continue;
        const int k = grid[n]->kind;
        if (k < 0 || k >= 64) return false;
        ++m_kindStart[k + 2];
    }
    for (int k = 2; k < 66; ++k) m_kindStart[k] += m_kindStart[k - 1];
    m_kindCells.resize(m_kindStart[65]);
    m_entries.resize(m_kindStart[65]);
    for (int r = 0, n = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c, ++n) {
            if (!grid[n]) continue;
            const int i = m_kindStart[grid[n]->kind + 1]++;
            m_kindCells[i] = n;
            m_entries[i].row = r;
            m_entries[i].column = c;
        }
    // kind k: m_kindCells[m_kindStart[k] .. m_kindStart[k + 1]), cells ascending; m_entries
    // holds the row and column of each
    return true;
}

// No open cell next to it: such a tile joins only a tile right next to it.
inline bool BoardModel::shutIn(int row, int column) const {
    const std::uint64_t line = m_blocked.byRow[row];
    if (column > 0 && !((line >> (column - 1)) & 1)) return false;
    if (!((line >> (column + 1)) & 1)) return false;  // the edge bits stand past the last column
    if (row > 0 && !((m_blocked.byRow[row - 1] >> column) & 1)) return false;
    return row + 1 >= NR || ((m_blocked.byRow[row + 1] >> column) & 1);
}

// Both counts pair tiles of the copy (here: `grid` with the cells already paired marked done)
// whose live cells are selectable and joined; a pair only ever joins tiles of one kind, so
// each tile looks through the tiles of its kind alone.
// The blocked bits, and for the quick count the state of each cell (no live tile, shut in,
// open) with the open tiles of each kind in cell order. False when the bits are not usable or
// a kind lies outside 0..63.
bool BoardModel::quickCountLists(const Grid& grid) {
    const bool ownBoard = &grid == &board;
    if (!takeBlockedBits()) {
        m_listsOfBoard = false;
        return false;
    }
    // The lists of the live board stand while its bits do, tiles whose kind changed in place
    // moved to their kind's list; after one take that changed a few cells only the cells those
    // changes reach are looked at again.
    if (ownBoard && m_listsOfBoard) {
        if (m_listsTaken == m_bitsTaken && followKinds()) return true;
        bool totalsStand = m_kindTotalsOf == m_listsGeneration && m_kindTotalsOf != 0;
        newListsGeneration();
        if (m_listsTaken + 1 == m_bitsTaken && m_blocked.changesKnown && updateLists(&totalsStand) && followKinds()) {
            m_listsTaken = m_bitsTaken;
            // The update noted the kinds whose pairs it can have changed; the others' totals stand.
            if (totalsStand) m_kindTotalsOf = m_listsGeneration;
            return true;
        }
    }
    m_listsOfBoard = false;
    m_kindsCurrent = false;
    newListsGeneration();
    const int cells = NR * NC;
    if (m_cellRow.size() != static_cast<size_t>(cells) || m_cellTableColumns != NC) {
        m_cellRow.resize(cells);
        m_cellColumn.resize(cells);
        for (int n = 0; n < cells; ++n) {
            m_cellRow[n] = static_cast<unsigned char>(n / NC);
            m_cellColumn[n] = static_cast<unsigned char>(n % NC);
        }
        m_cellTableColumns = NC;
    }
    m_state.assign(cells + kBytePad, kNoTile);
    m_nextOpen.resize(cells);
    m_rowReach.resize(cells);
    m_columnReach.resize(cells);
    m_listKinds.resize(cells + kBytePad);
    std::fill(m_openHead, m_openHead + 64, -1);
    m_kindRowsValid = false;
    // Counting the live board itself, only the cells its tile bits name need a look.
    const std::uint64_t allColumns = (std::uint64_t{1} << NC) - 1;
    for (int r = NR - 1; r >= 0; --r) {
        // Shut in (shutIn) for the whole row: blocked left (or the first column), right, above
        // and below (or the first or last row).
        const std::uint64_t line = m_blocked.byRow[r];
        const std::uint64_t shut = ((line << 1) | 1) & (line >> 1) & (r > 0 ? m_blocked.byRow[r - 1] : ~std::uint64_t{0}) &
                                   (r + 1 < NR ? m_blocked.byRow[r + 1] : ~std::uint64_t{0});
        if (ownBoard) {
            // Tiles on barricades enter no list, but their kinds are checked and kept too.
            for (std::uint64_t cs = m_blocked.tilesByRow[r] & ~m_blocked.liveByRow[r]; cs; cs &= cs - 1) {
                const int n = r * NC + __builtin_ctzll(cs);
                if (board[n]->kind < 0 || board[n]->kind >= 64) return false;
                m_listKinds[n] = static_cast<signed char>(board[n]->kind);
            }
        }
        for (std::uint64_t cs = ownBoard ? m_blocked.liveByRow[r] : allColumns; cs;
             cs &= ~(std::uint64_t{1} << (63 - __builtin_clzll(cs)))) {
            const int c = 63 - __builtin_clzll(cs);
            const int n = r * NC + c;
            const BoardTile* t = grid[n];
            if (!t) continue;
            if (t->kind < 0 || t->kind >= 64) return false;
            m_listKinds[n] = static_cast<signed char>(t->kind);
            if (!ownBoard && (!board[n] || cellTypes[n] == 2)) continue;
            if ((shut >> c) & 1) {
                m_state[n] = kShutIn;
            } else {
                m_state[n] = kOpenTile;
                m_rowReach[n] = reach(line, c);
                m_columnReach[n] = reach(m_blocked.byColumn[c], r);
                m_nextOpen[n] = m_openHead[t->kind];
                m_openHead[t->kind] = n;
            }
        }
    }
    m_listsOfBoard = ownBoard;
    m_listsTaken = m_bitsTaken;
    m_kindsCurrent = ownBoard && m_keepBits;
    m_kindNotes = 0;
    return true;
}

// The lists of the live board brought up to the last take from the cells it changed: a cell's
// state follows its own cell and the four beside it, its reaches its row's and its column's
// blocked bits. A tile whose kind changed in place is left to followKinds. False (the lists
// then unusable) when a kind lies outside 0..63 or a list lacks a cell it should hold.
// With *noteKinds, the kinds whose pairs the changes can reach are added to m_kindsTraded;
// after more than a few flipped cells that costs more than the whole count, and *noteKinds is
// cleared instead.
bool BoardModel::updateLists(bool* noteKinds) {
    const BlockedBits& m = m_blocked;
    const std::uint64_t inside = (std::uint64_t{1} << NC) - 1;
    // The cells to look at again: the changed ones, the four beside each flipped bit (their
    // state), and the first blocked cell on either side of it along its row and its column (a
    // reach runs up to the first blocked cell, so only those can end at the flipped one, before
    // or after). Only a cell that holds a tile now or changed can have been listed or be now.
    std::uint64_t looks[63];
    int flips = 0;
    for (int r = 0; r < NR; ++r) looks[r] = m.changedByRow[r];
    for (int r = 0; r < NR; ++r)
        for (std::uint64_t flip = m.flippedByRow[r]; flip; flip &= flip - 1, ++flips) {
            const int c = __builtin_ctzll(flip);
            const std::uint64_t bit = std::uint64_t{1} << c;
            looks[r] |= (bit << 1 | bit >> 1) | lineEnds(m.byRow[r], c, NC);
            if (r > 0) looks[r - 1] |= bit;
            if (r + 1 < NR) looks[r + 1] |= bit;
            for (std::uint64_t rs = lineEnds(m.byColumn[c], r, NR); rs; rs &= rs - 1) looks[__builtin_ctzll(rs)] |= bit;
        }
    if (flips > kFewFlips) *noteKinds = false;
    const bool note = *noteKinds;
    for (int r = 0; r < NR; ++r) {
        const std::uint64_t ch = m.changedByRow[r];
        std::uint64_t look = looks[r] & inside & (m.tilesByRow[r] | ch);
        for (; look; look &= look - 1) {
            const int c = __builtin_ctzll(look);
            const int n = r * NC + c;
            const signed char was = m_state[n];
            const int wasKind = m_listKinds[n];
            signed char now = kNoTile;
            int kind = -1;
            if (const BoardTile* t = board[n]) {
                if (t->kind < 0 || t->kind >= 64) return false;
                kind = t->kind;
                m_listKinds[n] = static_cast<signed char>(kind);
                if ((m.liveByRow[r] >> c) & 1) now = shutIn(r, c) ? kShutIn : kOpenTile;
            }
            const bool stays = was == kOpenTile && now == kOpenTile && wasKind == kind;
            if (was == kOpenTile && !stays && !unlinkOpen(n, wasKind)) return false;
            if (now == kOpenTile && !stays) linkOpen(n, kind);
            const bool listed = was != kNoTile && now != kNoTile && wasKind == kind;
            if (m_kindRowsValid) {
                if (was != kNoTile && !listed && !unlistTile(n, wasKind)) return false;
                if (now != kNoTile && !listed) listTile(n, kind);
            }
            bool same = was == now && wasKind == kind;
            m_state[n] = now;
            if (now == kOpenTile) {
                const std::uint64_t rowReach = reach(m.byRow[r], c), columnReach = reach(m.byColumn[c], r);
                same = same && m_rowReach[n] == rowReach && m_columnReach[n] == columnReach;
                m_rowReach[n] = rowReach;
                m_columnReach[n] = columnReach;
            }
            if (note && !same) {
                if (was != kNoTile) m_kindsTraded |= std::uint64_t{1} << (wasKind & 63);
                if (now != kNoTile) m_kindsTraded |= std::uint64_t{1} << kind;
            }
        }
    }
    // A flipped cell also opens or closes the middle line of paths between tiles whose own
    // state and reaches stand.
    if (note)
        for (int r = 0; r < NR; ++r)
            for (std::uint64_t flip = m.flippedByRow[r]; flip; flip &= flip - 1)
                m_kindsTraded |= middleKinds(r, __builtin_ctzll(flip));
    return true;
}

// The kinds with two open tiles a path can join with the cell (row, column) on its middle
// segment: along the column between a tile above the row and one below it whose row reaches
// cover the column, or along the row between tiles left and right of the column whose column
// reaches cover the row. The cells strictly inside a middle segment are open, so its ends lie
// in the open run of the line through the cell or at the first blocked cell each way; such a
// blocked end is a tile's own cell, and that tile's reach along the line changed with the cell
// (its kind is noted with the cells looked at). The other ends are open cells, and a reach
// covers an open cell when its tile is the first blocked cell on either side of it.
std::uint64_t BoardModel::middleKinds(int row, int column) const {
    const BlockedBits& m = m_blocked;
    const signed char* const state = m_state.data();
    const signed char* const kinds = m_listKinds.data();
    auto kindsAt = [&](std::uint64_t cells, int n0, int step) {
        std::uint64_t ks = 0;
        for (; cells; cells &= cells - 1) {
            const int n = n0 + __builtin_ctzll(cells) * step;
            if (state[n] == kOpenTile) ks |= std::uint64_t{1} << kinds[n];
        }
        return ks;
    };
    // The lines strictly between the first blocked cells on either side of bit p (the edges
    // when there are none) of a line of `size` bits.
    auto runOf = [](std::uint64_t line, int p, int size, int* after, int* before) {
        const std::uint64_t ends = lineEnds(line, p, size);
        const std::uint64_t lower = ends & ((std::uint64_t{1} << p) - 1), upper = ends & ~((std::uint64_t{2} << p) - 1);
        *after = lower ? __builtin_ctzll(lower) : -1;
        *before = upper ? __builtin_ctzll(upper) : size;
    };
    std::uint64_t above = 0, below = 0, left = 0, right = 0;
    int after, before;
    runOf(m.byColumn[column], row, NR, &after, &before);
    for (int i = after + 1; i < before; ++i)
        if (i != row) (i < row ? above : below) |= kindsAt(lineEnds(m.byRow[i], column, NC), i * NC, 1);
    runOf(m.byRow[row], column, NC, &after, &before);
    for (int j = after + 1; j < before; ++j)
        if (j != column) (j < column ? left : right) |= kindsAt(lineEnds(m.byColumn[j], row, NR), j, NC);
    return (above & below) | (left & right);
}

// Takes open cell n out of its kind's list; false when the list lacks it.
inline bool BoardModel::unlinkOpen(int n, int kind) {
    int prev = -1, x = m_openHead[kind];
    for (; x >= 0 && x != n; x = m_nextOpen[x]) prev = x;
    if (x < 0) return false;
    (prev < 0 ? m_openHead[kind] : m_nextOpen[prev]) = m_nextOpen[n];
    return true;
}

// Puts open cell n into its kind's list, cells ascending.
inline void BoardModel::linkOpen(int n, int kind) {
    int prev = -1, x = m_openHead[kind];
    for (; x >= 0 && x < n; x = m_nextOpen[x]) prev = x;
    m_nextOpen[n] = x;
    (prev < 0 ? m_openHead[kind] : m_nextOpen[prev]) = n;
}

// Takes listed cell n off its kind's bits; false when they lack it.
inline bool BoardModel::unlistTile(int n, int kind) {
    std::uint64_t& row = m_kindRows[static_cast<size_t>(m_cellRow[n]) * 64 + kind];
    const std::uint64_t bit = std::uint64_t{1} << m_cellColumn[n];
    if (!(row & bit)) return false;
    row &= ~bit;
    return true;
}

inline void BoardModel::listTile(int n, int kind) {
    m_kindRows[static_cast<size_t>(m_cellRow[n]) * 64 + kind] |= std::uint64_t{1} << m_cellColumn[n];
}


// The lists brought to the kind every tile of the live board has now (the bits have not
// changed, so the same cells hold tiles and states and reaches stand): an open tile whose kind
// changed in place moves to its new kind's list. False (the lists then unusable) when a cell
// of the bits lacks its tile, a kind lies outside 0..63 or a list lacks a cell it should hold.
bool BoardModel::followKinds() {
    // Inside a shuffle whose own exchanges of tiles between held cells are noted, only the
    // cells noted can have changed.
    m_relistsLeft = kFewRelists;
    if (m_keepBits && m_kindsCurrent) {
        bool ok = true;
        for (int i = 0; i < m_kindNotes && ok; ++i) ok = followKindAt(m_kindNote[i]);
        m_kindNotes = 0;
        m_kindsCurrent = ok;
        return ok;
    }
    m_kindNotes = 0;
    BoardTile* const* const grid = board.data();
    const signed char* const kinds = m_listKinds.data();
    for (int r = 0; r < NR; ++r)
        for (std::uint64_t cs = m_blocked.tilesByRow[r]; cs; cs &= cs - 1) {
            const int n = r * NC + __builtin_ctzll(cs);
            if (!grid[n] || (grid[n]->kind != kinds[n] && !followKindAt(n))) return false;
        }
    m_kindsCurrent = m_keepBits;
    return true;
}

// followKinds for one cell the bits name as holding a tile.
__attribute__((always_inline)) inline bool BoardModel::followKindAt(int n) {
    const BoardTile* t = board[n];
    if (!t) return false;
    const int kind = t->kind, was = m_listKinds[n];
    if (kind == was) return true;
    if (kind < 0 || kind >= 64) return false;
    m_listKinds[n] = static_cast<signed char>(kind);
    m_kindsTraded |= std::uint64_t{1} << kind | std::uint64_t{1} << (was & 63);
    if (m_state[n] == kNoTile) return true;
    if (m_kindRowsValid) {
        if (--m_relistsLeft < 0) m_kindRowsValid = false;
        else if (!unlistTile(n, was)) return false;
        else listTile(n, kind);
    }
    if (m_state[n] != kOpenTile) return true;
    if (!unlinkOpen(n, was)) return false;
    linkOpen(n, kind);
    return true;
}

// Inside a shuffle: the tiles of two held cells were exchanged on the live board.
void BoardModel::noteKindsAt(int n1, int n2) {
    if (m_kindNotes + 2 > kKindNoteRoom) {
        m_kindsCurrent = false;
        return;
    }
    m_kindNote[m_kindNotes++] = n1;
    m_kindNote[m_kindNotes++] = n2;
}

int BoardModel::quickCount(const Grid& grid, int bound) {
    const int cells = NR * NC;
    if (cells < 2 || grid.size() != static_cast<size_t>(cells) || board.size() != grid.size()) return 0;
    auto live = [this](int n) { return board[n] && cellTypes[n] != 2; };
    const bool ownBoard = &grid == &board;
    if (!quickCountLists(grid)) {
        m_kindTotalsOf = 0;
        m_done.assign(cells, 0);
        int total = 0;
        for (int n = 0; n <= cells - 2; ++n) {
            BoardTile* x = grid[n];
            if (!x || m_done[n] || !live(n)) continue;
            for (int m = n + 1; m < cells; ++m) {
                if (!grid[m] || m_done[m] || grid[m]->kind != x->kind || !live(m)) continue;
                if (!joined(n / NC, n % NC, m / NC, m % NC)) continue;
                m_done[n] = m_done[m] = 1;
                ++total;
                break;
            }
        }
        return total;
    }
    // Each tile takes the first later tile of its kind it can pair with, as in the walk over the
    // copy. A tile with no open cell beside it (shut) pairs only with a tile right beside it,
    // and of those only the cells right of it and below it come later; the open tiles of each
    // kind are listed in cell order (quickCountLists), so only they need the path test.
    // A cell in a list (not kNoTile) holds a tile of the grid, its kind in m_listKinds.
    // Tiles pair only with tiles of their kind, and which cells are blocked decides every path:
    // while the lists stand but for kinds traded in place, only the kinds traded are counted
    // again.
    if (ownBoard && m_kindTotalsOf == m_listsGeneration && m_kindTotalsOf != 0 &&
        bitCount(m_kindsTraded) <= kFewKinds) {
        for (std::uint64_t ks = m_kindsTraded; ks; ks &= ks - 1) recountKind(__builtin_ctzll(ks));
        m_kindsTraded = 0;
        int total = 0;
        for (int k = 0; k < 64; ++k) total += m_kindTotal[k];
        return total;
    }
    m_done.assign(cells, 0);
    const signed char* state = m_state.data();
    const signed char* kinds = m_listKinds.data();
    signed char* done = m_done.data();
    int head[64];  // a copy: the lists stay whole for the hint search
    std::copy(m_openHead, m_openHead + 64, head);
    int totals[64] = {};
    const std::uint64_t allColumns = (std::uint64_t{1} << NC) - 1;
    // On the live board only the open tiles and those with a listed tile of their kind right of
    // them or below them can pair (a shut tile joins only those): the others are passed over.
    std::uint64_t pairable[63];
    if (ownBoard) {
        std::uint64_t listed[64];
        for (int r = 0; r < NR; ++r) listed[r] = ~bytesEqual(state + r * NC, kNoTile, NC) & allColumns;
        listed[NR] = 0;
        for (int r = 0; r < NR; ++r) {
            const signed char* row = kinds + r * NC;
            const std::uint64_t right = bytesEqual(row, row + 1, NC) & listed[r] & (listed[r] >> 1);
            const std::uint64_t below = r + 1 < NR ? bytesEqual(row, row + NC, NC) & listed[r] & listed[r + 1] : 0;
            pairable[r] = m_blocked.liveByRow[r] & (bytesEqual(state + r * NC, kOpenTile, NC) | right | below);
        }
    }
    int total = 0;
    for (int r = 0; r < NR && total < bound; ++r)
        for (std::uint64_t cs = ownBoard ? pairable[r] : allColumns; cs; cs &= cs - 1) {
            const int c = __builtin_ctzll(cs);
            const int n = r * NC + c;
            if (n > cells - 2) break;
            if (done[n] || state[n] == kNoTile) continue;
            const int k = kinds[n];
            const int found = partnerIn(n, r, c, k, &head[k]);
            if (found < 0) continue;
            done[n] = done[found] = 1;
            ++totals[k];
            if (++total >= bound) break;
        }
    if (total >= bound) {
        m_kindTotalsOf = 0;  // the walk stopped short
        return total;
    }
    if (ownBoard) {
        std::copy(totals, totals + 64, m_kindTotal);
        m_kindTotalsOf = m_listsGeneration;
        m_kindsTraded = 0;
    }
    return total;
}

// The partner the walk of the quick count gives the untaken tile at cell n (row r, column c,
// kind k), -1 for none; *first walks along the open list of kind k, cells only growing.
__attribute__((always_inline)) inline int BoardModel::partnerIn(int n, int r, int c, int k, int* first) const {
    const signed char* state = m_state.data();
    const signed char* kinds = m_listKinds.data();
    const signed char* done = m_done.data();
    // The kind first (most neighbours differ); an entry of a cell off the lists is stale but
    // only read.
    auto besideFits = [&](int m) { return kinds[m] == k && state[m] != kNoTile && !done[m]; };
    const int right = c + 1 < NC && besideFits(n + 1) ? n + 1 : -1;
    if (right >= 0) return right;
    const int below = r + 1 < NR && besideFits(n + NC) ? n + NC : -1;
    if (state[n] == kOpenTile) {
        const int* nextOpen = m_nextOpen.data();
        while (*first >= 0 && *first <= n) *first = nextOpen[*first];
        for (int m = *first; m >= 0; m = nextOpen[m]) {
            if (below >= 0 && m > below) return below;
            if (!done[m] && joinedReach(r, c, m_rowReach[n], m_columnReach[n], m_cellRow[m], m_cellColumn[m],
                                        m_rowReach[m], m_columnReach[m]))
                return m;
        }
    }
    return below;
}

// The kind bits of every listed tile of the live board's lists.
void BoardModel::takeKindRows() {
    m_kindRows.assign(static_cast<size_t>(NR) * 64, 0);
    for (int r = 0; r < NR; ++r)
        for (std::uint64_t cs = m_blocked.liveByRow[r]; cs; cs &= cs - 1) {
            const int c = __builtin_ctzll(cs), n = r * NC + c;
            if (m_state[n] != kNoTile) m_kindRows[static_cast<size_t>(r) * 64 + m_listKinds[n]] |= std::uint64_t{1} << c;
        }
    m_kindRowsValid = true;
}

// The quick count's walk over the tiles of one kind alone, its total kept with the others.
void BoardModel::recountKind(int k) {
    if (!m_kindRowsValid) takeKindRows();
    const int cells = NR * NC;
    signed char* done = m_done.data();
    if (m_cand.size() < static_cast<size_t>(cells)) m_cand.resize(cells);
    int* own = m_cand.data();
    int count = 0;
    for (int r = 0; r < NR; ++r)
        for (std::uint64_t cs = m_kindRows[static_cast<size_t>(r) * 64 + k]; cs; cs &= cs - 1) {
            const int n = r * NC + __builtin_ctzll(cs);
            done[n] = 0;
            if (n <= cells - 2) own[count++] = n;
        }
    int first = m_openHead[k], total = 0;
    for (int i = 0; i < count; ++i) {
        const int n = own[i];
        if (done[n]) continue;
        const int found = partnerIn(n, m_cellRow[n], m_cellColumn[n], k, &first);
        if (found < 0) continue;
        done[n] = done[found] = 1;
        ++total;
    }
    m_kindTotal[k] = total;
}

int BoardModel::fullCount(const Grid& grid) {
    const int cells = NR * NC;
    if (cells < 2 || grid.size() != static_cast<size_t>(cells) || board.size() != grid.size()) return 0;
    const bool grouped = groupByKind(grid);
    takeBlockedBits();
    m_done.assign(cells, 0);
    auto live = [this](int n) { return board[n] && cellTypes[n] != 2; };
    std::vector<int>& cand = m_cand;
    int total = 0;
    for (int n = 0; n <= cells - 2; ++n) {
        BoardTile* x = grid[n];
        if (!x || m_done[n] || !live(n)) continue;
        cand.clear();
        auto consider = [&](int m) {
            if (m == n || m_done[m] || grid[m]->kind != x->kind || !live(m)) return;
            if (joined(n / NC, n % NC, m / NC, m % NC)) cand.push_back(m);
        };
        if (grouped) {
            for (int i = m_kindStart[x->kind]; i < m_kindStart[x->kind + 1]; ++i) consider(m_kindCells[i]);
        } else {
            for (int m = 0; m < cells; ++m)
                if (grid[m]) consider(m);
        }
        if (cand.empty()) continue;
        int pick;
        if (cand.size() == 1) pick = cand[0];
        else if (cand.size() <= 5) pick = cand.back();
        else pick = cand[rnd() % cand.size()];
        m_done[n] = m_done[pick] = 1;
        ++total;
    }
    return total;
}

// The count, or any number from `bound` up when it is at least that: the mixing passes only
// compare it with the smallest count so far.
int BoardModel::countUpTo(int bound) {
    if (!quickCountApplies()) return getEliminationsFull();
    pairCount = quickCount(board, bound);
    return pairCount;
}

int BoardModel::getEliminationsQuick(const std::vector<BoardTile*>& grid) {
    pairCount = quickCount(grid);
    return pairCount;
}

int BoardModel::getEliminationsFull(const std::vector<BoardTile*>& grid) {
    pairCount = fullCount(grid);
    return pairCount;
}

bool BoardModel::findHint(int* row1, int* column1, int* row2, int* column2) {
    // A count above 0 has just taken the blocked bits of this board; the quick count also
    // left the cell states and open lists of the quick count (quickCountLists) for it.
    if (getEliminations() < 1 || remaining < 1 || NR < 1 || NC < 1) return false;
    const bool quick = quickCountApplies();
    const bool lists = (quick && m_listsOfBoard) || quickCountLists(board);
    const bool grouped = !lists && groupByKind(board);
    // The partner search of a drawn cell gives the same answer at every draw: keep it.
    std::vector<int>& partner = m_cand;
    partner.assign(board.size(), -2);
    // The first partner in cell order: a tile right beside it (the only ones a shut-in tile
    // can join) or, for an open tile, the first open tile of its kind a path joins.
    auto firstPartner = [&](int n, int r, int c, const BoardTile* x) {
        int best = -1;
        auto beside = [&](int m) {
            if (best < 0 && m_state[m] != kNoTile && board[m]->kind == x->kind) best = m;
        };
        if (r > 0) beside(n - NC);
        if (c > 0) beside(n - 1);
        if (c + 1 < NC) beside(n + 1);
        if (r + 1 < NR) beside(n + NC);
        if (m_state[n] != kOpenTile) return best;
        for (int m = m_openHead[x->kind]; m >= 0 && (best < 0 || m < best); m = m_nextOpen[m])
            if (m != n && joined(m / NC, m % NC, r, c)) return m;
        return best;
    };
    const Remainder modRows(static_cast<unsigned>(NR)), modColumns(static_cast<unsigned>(NC));
    for (int draws = 0; draws < kMaxDraws; ++draws) {
        const int r = static_cast<int>(modRows(rnd()));
        const int c = static_cast<int>(modColumns(rnd()));
        BoardTile* x = at(r, c);
        if (!x || isBarricade(r, c)) continue;
        int& p = partner[r * NC + c];
        if (p == -2 && lists) {
            p = firstPartner(r * NC + c, r, c, x);
        } else if (p == -2) {
            p = -1;
            auto fits = [&](int m) {
                BoardTile* y = board[m];
                return y && y != x && y->kind == x->kind && cellTypes[m] != 2 && joined(m / NC, m % NC, r, c);
            };
            if (grouped) {
                for (int i = m_kindStart[x->kind]; i < m_kindStart[x->kind + 1] && p < 0; ++i)
                    if (fits(m_kindCells[i])) p = m_kindCells[i];
            } else {
                for (int m = 0; m < NR * NC && p < 0; ++m)
                    if (fits(m)) p = m;
            }
        }
        if (p < 0) continue;
        *row1 = r;
        *column1 = c;
        *row2 = p / NC;
        *column2 = p % NC;
        return true;
    }
    return false;
}

bool BoardModel::canShuffle() const {
    const BoardTile* ref = nullptr;
    int rr = 0, rc = 0;
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) {
            if (!at(r, c)) continue;
            if (!ref) {
                ref = at(r, c);
                rr = r;
                rc = c;
            } else if (std::abs(r - rr) > 1 || std::abs(c - rc) > 1) {
                return true;
            }
        }
    return false;
}

bool BoardModel::getPosAtValue(int kind, int* floor, int* row, int* column) const {
    std::vector<int> all, preferred;
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) {
            BoardTile* t = at(r, c);
            if (!t || t->kind != kind || (r == *row && c == *column)) continue;
            all.push_back(r * NC + c);
            if (!isBarricade(r, c)) preferred.push_back(r * NC + c);
        }
    const std::vector<int>& from = preferred.empty() ? all : preferred;
    if (from.empty()) return false;
    const int n = from[rnd() % from.size()];
    *floor = 0;
    *row = n / NC;
    *column = n % NC;
    return true;
}

// ---------------------------------------------------------------- pickers

template <class Pred>
BoardTile* BoardModel::pickTile(_Point3* p, const Pred& pred) const {
    const int cells = NR * NC;
    if (NR < 1 || NC < 1 || board.size() != static_cast<size_t>(cells)) return nullptr;
    // The candidates go to scratch room for every cell (no growth checks on the way).
    if (m_cand.size() < static_cast<size_t>(cells)) m_cand.resize(cells);
    int* const cand = m_cand.data();
    unsigned count = 0;
    BoardTile* const* const grid = board.data();
    for (int r = 0; r < NR; ++r) {
        BoardTile* const* const line = grid + r * NC;
        for (int c = NC - 1; c >= 0; --c) {
            BoardTile* t = line[c];
            if (t && pred(t, r, c)) cand[count++] = r * NC + c;
        }
    }
    if (count == 0) return nullptr;
    const int n = cand[rnd() % count];
    p->x = n % NC;
    p->y = n / NC;
    p->z = 0;
    return grid[n];
}

bool BoardModel::getRandomBlockPoint(_Point3* p) const {
    return pickTile(p, [](BoardTile*, int, int) { return true; }) != nullptr;
}

bool BoardModel::getRandomBlockPointValue(_Point3* p, int kind) const {
    return pickTile(p, [kind](BoardTile* t, int, int) { return t->kind == kind; }) != nullptr;
}

BoardTile* BoardModel::getRandomBlockValue(_Point3* p, int kind) const {
    const int pr = p->y, pc = p->x;
    return pickTile(p, [=](BoardTile* t, int r, int c) { return t->kind == kind && (r != pr || c != pc); });
}

BoardTile* BoardModel::getRandomBlockValueWOH(_Point3* p, int kind) const {
    const int pr = p->y, pc = p->x;
    BoardTile* t = pickTile(p, [=](BoardTile* x, int r, int) { return x->kind == kind && r != pr; });
    if (t) return t;
    return pickTile(p, [=](BoardTile* x, int r, int c) { return x->kind == kind && (r != pr || c != pc); });
}

BoardTile* BoardModel::getRandomBlockValueWOV(_Point3* p, int kind) const {
    const int pr = p->y, pc = p->x;
    BoardTile* t = pickTile(p, [=](BoardTile* x, int, int c) { return x->kind == kind && c != pc; });
    if (t) return t;
    return pickTile(p, [=](BoardTile* x, int r, int c) { return x->kind == kind && (r != pr || c != pc); });
}

bool BoardModel::getSameValueBlockPosPoint(int row, int column, _Point3* p) const {
    BoardTile* s = at(row, column);
    if (!s) return false;
    const int k = s->kind;
    return pickTile(p, [=](BoardTile* t, int r, int c) { return t->kind == k && (r != row || c != column); });
}

bool BoardModel::getRemovalbeBlockPosPoint(int row, int column, _Point3* p) const {
    BoardTile* s = at(row, column);
    if (!s) return false;
    const int k = s->kind;
    std::uint64_t reached[63];
    const bool bits = takeBlockedBits();
    if (bits) joinedCells(row, column, reached);
    auto linked = [&](BoardTile*, int r, int c) {
        if (r == row && c == column) return false;
        return bits ? ((reached[r] >> c) & 1) != 0 : joined(row, column, r, c);
    };
    if (pickTile(p, [&](BoardTile* t, int r, int c) { return t->kind == k && linked(t, r, c); })) return true;
    return pickTile(p, linked) != nullptr;
}

// Draws one of the cells set in the rows' bits, in the pickers' order (rows ascending, columns
// descending); false, with no draw, when none is set.
bool BoardModel::pickFromRows(const std::uint64_t* rows, _Point3* p) const {
    unsigned count = 0;
    for (int r = 0; r < NR; ++r) count += static_cast<unsigned>(bitCount(rows[r]));
    if (count == 0) return false;
    unsigned i = rnd() % count;
    for (int r = 0; r < NR; ++r) {
        const unsigned inRow = static_cast<unsigned>(bitCount(rows[r]));
        if (i >= inRow) {
            i -= inRow;
            continue;
        }
        std::uint64_t cs = rows[r];
        for (; i > 0; --i) cs &= ~(std::uint64_t{1} << (63 - __builtin_clzll(cs)));
        p->x = 63 - __builtin_clzll(cs);
        p->y = r;
        p->z = 0;
        return true;
    }
    return false;
}

// Inside a shuffle, right after a count and before any exchange: the kinds the count lists keep
// are those of the tiles of the live board.
bool BoardModel::listKindsExact() const {
    return m_keepBits && m_bitsCurrent && m_kindsCurrent && m_kindNotes == 0 && m_listsOfBoard &&
           m_listsTaken == m_bitsTaken && m_blocked.usable;
}

bool BoardModel::getRandomBlockPointWOChecked(_Point3* p, const std::vector<signed char>& marks) const {
    const size_t cells = static_cast<size_t>(NR) * NC;
    if (marks.size() < cells || !takeBlockedBits())
        return pickTile(p, [&](BoardTile*, int r, int c) { return marks[r * NC + c] == 1; }) != nullptr;
    // The tiles marked 1, row by row as bits.
    std::uint64_t picked[63];
    const signed char* const m = marks.data();
    for (int r = 0; r < NR; ++r) {
        const size_t o = static_cast<size_t>(r) * NC;
        std::uint64_t ones;
        if (o + ((NC + 15) & ~15) <= marks.size()) {
            ones = bytesEqual(m + o, static_cast<signed char>(1), NC);
        } else {
            ones = 0;
            for (int c = 0; c < NC; ++c) ones |= std::uint64_t{m[o + c] == 1} << c;
        }
        picked[r] = ones & m_blocked.tilesByRow[r];
    }
    return pickFromRows(picked, p);
}

bool BoardModel::getRemovalbeBlockPosPointWOChecked(int row, int column, _Point3* p,
                                                    const std::vector<signed char>& marks) const {
    BoardTile* s = at(row, column);
    if (!s) return false;
    const int k = s->kind;
    if (!takeBlockedBits()) {
        auto ok = [&](BoardTile*, int r, int c) {
            return (r != row || c != column) && marks[r * NC + c] == 1 && joined(row, column, r, c);
        };
        if (pickTile(p, [&](BoardTile* t, int r, int c) { return t->kind == k && ok(t, r, c); })) return true;
        return pickTile(p, ok) != nullptr;
    }
    // Only the tiles a path reaches can be picked: walk those, in the pickers' order (rows
    // ascending, columns descending), keeping the ones of the kind apart.
    std::uint64_t reached[63];
    joinedCells(row, column, reached);
    std::vector<int>& sameKind = m_cand;
    std::vector<int>& any = m_cand2;
    sameKind.clear();
    any.clear();
    for (int r = 0; r < NR; ++r)
        for (std::uint64_t cs = reached[r] & m_blocked.tilesByRow[r]; cs;
             cs &= ~(std::uint64_t{1} << (63 - __builtin_clzll(cs)))) {
            const int c = 63 - __builtin_clzll(cs);
            const int n = r * NC + c;
            if ((r == row && c == column) || marks[n] != 1) continue;
            any.push_back(n);
            if (board[n]->kind == k) sameKind.push_back(n);
        }
    const std::vector<int>& from = sameKind.empty() ? any : sameKind;
    if (from.empty()) return false;
    const int n = from[rnd() % from.size()];
    p->x = n % NC;
    p->y = n / NC;
    p->z = 0;
    return true;
}

bool BoardModel::getSameValueBlockPosPointWOChecked(int row, int column, _Point3* p,
                                                    const std::vector<signed char>& marks) const {
    BoardTile* s = at(row, column);
    if (!s) return false;
    const int k = s->kind;
    if (k >= 0 && k < 64 && marks.size() >= static_cast<size_t>(NR) * NC && listKindsExact()) {
        // The tiles of the kind from the count lists' kinds, without a look at each tile.
        std::uint64_t picked[63];
        const signed char* const kinds = m_listKinds.data();
        for (int r = 0; r < NR; ++r) {
            picked[r] = 0;
            for (std::uint64_t cs = bytesEqual(kinds + r * NC, static_cast<signed char>(k), NC) & m_blocked.tilesByRow[r];
                 cs; cs &= cs - 1) {
                const int c = __builtin_ctzll(cs);
                const int m = marks[r * NC + c];
                if ((r != row || c != column) && (m == 1 || m == 2)) picked[r] |= std::uint64_t{1} << c;
            }
        }
        return pickFromRows(picked, p);
    }
    return pickTile(p, [&](BoardTile* t, int r, int c) {
               const int m = marks[r * NC + c];
               return t->kind == k && (r != row || c != column) && (m == 1 || m == 2);
           }) != nullptr;
}

bool BoardModel::getRandomBlockPointRemovable(int row, int column, _Point3* p) const {
    if (!at(row, column)) return false;
    takeBlockedBits();
    std::vector<int>& cand = m_cand;
    cand.clear();
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c) {
            if (at(r, c) || isBarricade(r, c) || r < 1 || r > NR - 2 || c < 1 || c > NC - 2) continue;
            if (joined(row, column, r, c)) cand.push_back(r * NC + c);
        }
    if (cand.empty()) return false;
    const int n = cand[rnd() % cand.size()];
    p->x = n % NC;
    p->y = n / NC;
    p->z = 0;
    return true;
}

// ---------------------------------------------------------------- shuffles

bool BoardModel::swapBlock(std::vector<BoardTile*>& grid, int row1, int column1, int row2, int column2) {
    if (!chkBoardIn(0, row1, column1) || !chkBoardIn(0, row2, column2) || grid.size() != board.size()) return false;
    return swapCells(grid.data(), row1, column1, row2, column2);
}

// swapBlock on cells known to lie on a grid of the board's size.
inline bool BoardModel::swapCells(BoardTile** grid, int row1, int column1, int row2, int column2) {
    BoardTile*& a = grid[row1 * NC + column1];
    BoardTile*& b = grid[row2 * NC + column2];
    if (!a || !b) return false;
    std::swap(a, b);
    a->setPos(0, row1, column1);
    b->setPos(0, row2, column2);
    return true;
}

// Writes every tile's cell from the grid it sits in.
void BoardModel::placeAll(Grid& grid) {
    for (int r = 0, n = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c, ++n)
            if (grid[n]) grid[n]->setPos(0, r, c);
}

// One mixing pass over the tiles of the live board; with an arrangement every exchange is
// repeated there (both grids hold the same tiles at the cells the live board still holds).
void BoardModel::mixingPass(Grid* arrangement) {
    if (NR < 1 || NC < 1 || board.size() != static_cast<size_t>(NR) * NC) return;
    const Remainder modRows(static_cast<unsigned>(NR)), modColumns(static_cast<unsigned>(NC));
    BoardTile** const live = board.data();
    BoardTile** const other = arrangement && arrangement->size() == board.size() ? arrangement->data() : nullptr;
    for (int r = 0, n = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c, ++n) {
            if (!live[n]) continue;
            int xr = -1, xc = -1;
            for (int draws = 0; draws < kMaxDraws; ++draws) {
                const int dr = static_cast<int>(modRows(rnd()));
                const int dc = static_cast<int>(modColumns(rnd()));
                if (live[dr * NC + dc]) {
                    xr = dr;
                    xc = dc;
                    break;
                }
            }
            if (xr < 0) continue;
            m_kindsCurrent = false;
            swapCells(live, r, c, xr, xc);
            if (other) swapCells(other, r, c, xr, xc);
        }
}

// Mixing passes while the count lies below t (at most 21 such passes) or above t + 2 (at most
// 21); after the 21st pass above, the first board of the smallest count above comes back.
int BoardModel::mixingLoop(int t, Grid* arrangement, Grid& bestBoard, Grid* bestArr, int* best) {
    int below = 0, above = 0, c = 0;
    do {
        mixingPass(arrangement);
        c = countUpTo(std::max(*best, t + 3));
        if (c >= t + 3) {
            ++above;
            if (c < *best) {
                *best = c;
                bestBoard = board;
                if (arrangement && bestArr) *bestArr = *arrangement;
            }
        }
        if (c < t) ++below;
    } while ((c < t && below < 21) || (c >= t + 3 && above <= 20));
    if (c >= t + 3) {
        board = bestBoard;
        m_kindsCurrent = false;
        placeAll(board);
        if (arrangement && bestArr) {
            *arrangement = *bestArr;
            placeAll(*arrangement);
        }
    }
    return c;
}

// Takes the random disjoint pairs of the selectable list off the live board.
int BoardModel::takeAway(int* simRemain) {
    checkBlockState();
    for (const _RemovePointPair& p : pairList) {
        setAt(p.y1, p.x1, nullptr);
        setAt(p.y2, p.x2, nullptr);
        *simRemain -= 2;
    }
    m_bitsCurrent = m_kindsCurrent = false;
    pairList.clear();
    return getEliminations();
}

// One upwards repair step; false ends the repair (a picker found nothing).
bool BoardModel::repairStep(Grid& arrangement, std::vector<signed char>& marks, int* unchecked, int* c) {
    _Point3 P{}, Q{}, S{};
    if (!getRandomBlockPointWOChecked(&P, marks)) return false;
    if (!getRemovalbeBlockPosPointWOChecked(P.y, P.x, &Q, marks)) {
        marks[P.y * NC + P.x] = 2;
        --*unchecked;
        return true;
    }
    if (at(Q.y, Q.x)->kind == at(P.y, P.x)->kind) {
        marks[P.y * NC + P.x] = 0;
        marks[Q.y * NC + Q.x] = 0;
        *unchecked -= 2;
        *c = getEliminations();
        return true;
    }
    if (!getSameValueBlockPosPointWOChecked(P.y, P.x, &S, marks)) return false;
    swapBlock(arrangement, Q.y, Q.x, S.y, S.x);
    std::swap(board[Q.y * NC + Q.x], board[S.y * NC + S.x]);
    noteKindsAt(Q.y * NC + Q.x, S.y * NC + S.x);
    marks[P.y * NC + P.x] = 0;
    marks[Q.y * NC + Q.x] = 0;
    *unchecked -= 2;
    *c = getEliminations();
    return true;
}

bool BoardModel::shuffleEntry() {
    if (board.empty()) return false;
    if (!isMatchBlockExist()) {
        setShuffleFree();
        return false;
    }
    if (isNoMatchBlockExist()) setShuffleFree();
    return true;
}

int BoardModel::markTiles(std::vector<signed char>& marks) const {
    marks.assign(board.size(), 0);
    int unchecked = 0;
    for (size_t n = 0; n < board.size(); ++n)
        if (board[n]) {
            marks[n] = 1;
            ++unchecked;
        }
    return unchecked;
}

// A level that takes nothing away and cannot repair would repeat for ever: after a run of such
// levels the attempt counts as stuck.
bool BoardModel::levelStuck(bool stuck, int before, int simRemain, int* idle, int* stuckTotal) const {
    *idle = simRemain == before ? *idle + 1 : 0;
    if (!stuck && *idle < kMaxIdleLevels) return false;
    ++*stuckTotal;
    return true;
}

void BoardModel::procShuffle_1(bool) {
    const KeepBlockedBits keep(*this);
    if (!shuffleEntry()) return;
    const int t = targetPairs < 1 ? 1 : targetPairs;
    const size_t cells = board.size();
    Grid arrangement(cells), bestBoard(cells), bestArr(cells), lastWithMove;
    int stuckTotal = 0;
    int c = 0;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        int best = 100000;
        c = mixingLoop(t, nullptr, bestBoard, nullptr, &best);
        arrangement = board;
        int simRemain = remaining;
        c = takeAway(&simRemain);
        bool attemptStuck = false;
        int idle = 0;
        std::vector<signed char> marks;
        do {
            const int before = simRemain;
            int unchecked = markTiles(marks);
            if (c < t) {
                const int g = simRemain >= 2 * t ? t : simRemain / 2;
                do {
                    if (!repairStep(arrangement, marks, &unchecked, &c)) break;
                } while (c < g);
            } else if (c >= t + 3) {
                bestBoard = board;
                bestArr = arrangement;
                int lbest = c;
                c = mixingLoop(t, &arrangement, bestBoard, &bestArr, &lbest);
            }
            const bool stuck = unchecked == 0 && c == 0 && simRemain > 0;
            c = takeAway(&simRemain);
            attemptStuck = levelStuck(stuck, before, simRemain, &idle, &stuckTotal);
        } while (simRemain >= 1 && !attemptStuck);
        board = arrangement;
        m_bitsCurrent = m_kindsCurrent = false;
        placeAll(board);
        c = getEliminations();
        if (c > 0) lastWithMove = board;
        if (!((attemptStuck && stuckTotal < 11) || c == 0)) break;
    }
    if (c == 0) {
        if (!lastWithMove.empty()) {
            board = lastWithMove;
            m_bitsCurrent = m_kindsCurrent = false;
            placeAll(board);
            getEliminations();
        } else {
            setShuffleFree();
        }
    }
    freeList.clear();
    pairList.clear();
    undoList.clear();
}

void BoardModel::procShuffle_2(bool) {
    const KeepBlockedBits keep(*this);
    if (!shuffleEntry()) return;
    const int t = targetPairs < 1 ? 1 : targetPairs;
    const size_t cells = board.size();
    Grid arrangement(cells);
    int stuckTotal = 0;
    int c = 0;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        mixingPass(nullptr);
        c = getEliminations();
        arrangement = board;
        int simRemain = remaining;
        for (int guard = 0; c >= t && guard < static_cast<int>(cells); ++guard) c = takeAway(&simRemain);
        bool attemptStuck = false;
        int idle = 0;
        std::vector<signed char> marks;
        do {
            const int before = simRemain;
            int unchecked = markTiles(marks);
            bool pickerEnded = false;
            const int g = simRemain >= 2 * t ? t : simRemain / 2;
            do {
                if (!repairStep(arrangement, marks, &unchecked, &c)) {
                    pickerEnded = true;
                    break;
                }
            } while (c < g);
            const bool stuck = unchecked == 0 && c == 0 && simRemain > 0;
            for (int guard = 0; c >= 1 && (c >= t || simRemain < 2 * t || pickerEnded) &&
                                guard < static_cast<int>(cells);
                 ++guard)
                c = takeAway(&simRemain);
            attemptStuck = levelStuck(stuck, before, simRemain, &idle, &stuckTotal);
        } while (simRemain >= 1 && !attemptStuck);
        board = arrangement;
        m_bitsCurrent = m_kindsCurrent = false;
        placeAll(board);
        c = getEliminations();
        if (!((attemptStuck && stuckTotal < 11) || c == 0)) break;
    }
    freeList.clear();
    pairList.clear();
    undoList.clear();
}

void BoardModel::setShuffleFree() {
    if (board.empty()) return;
    std::vector<BoardTile*> visited;
    std::vector<int> cand;
    m_bitsCurrent = m_kindsCurrent = false;
    takeBlockedBits();
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c) {
            BoardTile* x = at(r, c);
            visited.push_back(x);
            if (!x) continue;
            cand.clear();
            bool fine = false;
            for (int r2 = 0; r2 < NR && !fine; ++r2)
                for (int c2 = NC - 1; c2 >= 0; --c2) {
                    BoardTile* y = at(r2, c2);
                    if (!y || y == x || y->kind != x->kind) continue;
                    if (std::find(visited.begin(), visited.end(), y) != visited.end()) continue;
                    if (joined(r, c, r2, c2)) {
                        fine = true;
                        break;
                    }
                    cand.push_back(r2 * NC + c2);
                }
            if (fine || cand.empty()) continue;
            const int yn = cand[rnd() % cand.size()];
            _Point3 p{};
            if (!getRandomBlockPointRemovable(yn / NC, yn % NC, &p)) continue;
            setAt(p.y, p.x, x);
            x->setPos(0, p.y, p.x);
            setAt(r, c, nullptr);
            visited.push_back(at(yn / NC, yn % NC));
            m_bitsCurrent = m_kindsCurrent = false;  // the board changed
            takeBlockedBits();
        }
    getEliminations();
}

// ---------------------------------------------------------------- deal

int BoardModel::planDeal(const StageData& record, std::deque<_Block3>& queue) {
    if (record.tileCount <= 0) return 0;
    const int rows = record.rowCount, cols = record.colCount;
    if (rows != NR || cols != NC || static_cast<int>(record.cells->size()) != rows * cols) return 0;
    std::fill(cellTypes.begin(), cellTypes.end(), static_cast<signed char>(-1));
    std::vector<int> values(static_cast<size_t>(rows) * cols, 0);
    int table[kKinds];
    for (int i = 0; i < kKinds; ++i) table[i] = i;
    for (int i = 0; i < kKinds; ++i) {
        const unsigned a = rnd() % kKinds;
        const unsigned b = rnd() % kKinds;
        std::swap(table[a], table[b]);
    }
    const int P = record.tileCount / 2;
    const int K = record.kindCount < 1 ? 1 : (record.kindCount > kKinds ? kKinds : record.kindCount);
    const int q = P / K, rmd = P % K;
    pairsPerKind = q + (rmd > 0 ? 1 : 0);
    const int U = K;
    int stock[kKinds] = {0};
    for (int s = 0; s < U; ++s) stock[s] = 2 * q + (s < rmd ? 2 : 0);
    int handed = 0;
    const int total = 2 * q * U + 2 * rmd;
    for (int n = 0; n < rows * cols; ++n) {
        const int v = (*record.cells)[n];
        if (v == 0) cellTypes[n] = 0;
        else if (v == 2) cellTypes[n] = 2;
        else if (v == 1) {
            cellTypes[n] = 1;
            if (handed >= total) continue;  // cannot happen with an even count; keeps the draw finite
            unsigned s;
            do s = rnd() % static_cast<unsigned>(U);
            while (stock[s] < 1);
            values[n] = table[s] + 1;
            --stock[s];
            ++handed;
        }
    }
    queue.clear();
    int queued = 0;
    for (int n = 0; n < rows * cols; ++n)
        if (values[n] != 0) {
            queue.push_back({n % cols, n / cols, 0, values[n]});
            ++queued;
        }
    return queued;
}
