// The device language decides both the asset folder of the launch and the string tables,
// by one order of tests on the language code (letter case ignored).
#pragma once

#include <string>

namespace corelang {

struct Choice {
    const char* folder;        // asset folder, e.g. "gfx/game/pt"
    const char* stringSuffix;  // string table suffix, e.g. "pt" for "raw/string_pt.xml"
};

const Choice& choose(const std::string& language);

}  // namespace corelang
