// The key-value settings store read from whatever file lies in the writable folder, its
// values read in every type, then written back and read again.
#include <vector>

#include "engine/FileService.h"
#include "engine/KeyValueStore.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::world();
    engine::FileService* fs = engine::FileService::getInstance();
    fs->writeBytes(fs->writablePath() + "settings.kvs", std::vector<uint8_t>(data, data + size));
    engine::KeyValueStore::resetForTests();
    engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
    for (const char* key : {"A", "POLICY_VER", "AGREE_SAVETIME", "GDPR_STATE", "SOUND"}) {
        store->getString(key, "");
        store->getInt(key, 0);
        store->getBool(key, false);
        store->getFloat(key, 0.f);
        store->getDouble(key, 0.0);
    }
    store->setInt("A", 1);
    store->flush();
    engine::KeyValueStore::resetForTests();
    if (engine::KeyValueStore::getInstance()->getInt("A", 0) != 1) __builtin_trap();
    return 0;
}
