// The merged string table of the device language: the game's strings first, then the shared ones.
#include <string>

#include "core/AppManager.h"
#include "core/LanguageChoice.h"
#include "core/VarList_mh.h"
#include "engine/FileService.h"

std::string AppManager::stringFileSuffix(const std::string& language) {
    return corelang::choose(language).stringSuffix;
}

// Needs m_stringTable to exist already. emplace leaves a present key alone, so the order of the
// calls decides which file's text is used.
void AppManager::loadStringFile(const std::string& file) {
    engine::ValueMap entries = engine::FileService::getInstance()->readPropertyListMap(file);
    for (auto& entry : entries) m_stringTable->emplace(entry.first, entry.second);  // first one wins
}

// Builds the table once: a later call returns at once, so a language change after that does not
// reload the strings. If both files hold a key, the gm_string_ text stays because that file is
// read first.
bool AppManager::stringLoad() {
    if (m_stringTable) return true;
    m_stringTable = new engine::ValueMap();
    m_stringTable->max_load_factor(1.0f);
    loadStringFile("raw/gm_string_" + stringFileSuffix(VarList_mh::getInstance()->getSVR_VAR_Language()) + ".xml");
    loadStringFile("raw/string_" + stringFileSuffix(VarList_mh::getInstance()->getSVR_VAR_Language()) + ".xml");
    return true;
}

bool AppManager::stringUnLoad() { return true; }

// Returns a copy the caller owns; a missing table, null key or unknown key gives an empty string.
std::string AppManager::getstringDataStr(const char* key) {
    if (!m_stringTable || key == nullptr) return "";
    auto it = m_stringTable->find(key);
    if (it == m_stringTable->end()) return "";
    return it->second.asString();
}

const char* AppManager::getstringData(const char* key) {
    if (!m_stringTable || key == nullptr) return "";
    auto it = m_stringTable->find(key);
    if (it == m_stringTable->end()) return "";
    // The text is kept beside the table, so the pointer lives as long as the manager.
    auto text = m_stringTexts.emplace(it->first, it->second.asString()).first;
    // A repeated lookup finds the text already kept and returns the same pointer, which the caller
    // must not free.
    return text->second.c_str();
}

// Reads and parses the file again on each call and leaves the merged table untouched, so it is
// costly inside a loop.
std::string AppManager::getstringData(const char* file, const char* key) {
    if (file == nullptr || key == nullptr) return "";
    engine::ValueMap entries = engine::FileService::getInstance()->readPropertyListMap(file);
    auto it = entries.find(key);
    if (it == entries.end()) return "";
    return it->second.asString();
}
