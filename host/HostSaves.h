// The host's look at the data folder's save files before the game loads them: the game
// replaces a progress file it cannot read with fresh progress without a word, so the host
// names those files.
#pragma once

#include <memory>
#include <string>
#include <vector>

class SaveData;
class SaveData_mh;

namespace host {

// Save files in the file service's writable directory that exist but that the game's models
// will not take (empty, damaged or refused), by file name. Run before the game's launch.
std::vector<std::string> unreadableSaveFiles();

// The progress of both games as the data folder's files hold it now: the Mahjong file the user
// list names and the Shisen-sho file, read as the game reads them. False, with the file named
// in `why`, when one is missing or not taken.
struct SavedProgress {
    SavedProgress();
    ~SavedProgress();
    std::unique_ptr<SaveData_mh> mahjong;
    std::unique_ptr<SaveData> shisen;
};
bool readSavedProgress(SavedProgress& out, std::string& why);

}  // namespace host
