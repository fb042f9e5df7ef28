// The host's look at the data folder's save files before the game loads them: the game
// replaces a progress file it cannot read with fresh progress without a word, so the host
// names those files.
#pragma once

#include <string>
#include <vector>

namespace host {

// Save files in the file service's writable directory that exist but that the game's models
// will not take (empty, damaged or refused), by file name. Run before the game's launch.
std::vector<std::string> unreadableSaveFiles();

}  // namespace host
