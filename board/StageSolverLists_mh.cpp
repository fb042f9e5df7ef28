// The list and node helpers of the Mahjong engine.
#include <algorithm>

#include "board/BlockData_mh.h"
#include "board/StageSolver_mh.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"

namespace {

template <class T>
void unlink(std::vector<T*>& list, T* t) {
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
}

bool samePair(const _RemovePointPair_mh& p, int f1, int r1, int c1, int f2, int r2, int c2) {
    const bool direct = p.floor1 == f1 && p.row1 == r1 && p.column1 == c1 && p.floor2 == f2 && p.row2 == r2 &&
                        p.column2 == c2;
    const bool swapped = p.floor1 == f2 && p.row1 == r2 && p.column1 == c2 && p.floor2 == f1 && p.row2 == r1 &&
                         p.column2 == c1;
    return direct || swapped;
}

void removeFirstPair(std::vector<_RemovePointPair_mh>& list, int f1, int r1, int c1, int f2, int r2, int c2) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (samePair(*it, f1, r1, c1, f2, r2, c2)) {
            list.erase(it);
            return;
        }
}

}  // namespace

void StageSolver_mh::removeAllBlock() {
    for (BlockData_mh* t : tileList) t->destroy();
    tileList.clear();
}

void StageSolver_mh::removeAllRemoveBlock() {
    for (BlockData_mh* t : removingList) t->destroy();
    removingList.clear();
}

void StageSolver_mh::addSelList(int f, int r, int c, int kind) { freeList.push_back({c, r, f, kind, false}); }

void StageSolver_mh::removeSelList(int f, int r, int c) {
    for (auto it = freeList.begin(); it != freeList.end(); ++it)
        if (it->floor == f && it->row == r && it->column == c) {
            freeList.erase(it);
            return;
        }
}

void StageSolver_mh::removeSelList(_Block3Chk_mh* e) {
    if (e) removeSelList(e->floor, e->row, e->column);
}

_Block3Chk_mh* StageSolver_mh::getRandomSelPoint() {
    if (freeList.empty()) return nullptr;
    return &freeList[tnutils::rand() % static_cast<unsigned>(freeList.size())];
}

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
    for (auto it = sideList.begin(); it != sideList.end(); ++it)
        if (it->floor == f && it->row == r && it->column == c) {
            sideList.erase(it);
            return;
        }
}

void StageSolver_mh::removeSideList(_Point3_mh* p) {
    if (p) removeSideList(p->floor, p->row, p->column);
}

_RemovePointPair_mh* StageSolver_mh::addRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2, int kind) {
    pairList.push_back({c1, r1, f1, c2, r2, f2, kind});
    return &pairList.back();
}

_RemovePointPair_mh* StageSolver_mh::addRemovePairList(_Block3_mh* a, _Block3_mh* b) {
    if (!a || !b || a->value != b->value) return nullptr;
    return addRemovePairList(a->floor, a->row, a->column, b->floor, b->row, b->column, a->value - 1);
}

void StageSolver_mh::removeRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2) {
    removeFirstPair(pairList, f1, r1, c1, f2, r2, c2);
}

void StageSolver_mh::removeRemovePairList(_RemovePointPair_mh* p) {
    if (p) removeRemovePairList(p->floor1, p->row1, p->column1, p->floor2, p->row2, p->column2);
}

bool StageSolver_mh::isContainremovePairPoint(int f, int r, int c) const {
    for (const _RemovePointPair_mh& p : pairList)
        if ((p.floor1 == f && p.row1 == r && p.column1 == c) || (p.floor2 == f && p.row2 == r && p.column2 == c))
            return true;
    return false;
}

bool StageSolver_mh::isContainremovePairPoint(_Point3_mh* p) const {
    return p && isContainremovePairPoint(p->floor, p->row, p->column);
}

_RemovePointPair_mh* StageSolver_mh::addOrderedRemovePairList(int f1, int r1, int c1, int f2, int r2, int c2,
                                                               int kind) {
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

void StageSolver_mh::removeBlockFromMapOnly(BlockData_mh* t) {
    if (!t) return;
    if (tileAt(t->floor, t->row, t->column) == t) board[t->floor][t->row][t->column] = nullptr;
    unlink(tileList, t);
}

void StageSolver_mh::removeBlock(BlockData_mh* t) {
    if (!t) return;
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

void StageSolver_mh::removeUndoBlockListOnly(BlockData_mh* t) { unlink(undoingList, t); }
void StageSolver_mh::removeShuffleBlockListOnly(BlockData_mh* t) { unlink(shuffleList, t); }

void StageSolver_mh::addShuffleBlock(BlockData_mh* t) {
    if (!t) return;
    t->setState(BlockData_mh::kNormal);
    shuffleList.push_back(t);
}

void StageSolver_mh::setScaleOrigin(engine::Node* n) {
    if (!n) return;
    n->stopAllActions();
    n->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    n->setScale(1.0f);
}

void StageSolver_mh::hideAndStopObject(engine::Node* n) {
    if (!n) return;
    n->stopAllActions();
    n->setVisible(false);
}

void StageSolver_mh::hideObject(engine::Node* n) {
    if (n) n->setVisible(false);
}

void StageSolver_mh::showObject(engine::Node* n) {
    if (n) n->setVisible(true);
}

bool StageSolver_mh::isSamePoint(_Point3_mh* a, _Point3_mh* b) {
    return a->column == b->column && a->row == b->row && a->floor == b->floor;
}
