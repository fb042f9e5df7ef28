// Images decided by content (PNG or WebP), downloaded icons among them: the header's size is
// checked before any pixel memory is taken.
#include "engine/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::DecodedImage out;
    if (engine::Image::decode(data, size, out)) {
        const long long pixels = static_cast<long long>(out.width) * out.height;
        if (pixels > engine::Image::kMaxPixels || out.pixels.size() != static_cast<size_t>(pixels) * 4)
            __builtin_trap();
    }
    return 0;
}
