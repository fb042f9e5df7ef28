/*
 * Stops, resets, hides or shows a node, with the null check inside each helper so callers can pass
 * nodes that may not exist.
 */
#include "board/SolverNodes.h"

#include "engine/engine.h"

void SolverNodeHelpers::removeObject(engine::Node* n) {
    if (!n) return;
    n->stopAllActions();
    n->removeFromParentAndCleanup(true);
}

void SolverNodeHelpers::setScaleOrigin(engine::Node* n) {
    if (!n) return;
    // Actions stop first, since a scale action still running would overwrite the reset on its next
    // step.
    n->stopAllActions();
    n->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    n->setScale(1.0f);
}

void SolverNodeHelpers::hideAndStopObject(engine::Node* n) {
    if (!n) return;
    n->stopAllActions();
    n->setVisible(false);
}

void SolverNodeHelpers::hideObject(engine::Node* n) {
    if (n) n->setVisible(false);
}

void SolverNodeHelpers::showObject(engine::Node* n) {
    if (n) n->setVisible(true);
}

