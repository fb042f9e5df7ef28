// Values the build (or the host's configuration) sets rather than the source: the byte key
// of the downloaded-image list, the scramble key of the save files, the SEED key of the
// ciphered save text, the four words of the packed-texture key and the maker's web addresses.
// The defaults come from core/settings.cmake.
#pragma once

#include <cstdint>
#include <string>

struct CoreConfig {
    unsigned char downListKey;
    std::string saveScrambleKey;  // three ASCII characters
    std::string seedKey;          // sixteen decimal digits
    uint32_t packedTextureKey[4];
    // Base URLs (no trailing "/") of the maker's social page, help centre and web site.
    std::string makerPageUrl;
    std::string helpCentreUrl;
    std::string webSiteUrl;
};

// The process-wide configuration (starts at the build defaults).
CoreConfig& coreConfig();
// Back to the build defaults.
void resetCoreConfig();
// Overrides from a JSON object {"downListKey": int 0-255, "saveScrambleKey": "abc",
// "seedKey": "<16 digits>", "packedTextureKey": [w0, w1, w2, w3], "makerPageUrl": "...",
// "helpCentreUrl": "...", "webSiteUrl": "..."}. Members that are absent keep their value; a text
// that is not an object, or a member of the wrong type or range, changes nothing and gives false.
bool applyCoreConfigJson(const std::string& text);

// The help-centre page for a device language code: "/hc/ko" when it starts with "ko" in any
// case, "/hc/en-us" otherwise, under the configured help centre.
std::string helpCentrePage(const std::string& language);
