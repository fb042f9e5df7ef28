// Shared by the fuzz targets: the input as text, and one headless world (engine, Java side,
// HTTP on the fake transport) made on first use and kept for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "testkit/World.h"

namespace fuzzsupport {

inline std::string text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Kept for the process: the fuzzer never returns from its loop, and the world's teardown
// is not what is being tested. Its folders live under $TMPDIR (scripts/fuzz.sh points that at
// a memory file system and removes it afterwards).
inline testkit::World& world() {
    static testkit::World* w = new testkit::World();
    return *w;
}

}  // namespace fuzzsupport
