// Where the reward server lives: configuration of the application, not code. The paths on
// it are fixed; the base (scheme, host, optional port, no trailing "/") is set from the
// application's settings file before launch.
#pragma once

#include <string>

struct GameDataConfig {
    std::string rewardServer = "http://127.0.0.1:8082";

    // Overrides from a JSON object: "rewardServer" (text). Members of another kind are
    // ignored; false (nothing changed) when the text is not a JSON object.
    bool applyJson(const std::string& text);
};

GameDataConfig& gameDataConfig();
