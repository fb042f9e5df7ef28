// Skeleton files and atlases as the manager reads them: a skeleton JSON against the game's
// atlas, or an atlas text of its own.
#include <vector>

#include "engine/FileService.h"
#include "engine/Skeleton.h"
#include "FuzzSupport.h"

using namespace engine::skel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzsupport::world();
    engine::FileService* fs = engine::FileService::getInstance();
    // The low bit of the first byte decides which half comes from the input: 1 pairs an input
    // atlas with the game's skeleton, 0 pairs an input skeleton with the game's atlas.
    const bool asAtlas = data[0] & 1;
    const std::string path = fs->writablePath() + (asAtlas ? "fuzz.atlas" : "fuzz.json");
    fs->writeBytes(path, std::vector<uint8_t>(data + 1, data + size));
    Atlas* atlas = Atlas::createFromFile(asAtlas ? path : std::string("spine/ui.atlas"));
    if (atlas == nullptr) return 0;
    AttachmentLoader* loader = AttachmentLoader::create(atlas);
    SkeletonJson* reader = SkeletonJson::create(loader);
    SkeletonData* skeleton = reader->readFile(asAtlas ? std::string("spine/ui.json") : path);
    SkeletonJson::dispose(reader);
    if (skeleton != nullptr) {
        SkeletonNode* node = SkeletonNode::createWithData(skeleton, true);
        if (node) node->update(0.1f);
        fuzzsupport::world().step(1);
    }
    // The loader and the atlas are kept through the node's update and the frame after it, because
    // the skeleton was read through them; the reader serves only the read, so it goes first.
    AttachmentLoader::dispose(loader);
    Atlas::dispose(atlas);
    fuzzsupport::world().step(1);
    return 0;
}
