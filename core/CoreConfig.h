// Values the build (or the host's configuration) sets rather than the source: the byte key
// of the downloaded-image list, the scramble key of the save files and the four words of the
// packed-texture key. The defaults come from core/settings.cmake.
#pragma once

#include <cstdint>
#include <string>

struct CoreConfig {
    unsigned char downListKey;
    std::string saveScrambleKey;  // three ASCII characters
    uint32_t packedTextureKey[4];
};

// The process-wide configuration (starts at the build defaults).
CoreConfig& coreConfig();
// Back to the build defaults.
void resetCoreConfig();
// Overrides from a JSON object {"downListKey": int 0-255, "saveScrambleKey": "abc",
// "packedTextureKey": [w0, w1, w2, w3]}. Members that are absent keep their value; a text
// that is not an object, or a member of the wrong type or range, changes nothing and gives false.
bool applyCoreConfigJson(const std::string& text);
