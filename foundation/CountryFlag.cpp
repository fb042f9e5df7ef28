/*
 * Turns a country text into a checked file key, then a path, then a sprite, with a fallback at
 * each step so that a bad text or an absent picture still yields a flag.
 */
#include "foundation/CountryFlag.h"

#include "engine/FileService.h"
#include "engine/Sprite.h"

namespace countryflag {

namespace {
const char* const kNone = "country/none.webp";
}

std::string countryKey(const std::string& country) {
    if (country.empty() || country.size() > 8) return "none";
    std::string key;
    key.reserve(country.size());
    for (char c : country) {
        // Plain ASCII arithmetic keeps the result independent of the locale: "KR" becomes "kr".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z') return "none";
        key.push_back(c);
    }
    return key;
}

std::string flagPath(const std::string& country) {
    const std::string path = "country/" + countryKey(country) + ".webp";
    engine::FileService* files = engine::FileService::getInstance();
    // Without a file service the path goes back unchecked, and createFlagSprite handles a failed
    // load.
    if (files != nullptr && !files->exists(path)) return kNone;
    return path;
}

engine::Sprite* createFlagSprite(const std::string& country) {
    engine::Sprite* flag = engine::Sprite::createFromFile(flagPath(country));
    if (flag == nullptr) flag = engine::Sprite::createFromFile(kNone);
    if (flag == nullptr) flag = engine::Sprite::create();
    return flag;
}

}  // namespace countryflag
