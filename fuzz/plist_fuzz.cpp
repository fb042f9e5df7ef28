// Property lists (the sound table, sprite sheets, string tables): parsed, written back and
// parsed again; and read as a sprite sheet from a file.
#include <vector>

#include "engine/FileService.h"
#include "engine/PropertyList.h"
#include "engine/SpriteFrame.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::world();
    const std::vector<uint8_t> bytes(data, data + size);
    engine::Value root;
    if (engine::parsePropertyList(bytes, root)) {
        const std::string written = engine::propertyListText(root);
        engine::Value again;
        // What was read is within the writer's depth, and reads back.
        if (written.empty() || !engine::parsePropertyList(written, again)) __builtin_trap();
    }
    engine::FileService* fs = engine::FileService::getInstance();
    const std::string path = fs->writablePath() + "fuzz.plist";
    fs->writeBytes(path, bytes);
    fs->readPropertyListMap(path);
    engine::SpriteFrameCache::getInstance()->addSheet(path);
    engine::SpriteFrameCache::getInstance()->removeSheet(path);
    fuzzsupport::world().step(1);
    return 0;
}
