// Bitmap font descriptions (.fnt text).
#include <string>

#include "engine/Label.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::parseBitmapFont(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
