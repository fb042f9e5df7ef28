// Shared set-up of the skeleton tests: the fixture files and a loader in the game's order
// (atlas, attachment loader, JSON reader, data).
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/Skeleton.h"

namespace skeltest {

inline std::string fixture(const std::string& name) {
    const char* root = std::getenv("GAME_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/platform/engine/fixtures/skel/" + name;
}

inline void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Loads like the game's skeleton cache does; the loader objects are disposed at once (the
// data does not depend on them here). Null when any step fails; *error gets the reader's text.
inline engine::skel::SkeletonData* load(const std::string& json, const std::string& atlas,
                                        std::string* error = nullptr, float scale = 1.f) {
    using namespace engine::skel;
    Atlas* a = Atlas::createFromFile(atlas);
    AttachmentLoader* l = AttachmentLoader::create(a);
    SkeletonJson* j = SkeletonJson::create(l);
    SkeletonData* d = nullptr;
    if (j) {
        j->scale = scale;
        d = j->readFile(json);
        if (error) *error = j->getError();
    }
    SkeletonJson::dispose(j);
    AttachmentLoader::dispose(l);
    Atlas::dispose(a);
    return d;
}

}  // namespace skeltest
