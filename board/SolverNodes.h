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
};
