// Timed input of a host run: one JSON object per line, {"t": seconds, <one event>}.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/Events.h"
#include "javabridge/JValue.h"

namespace host {

struct ScriptEvent {
    enum class Kind { Tap, Touch, Key, Back, Lifecycle, Resize, Native, Quit };
    double t = 0.0;
    Kind kind = Kind::Quit;
    int line = 0;
    // Tap / Touch (design coordinates)
    engine::TouchPhase phase = engine::TouchPhase::BEGAN;
    std::vector<std::pair<int, engine::Vec2>> touches;
    // Key
    int keyCode = 0;
    bool keyPressed = false;
    // Lifecycle: true = background
    bool background = false;
    // Resize
    int width = 0, height = 0;
    // Native export call
    std::string cls, method, sig;
    javabridge::Args args;
};

// Parses the whole file text; events come back sorted by time (file order on ties). False
// with "line N: reason" in `error` on the first bad line. Blank lines are skipped.
bool parseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

}  // namespace host
