/*
 * Maps a device language code to a constant Choice of asset folder and string suffix. Korean,
 * Japanese and Chinese are tested first, then kOthers from top to bottom, and English takes what
 * is left. The references handed out point to static constants, so a caller may keep them.
 */
#include "core/LanguageChoice.h"

#include "foundation/tnutils.h"

namespace corelang {

namespace {

// The size test comes first so that a shorter text fails at once; "pt_BR" matches "pt", while "p"
// does not.
bool beginsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && tnutils::iequals(text.substr(0, prefix.size()), prefix);
}

const Choice kKorean = {"gfx/game/kor", "k"};
const Choice kJapanese = {"gfx/game/ja", "j"};
const Choice kSimplified = {"gfx/game/zh_cn", "zh_cn"};
const Choice kTraditional = {"gfx/game/zh_tw", "zh_tw"};
const Choice kEnglish = {"gfx/game/en", "e"};

// After Korean, Japanese and Chinese, in the order they are tested.
const struct {
    const char* prefix;
    const char* alias;
    Choice choice;
} kOthers[] = {
    {"es", nullptr, {"gfx/game/es", "es"}}, {"ru", nullptr, {"gfx/game/ru", "ru"}},
    {"pt", nullptr, {"gfx/game/pt", "pt"}}, {"de", nullptr, {"gfx/game/de", "de"}},
    {"fr", nullptr, {"gfx/game/fr", "fr"}}, {"it", nullptr, {"gfx/game/it", "it"}},
    {"th", nullptr, {"gfx/game/th", "th"}}, {"in", "id", {"gfx/game/in", "in"}},
    {"vi", nullptr, {"gfx/game/vi", "vi"}}, {"hi", nullptr, {"gfx/game/hi", "hi"}},
    {"tr", nullptr, {"gfx/game/tr", "tr"}},
};

}  // namespace

const Choice& choose(const std::string& language) {
    if (beginsWith(language, "ko")) return kKorean;
    if (beginsWith(language, "ja")) return kJapanese;
    // Chinese never reaches the English fallback: "zh-Hant-TW" matches "zh-hant" and is
    // traditional, a bare "zh" ends as simplified.
    if (beginsWith(language, "zh")) {
        if (beginsWith(language, "zh_CN")) return kSimplified;
        for (const char* prefix : {"zh_TW", "zh_HK", "zh-hant", "zh-hk"})
            if (beginsWith(language, prefix)) return kTraditional;
        return kSimplified;
    }
    for (const auto& other : kOthers)
        if (beginsWith(language, other.prefix) || (other.alias && beginsWith(language, other.alias)))
            return other.choice;
    return kEnglish;
}

}  // namespace corelang
