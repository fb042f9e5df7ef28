#pragma once
// Node helpers both board engines offer alike: each takes null as nothing to do.

namespace engine {
class Node;
}

struct SolverNodeHelpers {
    // Stops the node's actions and takes it off its parent.
    static void removeObject(engine::Node* node);
    // Stops the node's actions and puts it back to its centred anchor and full scale.
    static void setScaleOrigin(engine::Node* node);
    static void hideAndStopObject(engine::Node* node);
    static void hideObject(engine::Node* node);
    static void showObject(engine::Node* node);
    // A tile's look changed: the two hint effects come off its image, and the effect of a hint
    // tile (first or second) hides. Inline (a template over the node types, complete where it
    // is used): every look change of every tile passes here.
    template <class Image, class Effect>
    static void takeHintOff(Image* image, bool first, bool second, Effect* effect1, Effect* effect2) {
        if (image) {
            if (effect1 && effect1->getParent() == image) effect1->removeFromParentAndCleanup(false);
            if (effect2 && effect2->getParent() == image) effect2->removeFromParentAndCleanup(false);
        }
        if (first && effect1) effect1->setVisible(false);
        if (second && effect2) effect2->setVisible(false);
    }
};
