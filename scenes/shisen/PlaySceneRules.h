#pragma once
// The back-key list of the Shisen-sho play scene as data: ordered (condition, action) rows,
// the first whose condition holds acts. Tests walk the same list.

#include <cstddef>

class PlayScene;

struct BackKeyRule {
    const char* name;
    bool (*when)(const PlayScene& scene);
    void (*act)(PlayScene& scene);
};

namespace ssrules {

const BackKeyRule* backKeyRules(size_t* count);
// The row that acts on a back key now; null when none does.
const BackKeyRule* firstBackKeyRule(const PlayScene& scene);

}  // namespace ssrules
