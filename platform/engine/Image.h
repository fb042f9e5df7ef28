// Image decoding: PNG (libpng) and WebP (libwebp), chosen by content, never by file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace engine {

enum class ImageFormat { UNKNOWN, PNG, WEBP };

// Header facts read without decoding; ok is false for anything not PNG or WebP or truncated.
struct ImageInfo {
    bool ok = false;
    ImageFormat format = ImageFormat::UNKNOWN;
    int width = 0;
    int height = 0;
};

// The decoded content of an image file, as a plain value (safe to build off the engine thread).
struct DecodedImage {
    ImageFormat format = ImageFormat::UNKNOWN;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA8, straight alpha, rows top to bottom
};

class Image : public Ref {
public:
    Image() = default;

    // Reads through the file service (search paths or an absolute path).
    bool initWithFile(const std::string& path);
    // Header checked, then the pixels decoded; false for anything that does not decode.
    bool initWithData(const uint8_t* data, size_t size);
    bool initWithData(const std::vector<uint8_t>& bytes) { return initWithData(bytes.data(), bytes.size()); }

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    ImageFormat getFormat() const { return _format; }
    bool hasPixels() const { return !_pixels.empty(); }
    // RGBA8, straight alpha, rows top to bottom.
    const std::vector<uint8_t>& getPixels() const { return _pixels; }
    std::vector<uint8_t> takePixels() { return std::move(_pixels); }
    const std::string& getFilePath() const { return _path; }

    static ImageInfo readInfo(const uint8_t* data, size_t size);
    // Header check and decode without any engine state; false for anything that does not decode.
    static bool decode(const uint8_t* data, size_t size, DecodedImage& out);

    // Recorded only: the packed textures are not decrypted here.
    static void setPackedPremultipliedAlpha(bool on);
    static bool isPackedPremultipliedAlpha();

    // Larger sides, or more pixels than a 4096 x 4096 image, are refused before any pixel
    // memory is taken: a few bytes of header could otherwise ask for a gigabyte.
    static constexpr int kMaxSide = 16384;
    static constexpr long long kMaxPixels = 4096LL * 4096LL;

private:
    int _width = 0;
    int _height = 0;
    ImageFormat _format = ImageFormat::UNKNOWN;
    std::vector<uint8_t> _pixels;
    std::string _path;
};

}  // namespace engine
