#pragma once
// The string table's texts as the screens show them: each "|" a line break. Popup texts are
// bounded as well. None is ever used as a format.

#include <cstddef>
#include <string>
#include <utility>

#include "core/AppManager.h"
#include "foundation/tnutils.h"

namespace scenetext {

constexpr std::size_t kPopTextLimit = 1023;

// The text of a string key ("" without the manager).
inline std::string keyText(const char* key) {
    AppManager* app = AppManager::peekAppManager();
    return app ? app->getstringDataStr(key) : std::string();
}

// Each "|" a line break.
inline std::string lines(std::string text) {
    tnutils::ReplaceString(text, "|", "\n");
    return text;
}

inline std::string keyLines(const char* key) { return lines(keyText(key)); }

// A popup's text: at most kPopTextLimit characters, each "|" a line break.
inline std::string popText(std::string text) {
    if (text.size() > kPopTextLimit) text.resize(kPopTextLimit);
    return lines(std::move(text));
}

}  // namespace scenetext
