// The flag picture of a country text (the device's country or the peer's), for the lobby and
// both play scenes.
#pragma once

#include <string>

namespace engine {
class Sprite;
}

namespace countryflag {

// The country part of the file name: the text lower-cased when it is 1 to 8 ASCII letters,
// "none" otherwise (a text from the peer never steers the path).
std::string countryKey(const std::string& country);

// "country/<key>.webp"; "country/none.webp" when that file is not in the asset tree
// (the "com" country of the computer opponent has no picture of its own).
std::string flagPath(const std::string& country);

// A sprite of the flag file (flags are files, not sheet frames); the none flag, or an empty
// sprite, when the file cannot be read.
engine::Sprite* createFlagSprite(const std::string& country);

}  // namespace countryflag
