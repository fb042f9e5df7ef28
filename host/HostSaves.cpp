/*
 * Judges save files by putting them through the game's own models: the bytes are loaded,
 * unscrambled and handed to setData, whose refusal marks a file as bad. The user list is read
 * first, as it supplies the number in the Mahjong file's name. One path collects the names of
 * refused files and passes over absent ones; the other fills a SavedProgress and fails on both.
 */
#include "host/HostSaves.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "engine/FileService.h"
#include "foundation/tnutils.h"

namespace host {

namespace {

// The file as the game reads it: unscrambled, up to its first NUL. False when missing.
bool readSave(const std::string& name, bool& readable, std::string& text) {
    std::error_code ec;
    const std::string full = engine::FileService::getInstance()->writablePath() + name;
    if (!std::filesystem::is_regular_file(full, ec)) return false;
    // The return value tells only that the file exists. An empty file, or one that fails to load,
    // gives true with readable still false.
    readable = false;
    unsigned long length = 0;
    unsigned char* data = tnutils::loadFile(name.c_str(), "rb", &length);
    if (!data) return true;
    if (length > 0 && length < static_cast<unsigned long>(INT_MAX - 1)) {
        // The extra zero byte ends the text when the file holds no NUL; the limit above keeps the
        // cast to int in range.
        std::vector<char> buffer(length + 1, 0);
        std::memcpy(buffer.data(), data, length);
        AppManager::decBytes(buffer.data(), static_cast<int>(length));
        text.assign(buffer.data());
        readable = true;
    }
    delete[] data;
    return true;
}

template <class Model>
void check(const std::string& name, std::vector<std::string>& bad, Model* model = nullptr) {
    bool readable = false;
    std::string text;
    if (!readSave(name, readable, text)) return;
    std::unique_ptr<Model> own;
    if (!model) {
        own.reset(new Model());
        model = own.get();
    }
    if (!readable || !model->setData(text)) bad.push_back(name);
}

// The Mahjong file the user list names ("tnsave0.sav" when the list is not readable).
std::string mahjongFileName(bool* listBad = nullptr) {
    SaveInfoData_mh info;
    std::vector<std::string> bad;
    check<SaveInfoData_mh>("tnsi.sav", bad, &info);
    if (listBad) *listBad = !bad.empty();
    // A missing list leaves bad empty, so the number then comes from a freshly built model. A
    // value of 2 gives tnsave2.sav.
    const int user = bad.empty() ? static_cast<int>(info.getAppData(0, 1)) : 0;
    char name[64];
    std::snprintf(name, sizeof name, "tnsave%d.sav", user);
    return name;
}

template <class Model>
bool take(const std::string& name, Model& model, std::string& why) {
    bool readable = false;
    std::string text;
    if (!readSave(name, readable, text)) {
        why = name + " is missing";
        return false;
    }
    if (!readable || !model.setData(text)) {
        why = name + " cannot be read";
        return false;
    }
    return true;
}

}  // namespace

// Defined here because unique_ptr needs the complete model types to delete them, and the header
// only declares those.
SavedProgress::SavedProgress() = default;
SavedProgress::~SavedProgress() = default;

bool readSavedProgress(SavedProgress& out, std::string& why) {
    out.mahjong.reset(new SaveData_mh());
    out.shisen.reset(new SaveData());
    // The && stops at the first failure, so why names the Mahjong file when both are bad.
    return take(mahjongFileName(), *out.mahjong, why) && take("scsave.sav", *out.shisen, why);
}

std::vector<std::string> unreadableSaveFiles() {
    std::vector<std::string> bad;
    // The user list names whose Mahjong file is loaded.
    bool listBad = false;
    const std::string mahjong = mahjongFileName(&listBad);
    if (listBad) bad.push_back("tnsi.sav");
    check<SaveData_mh>(mahjong, bad);
    check<SaveData>("scsave.sav", bad);
    return bad;
}

}  // namespace host
