// The list helpers of the Mahjong engine; the node helpers both engines share live in SolverNodes.
#include <algorithm>

#include "board/BlockData_mh.h"
#include "board/SolverLists.h"
#include "board/StageSolver_mh.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"

namespace {

// Erases every entry equal to t and keeps the order of the rest. A pointer that is not listed
// changes nothing, so callers need not look first. The tile itself is not freed.
template <class T>
void unlink(std::vector<T*>& list, T* t) {
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
}

SolverSlot firstSlot(const _RemovePointPair_mh& p) { return {p.floor1, p.row1, p.column1}; }
SolverSlot secondSlot(const _RemovePointPair_mh& p) { return {p.floor2, p.row2, p.column2}; }

// Shared by pairList and undoList, so both compare a pair by its two slots under one rule; the
// kind takes no part.
void removeFirstPair(std::vector<_RemovePointPair_mh>& list, int f1, int r1, int c1, int f2, int r2, int c2) {
    eraseFirstWhere(list, [&](const _RemovePointPair_mh& p) {
        return pairJoins(firstSlot(p), secondSlot(p), {f1, r1, c1}, {f2, r2, c2});
    });
}

}  // namespace

void StageSolver_mh::removeAllBlock() { destroyAll(tileList); }

void StageSolver_mh::removeAllRemoveBlock() { destroyAll(removingList); }

// The entry is filled column first while the parameters run floor first. All are plain ints, so a
// swapped order would compile and mix up the slots.
void StageSolver_mh::addSelList(int f, int r, int c, int kind) { freeList.push_back({c, r, f, kind, false}); }

void StageSolver_mh::removeSelList(int f, int r, int c) {
    eraseFirstWhere(freeList, [&](const _Block3Chk_mh& e) { return e.floor == f && e.row == r && e.column == c; });
}

// The slot is handed on by value, so e may point into freeList itself; after the erase it must not
// be used.
void StageSolver_mh::removeSelList(_Block3Chk_mh* e) {
    if (e) removeSelList(e->floor, e->row, e->column);
}

_Block3Chk_mh* StageSolver_mh::getRandomSelPoint() {
    // Besides answering an empty list, this keeps the modulo below from dividing by zero.
    if (freeList.empty()) return nullptr;
    return &freeList[tnutils::rand() % static_cast<unsigned>(freeList.size())];
}

// Draws until an entry with another slot comes up. The scan beforehand proves that one exists, and
// its first find is the fallback. The last parameter is not used.
_Block3Chk_mh* StageSolver_mh::getRandomSelPoint(int f, int r, int c, int) {
    auto isOther = [f, r, c](const _Block3Chk_mh& e) { return !(e.floor == f && e.row == r && e.column == c); };
    _Block3Chk_mh* firstOther = nullptr;
    for (_Block3Chk_mh& e : freeList)
        if (!firstOther && isOther(e)) firstOther = &e;
    if (!firstOther) return nullptr;
    for (int i = 0; i < kMaxDraws; ++i) {
        _Block3Chk_mh* e = &freeList[tnutils::rand() % static_cast<unsigned>(freeList.size())];
        if (isOther(*e)) return e;
    }
    return firstOther;  // the cap only guards against a stuck generator
}

void StageSolver_mh::addSideList(int f, int r, int c) { sideList.push_back({c, r, f}); }

void StageSolver_mh::removeSideList(int f, int r, int c) {
    eraseFirstWhere(sideList, [&](const _Point3_mh& p) { return p.floor == f && p.row == r && p.column == c; });
}

void StageSolver_mh::removeSideList(_Point3_mh* p) {
    if (p) removeSideList(p->floor, p->row, p->column);
}

_RemovePointPair_mh* StageSolver_mh::addRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2, int kind) {
    pairList.push_back({c1, r1, f1, c2, r2, f2, kind});
    // Points into the vector, so it holds only until pairList next grows or shrinks.
    return &pairList.back();
}

_RemovePointPair_mh* StageSolver_mh::addRemovePairList(_Block3_mh* a, _Block3_mh* b) {
    // Tiles of different value make no pair: nothing is added and the caller gets null.
    if (!a || !b || a->value != b->value) return nullptr;
    // A block's value is its kind plus one, as makeBlocks also reads it, so value 5 is stored as
    // kind 4.
    return addRemovePairList(a->floor, a->row, a->column, b->floor, b->row, b->column, a->value - 1);
}

void StageSolver_mh::removeRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2) {
    removeFirstPair(pairList, f1, r1, c1, f2, r2, c2);
}

void StageSolver_mh::removeRemovePairList(_RemovePointPair_mh* p) {
    if (p) removeRemovePairList(p->floor1, p->row1, p->column1, p->floor2, p->row2, p->column2);
}

// A slot counts when it is either end of a pair, so the order in which the pair was stored does
// not matter.
bool StageSolver_mh::isContainremovePairPoint(int f, int r, int c) const {
    const SolverSlot slot{f, r, c};
    for (const _RemovePointPair_mh& p : pairList)
        if (firstSlot(p) == slot || secondSlot(p) == slot) return true;
    return false;
}

bool StageSolver_mh::isContainremovePairPoint(_Point3_mh* p) const {
    return p && isContainremovePairPoint(p->floor, p->row, p->column);
}

_RemovePointPair_mh* StageSolver_mh::addOrderedRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2,
                                                               int kind) {
    // Appended at the back because unDo takes its record from there: the latest pair returns
    // first.
    undoList.push_back({c1, r1, f1, c2, r2, f2, kind});
    return &undoList.back();
}

_RemovePointPair_mh* StageSolver_mh::addOrderedRemovePairList(_Block3_mh* a, _Block3_mh* b) {
    if (!a || !b || a->value != b->value) return nullptr;
    return addOrderedRemovePairList(a->floor, a->row, a->column, b->floor, b->row, b->column, a->value - 1);
}

void StageSolver_mh::removeOrderedRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2) {
    removeFirstPair(undoList, f1, r1, c1, f2, r2, c2);
}

void StageSolver_mh::removeOrderedRemovePairList(_RemovePointPair_mh* p) {
    if (p) removeOrderedRemovePairList(p->floor1, p->row1, p->column1, p->floor2, p->row2, p->column2);
}

// Takes the tile off the board without destroying it; the caller has to keep track of it from then
// on.
void StageSolver_mh::removeBlockFromMapOnly(BlockData_mh* t) {
    if (!t) return;
    // The slot is emptied only while it still holds this tile, so a tile placed there since is
    // left alone.
    if (tileAt(t->floor, t->row, t->column) == t) setBlockDatas(t->floor, t->row, t->column, nullptr);
    unlink(tileList, t);
}

void StageSolver_mh::removeBlock(BlockData_mh* t) {
    if (!t) return;
    // Unlinked before destroy, so that neither the slot nor tileList keeps a pointer to a
    // destroyed tile.
    removeBlockFromMapOnly(t);
    t->destroy();
}

void StageSolver_mh::removeRemoveBlock(BlockData_mh* t) {
    if (!t) return;
    unlink(removingList, t);
    t->destroy();
}

void StageSolver_mh::removeUndoBlock(BlockData_mh* t) {
    if (!t) return;
    unlink(undoingList, t);
    t->destroy();
}

void StageSolver_mh::removeShuffleBlock(BlockData_mh* t) {
    if (!t) return;
    unlink(shuffleList, t);
    t->destroy();
}

// Only ends the tracking of the flight; the tile stays alive and on the board.
void StageSolver_mh::removeUndoBlockListOnly(BlockData_mh* t) { unlink(undoingList, t); }
void StageSolver_mh::removeShuffleBlockListOnly(BlockData_mh* t) { unlink(shuffleList, t); }

void StageSolver_mh::addShuffleBlock(BlockData_mh* t) {
    if (!t) return;
    t->setState(BlockData_mh::kNormal);
    shuffleList.push_back(t);
}

// Reads both points without a check, so neither may be null.
bool StageSolver_mh::isSamePoint(_Point3_mh* a, _Point3_mh* b) {
    return a->column == b->column && a->row == b->row && a->floor == b->floor;
}
