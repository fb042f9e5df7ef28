// Misses and misuse seen at the Java boundary, reported to the engine's diagnostics record.
#pragma once

#include <string>

namespace javabridge {

void diagnostic(const std::string& message);

}  // namespace javabridge
