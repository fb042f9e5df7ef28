/*
 * Decodes PNG and WebP data to RGBA pixels in two stages. readInfo() recognises the format and
 * size from a few header bytes; decode() checks them against the size limits and only then lets
 * libpng or libwebp produce pixels. The library must report the same size as the header reader, so
 * the limits hold for what is really decoded. The Image methods wrap this and store the result in
 * the object.
 */
#include "engine/Image.h"

#include <png.h>
#include <webp/decode.h>

#include <atomic>
#include <cstring>

#include "engine/FileService.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Atomic, so it can be set and read on different threads without a lock; decode() does not consult
// it.
std::atomic<bool> g_packedPremultiplied{false};

// The casts come before the shifts so that a byte of 0x80 or more is not shifted into the sign bit
// of an int.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint32_t le24(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

ImageInfo pngInfo(const uint8_t* d, size_t n) {
    ImageInfo info;
    // Signature, then the IHDR chunk: length 13, type, width, height, five one-byte fields, CRC.
    if (n < 8 + 8 + 13 + 4 || std::memcmp(d, kPngSignature, 8) != 0) return info;
    if (be32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0) return info;
    uint32_t w = be32(d + 16), h = be32(d + 20);
    if (w == 0 || h == 0) return info;
    info.format = ImageFormat::PNG;
    // Clamped so that the cast cannot turn negative; decode() then refuses the size as above
    // kMaxSide.
    info.width = static_cast<int>(w > 0x7fffffff ? 0x7fffffff : w);
    info.height = static_cast<int>(h > 0x7fffffff ? 0x7fffffff : h);
    info.ok = true;
    return info;
}

ImageInfo webpInfo(const uint8_t* d, size_t n) {
    ImageInfo info;
    if (n < 20 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WEBP", 4) != 0) return info;
    uint32_t riffSize = le32(d + 4);
    // 12 bytes are the least: "WEBP" plus one chunk header. The size field does not count the 8
    // bytes up to its own end, and extra bytes after the container are accepted.
    if (riffSize < 12 || size_t(riffSize) + 8 > n) return info;  // truncated container
    const uint8_t* chunk = d + 12;
    const uint8_t* data = chunk + 8;
    size_t avail = n - 20;
    uint32_t w = 0, h = 0;
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        // Frame tag (3 bytes), start code 9D 01 2A, then 14-bit width and height.
        if (avail < 10 || data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) return info;
        // The top two bits of each field hold a scaling hint, not size.
        w = le16(data + 6) & 0x3FFF;
        h = le16(data + 8) & 0x3FFF;
    } else if (std::memcmp(chunk, "VP8L", 4) == 0) {
        // Signature byte, then width - 1 and height - 1 in 14 bits each.
        if (avail < 5 || data[0] != 0x2F) return info;
        // A 100 x 50 image stores 99 in the low 14 bits and 49 in the next 14.
        uint32_t bits = le32(data + 1);
        w = (bits & 0x3FFF) + 1;
        h = ((bits >> 14) & 0x3FFF) + 1;
    } else if (std::memcmp(chunk, "VP8X", 4) == 0) {
        // Flags and reserved bytes, then the 24-bit canvas width - 1 and height - 1.
        if (avail < 10) return info;
        w = le24(data + 4) + 1;
        h = le24(data + 7) + 1;
    } else {
        return info;
    }
    if (w == 0 || h == 0) return info;
    info.format = ImageFormat::WEBP;
    info.width = static_cast<int>(w);
    info.height = static_cast<int>(h);
    info.ok = true;
    return info;
}

bool decodePng(const uint8_t* d, size_t n, int w, int h, std::vector<uint8_t>& out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, d, n)) return false;
    if (int(img.width) != w || int(img.height) != h) {
        png_image_free(&img);
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which depends on it. The zero row stride passed below means rows
    // packed without gaps.
    img.format = PNG_FORMAT_RGBA;
    out.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) {
        png_image_free(&img);
        out.clear();
        return false;
    }
    return true;
}

bool decodeWebp(const uint8_t* d, size_t n, int w, int h, std::vector<uint8_t>& out) {
    int dw = 0, dh = 0;
    if (!WebPGetInfo(d, n, &dw, &dh) || dw != w || dh != h) return false;
    uint8_t* px = WebPDecodeRGBA(d, n, &dw, &dh);
    if (!px) return false;
    // libwebp allocated px, so it is copied out and then freed with WebPFree(). The size_t casts
    // keep the product out of int arithmetic.
    out.assign(px, px + size_t(dw) * size_t(dh) * 4);
    WebPFree(px);
    return true;
}

}  // namespace

ImageInfo Image::readInfo(const uint8_t* data, size_t size) {
    if (!data || size == 0) return {};
    ImageInfo info = pngInfo(data, size);
    if (!info.ok) info = webpInfo(data, size);
    return info;
}

bool Image::initWithFile(const std::string& path) {
    std::string full = FileService::getInstance()->fullPath(path);
    if (full.empty()) return false;
    std::vector<uint8_t> bytes = FileService::getInstance()->readBytes(full);
    if (!initWithData(bytes)) return false;
    _path = full;
    return true;
}

bool Image::decode(const uint8_t* data, size_t size, DecodedImage& out) {
    // Cleared first, so that a failed decode leaves no old pixels in out.
    out = DecodedImage();
    ImageInfo info = readInfo(data, size);
    if (!info.ok || info.width <= 0 || info.height <= 0) return false;
    // The product is taken in long long and may reach the limit: 16384 x 1024 is exactly
    // kMaxPixels and passes, 16384 x 1025 does not.
    if (info.width > kMaxSide || info.height > kMaxSide ||
        static_cast<long long>(info.width) * info.height > kMaxPixels) {
        diag("image", "image of %d x %d pixels refused before decoding", info.width, info.height);
        return false;
    }
    std::vector<uint8_t> px;
    bool ok = info.format == ImageFormat::PNG ? decodePng(data, size, info.width, info.height, px)
                                              : decodeWebp(data, size, info.width, info.height, px);
    if (!ok) return false;
    out.format = info.format;
    out.width = info.width;
    out.height = info.height;
    out.pixels = std::move(px);
    return true;
}

bool Image::initWithData(const uint8_t* data, size_t size) {
    DecodedImage d;
    bool ok = decode(data, size, d);
    // Assigned on failure too, so a failed load empties an image that held pixels before.
    _width = d.width;
    _height = d.height;
    _format = d.format;
    _pixels = std::move(d.pixels);
    return ok;
}

void Image::setPackedPremultipliedAlpha(bool on) { g_packedPremultiplied = on; }
bool Image::isPackedPremultipliedAlpha() { return g_packedPremultiplied; }

}  // namespace engine
