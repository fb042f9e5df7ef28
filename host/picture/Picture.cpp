/*
 * Paints a tree of engine nodes in software into an RGBA canvas, and writes such a canvas as a
 * PNG. paint() clears the canvas and walks the tree, building each visible node's world transform,
 * and a draw method per node kind turns the node into rectangles. These end in quad() or the
 * quicker regionQuad(), which find the covered pixels and blend them. World y runs up while canvas
 * rows run down, so the row is turned over where pixels are written. Bitmap fonts and rendered
 * glyphs are loaded on first use and kept as long as the painter.
 */
#include "host/picture/Picture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/DrawingNode.h"
#include "engine/FileService.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

#ifndef HOST_PICTURE_DEFAULT_FONT
#define HOST_PICTURE_DEFAULT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace fs = std::filesystem;
using engine::AffineTransform;
using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace picture {

// Row 0 is the top. Points outside give transparent black, which differs from a painted pixel,
// whose alpha is 255.
Color4B Canvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color4B(0, 0, 0, 0);
    const uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// Takes one canvas pixel per design unit. floor() rather than a plain cast sends -0.5 to -1, which
// is outside, instead of to pixel 0. On a canvas 1280 high, y = 0.3 reads row 1279.
Color4B Canvas::atDesign(float x, float y) const {
    return at(static_cast<int>(std::floor(x)), height - 1 - static_cast<int>(std::floor(y)));
}

// The environment variable counts only when it names a regular file; otherwise the built-in path
// is tried. An empty result makes the painter do without system labels.
std::string findSystemFont() {
    std::error_code ec;
    if (const char* env = std::getenv("GAME_HOST_FONT"))
        if (*env && fs::is_regular_file(env, ec)) return env;
    if (fs::is_regular_file(HOST_PICTURE_DEFAULT_FONT, ec)) return HOST_PICTURE_DEFAULT_FONT;
    return "";
}

namespace {

// A quad takes its colours from a sampler: Color4B(float u, float v), u and v in [0, 1) across
// the quad, v from the bottom.

enum class Blend { Over, Add, Replace };

// Only ONE/ONE and a destination factor of ZERO are told apart; any other pair is painted as
// straight alpha over the canvas.
Blend blendOf(const engine::BlendFunc& f) {
    if (f.src == engine::blend::ONE && f.dst == engine::blend::ONE) return Blend::Add;
    if (f.dst == engine::blend::ZERO) return Blend::Replace;
    return Blend::Over;
}

// A region of straight-alpha RGBA pixels (rows from the top) as a sheet frame stores it:
// the rect's width and height are the upright image's, a rotated region lies turned a
// quarter clockwise in the pixels.
struct Region {
    const std::vector<uint8_t>* pixels = nullptr;  // null: opaque white
    int pw = 0, ph = 0;
    Rect rect;
    bool rotated = false;
    bool bottomUp = false;  // rows from the bottom (render textures)

    Color4B sample(float u, float v) const {
        if (!pixels || pw <= 0 || ph <= 0) return Color4B(255, 255, 255, 255);
        float tx, ty;
        // In a rotated region the upright height runs along the texture's x and the width along
        // its y. With the rect at (10, 20) and an upright size of 40 x 30, the region takes 30
        // columns and 40 rows, and u = v = 0.5 reads texel (10 + 15, 20 + 20) = (25, 40).
        if (rotated) {
            tx = rect.origin.x + v * rect.size.height;
            ty = rect.origin.y + u * rect.size.width;
        } else {
            tx = rect.origin.x + u * rect.size.width;
            ty = rect.origin.y + (1.f - v) * rect.size.height;
        }
        // Clamping keeps coordinates at the far edge inside the pixel buffer. NaN would pass
        // through the clamp and make the cast to int undefined, so non-finite values are caught
        // first.
        auto index = [](float f, int size) {
            if (!std::isfinite(f)) return 0;
            return static_cast<int>(std::clamp(std::floor(f), 0.f, float(size - 1)));
        };
        const int ix = index(tx, pw);
        int iy = index(ty, ph);
        if (bottomUp) iy = ph - 1 - iy;
        const uint8_t* p = pixels->data() + (size_t(iy) * size_t(pw) + size_t(ix)) * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    }
    // The part (u0, v0)-(u1, v1) of this region, v from the bottom.
    Region part(float u0, float v0, float u1, float v1) const {
        Region r = *this;
        const float w = rect.size.width, h = rect.size.height;
        // In the upright image: x from the left, y from the top.
        const float x0 = u0 * w, x1 = u1 * w, yTop = (1.f - v1) * h, yBottom = (1.f - v0) * h;
        // The size stays upright in both cases; only the origin differs. For a rotated 40 x 30
        // region at (10, 20), the upper left quarter has yTop = 0 and yBottom = 15, so its origin
        // is (10 + 30 - 15, 20) = (25, 20) and its size 20 x 15.
        if (!rotated) {
            r.rect = Rect(rect.origin.x + x0, rect.origin.y + yTop, x1 - x0, yBottom - yTop);
        } else {
            // Upright (x, y) lies at texture (origin.x + (h - y), origin.y + x).
            r.rect = Rect(rect.origin.x + (h - yBottom), rect.origin.y + x0, x1 - x0, yBottom - yTop);
        }
        return r;
    }
};

// The region borrows the texture's pixel vector and must not outlive it. A texture without pixels
// leaves the pointer null, so it paints as a plain block in the tint.
Region regionOf(engine::Texture* t, const Rect& rect, bool rotated) {
    Region r;
    if (t && t->hasPixels()) {
        r.pixels = &t->getPixels();
        r.pw = t->getPixelsWide();
        r.ph = t->getPixelsHigh();
    }
    r.rect = rect;
    r.rotated = rotated;
    return r;
}

// Decodes one UTF-8 character and moves i past it. The caller must make sure that i < s.size(); at
// least one byte is consumed, so loops over a line end. The bytes E2 82 AC give 2, then 0x82, then
// 0x20AC.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : '?';
    for (; extra > 0 && i < s.size(); --extra) {
        const unsigned char n = static_cast<unsigned char>(s[i]);
        // The byte that broke the sequence is not consumed, so it is read again as the start of
        // the next character.
        if ((n & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (n & 0x3F);
        ++i;
    }
    return cp;
}

// What the painter reads from a .fnt file beyond the label's metrics: the glyph boxes.
struct FntGlyph {
    // xoff counts from the pen and yoff down from the top of the line; x, y, w and h are the box
    // in the page image.
    int x = 0, y = 0, w = 0, h = 0, xoff = 0, yoff = 0, page = 0;
    float advance = 0.f;
};
struct FntFont {
    float lineHeight = 0.f;
    std::unordered_map<uint32_t, FntGlyph> glyphs;
    std::vector<std::unique_ptr<engine::Image>> pages;
    // An unknown character borrows the glyph of '?'. If the font lacks that too the result is
    // null, and the label code skips the character without moving the pen.
    const FntGlyph* glyph(uint32_t cp) const {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return &it->second;
        it = glyphs.find('?');
        return it != glyphs.end() ? &it->second : nullptr;
    }
};

// The space in front makes the key match a whole field name and not the tail of a longer one. A
// missing field reads as 0.
int fieldInt(const std::string& line, const char* key) {
    const std::string k = std::string(" ") + key + "=";
    size_t p = line.find(k);
    if (p == std::string::npos) return 0;
    return std::atoi(line.c_str() + p + k.size());
}

// A quoted value may contain spaces and runs to the closing quote, or to the end of the line if
// there is none. An unquoted one also stops at a carriage return, which getline leaves on lines
// with Windows endings.
std::string fieldText(const std::string& line, const char* key) {
    const std::string k = std::string(" ") + key + "=";
    size_t p = line.find(k);
    if (p == std::string::npos) return "";
    p += k.size();
    if (p < line.size() && line[p] == '"') {
        size_t e = line.find('"', p + 1);
        return line.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1);
    }
    size_t e = line.find_first_of(" \t\r", p);
    return line.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// Reads the text form of the format and returns null only when the file cannot be opened. A page
// that is missing or cannot be decoded leaves a null slot; its glyphs then take up room but draw
// nothing.
std::shared_ptr<FntFont> loadFnt(const std::string& fullPath) {
    std::ifstream in(fullPath);
    if (!in) return nullptr;
    auto font = std::make_shared<FntFont>();
    std::map<int, std::string> pageFiles;
    std::string line;
    while (std::getline(in, line)) {
        // The added space lets the tags be tested with a space on both sides, so " char " does not
        // match a line that starts with "chars".
        line = " " + line;
        if (line.rfind(" common ", 0) == 0) {
            font->lineHeight = static_cast<float>(fieldInt(line, "lineHeight"));
        } else if (line.rfind(" page ", 0) == 0) {
            pageFiles[fieldInt(line, "id")] = fieldText(line, "file");
        } else if (line.rfind(" char ", 0) == 0) {
            FntGlyph g;
            g.x = fieldInt(line, "x");
            g.y = fieldInt(line, "y");
            g.w = fieldInt(line, "width");
            g.h = fieldInt(line, "height");
            g.xoff = fieldInt(line, "xoffset");
            g.yoff = fieldInt(line, "yoffset");
            g.page = fieldInt(line, "page");
            g.advance = static_cast<float>(fieldInt(line, "xadvance"));
            font->glyphs[static_cast<uint32_t>(fieldInt(line, "id"))] = g;
        }
    }
    const fs::path dir = fs::path(fullPath).parent_path();
    int maxPage = pageFiles.empty() ? -1 : pageFiles.rbegin()->first;
    // Bounds the vector: ids come from the file, and a single large one would otherwise set its
    // size. Pages above 64 are passed over in the loop below.
    if (maxPage > 64) maxPage = 64;
    font->pages.resize(static_cast<size_t>(maxPage + 1));
    for (const auto& kv : pageFiles) {
        if (kv.first < 0 || kv.first > maxPage) continue;
        std::error_code ec;
        const fs::path p = dir / kv.second;
        if (!fs::is_regular_file(p, ec)) continue;
        auto img = std::make_unique<engine::Image>();
        if (img->initWithFile(p.string())) font->pages[static_cast<size_t>(kv.first)] = std::move(img);
    }
    return font;
}

// One rendered glyph of the TrueType face, coverage 0-255, rows from the top.
struct FtGlyph {
    // left and top lead from the pen on the baseline to the bitmap's upper left corner, top
    // counting upwards, as FreeType gives them.
    int w = 0, h = 0, left = 0, top = 0;
    float advance = 0.f;
    std::vector<uint8_t> coverage;
};

}  // namespace

// Holds the canvas, the FreeType handles and the font caches. Scratch vectors further down are
// members so that their memory is reused from one quad to the next.
struct Painter::Impl {
    Canvas canvas;
    PaintStats stats;
    std::string fontFile;
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    std::map<std::string, std::shared_ptr<FntFont>> fnts;
    std::map<std::pair<int, uint32_t>, FtGlyph> ftGlyphs;  // (pixel size, code point)

    // The canvas is at least 1 x 1. Afterwards fontFile is non-empty exactly when face can be
    // used; with no face, drawSystemLabel() returns at once.
    Impl(int w, int h) {
        canvas.width = std::max(1, w);
        canvas.height = std::max(1, h);
        canvas.rgba.assign(size_t(canvas.width) * size_t(canvas.height) * 4, 0);
        fontFile = findSystemFont();
        if (!fontFile.empty() && FT_Init_FreeType(&ft) == 0) {
            if (FT_New_Face(ft, fontFile.c_str(), 0, &face) != 0) {
                face = nullptr;
                fontFile.clear();
            }
        } else {
            fontFile.clear();
        }
    }
    ~Impl() {
        // The face goes before the library it was opened from.
        if (face) FT_Done_Face(face);
        if (ft) FT_Done_FreeType(ft);
    }

    // ---- the quad every drawable comes down to

    static void blendPixel(uint8_t* px, Color4B c, Blend mode) {
        // None of the modes writes the fourth byte, so the canvas keeps the alpha of 255 that
        // paint() gives it. Replace ignores the source alpha: a transparent source still
        // overwrites the colour.
        if (mode == Blend::Replace) {
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
            return;
        }
        if (c.a == 0) return;
        const unsigned a = c.a;
        if (mode == Blend::Add) {
            // The source is weighted by its alpha and the sum capped: 200 plus 100 at full alpha
            // would be 300 and becomes 255, where the bare cast would wrap to 44.
            px[0] = static_cast<uint8_t>(std::min(255u, px[0] + c.r * a / 255));
            px[1] = static_cast<uint8_t>(std::min(255u, px[1] + c.g * a / 255));
            px[2] = static_cast<uint8_t>(std::min(255u, px[2] + c.b * a / 255));
            return;
        }
        // Adding 127 rounds to the nearest value. A source of 200 at alpha 128 over 100 gives
        // (25600 + 12700 + 127) / 255 = 150. The two weights add up to 255, so the result fits a
        // byte.
        px[0] = static_cast<uint8_t>((c.r * a + px[0] * (255 - a) + 127) / 255);
        px[1] = static_cast<uint8_t>((c.g * a + px[1] * (255 - a) + 127) / 255);
        px[2] = static_cast<uint8_t>((c.b * a + px[2] * (255 - a) + 127) / 255);
    }

    // The pixels `local` (node space) covers under `world`, by their centres: the canvas box,
    // the inverse transform and the quad's own corner and size. False when nothing is covered.
    struct Cover {
        // The ranges are half open, and y counts rows from the bottom, as the world does. lx0 and
        // ly0 with iw and ih turn a node-space point into u and v.
        int x0, x1, y0, y1;
        AffineTransform inv;
        float lx0, ly0, iw, ih;
    };
    bool cover(const AffineTransform& world, const Rect& local, Cover& q) const {
        // The negated form rejects NaN sizes as well as zero and negative ones.
        if (!(local.size.width > 0.f) || !(local.size.height > 0.f)) return false;
        const float det = world.a * world.d - world.b * world.c;
        // A transform that flattens the node, such as a scale of 0, has no usable inverse, so it
        // must be refused before inverted() is called.
        if (!std::isfinite(det) || std::fabs(det) < 1e-9f) return false;
        const Rect box = world.apply(local);
        if (!std::isfinite(box.getMinX()) || !std::isfinite(box.getMaxX()) || !std::isfinite(box.getMinY()) ||
            !std::isfinite(box.getMaxY()))
            return false;
        const int W = canvas.width, H = canvas.height;
        // Gives the first pixel whose centre is at or past the edge: 10.5 gives 10, 10.6 gives 11.
        // Using it for both ends means that two boxes sharing an edge share no pixel. The limits
        // are compared as floats, so a huge edge never reaches the cast to int.
        auto low = [](float edge, int limit) {
            const float v = std::ceil(edge - 0.5f);
            return v <= 0.f ? 0 : (v >= float(limit) ? limit : static_cast<int>(v));
        };
        q.x0 = low(box.getMinX(), W);
        q.x1 = low(box.getMaxX(), W);
        q.y0 = low(box.getMinY(), H);
        q.y1 = low(box.getMaxY(), H);
        // For a turned quad the box also holds pixels outside the shape; the u and v tests in
        // quad() drop those.
        if (q.x0 >= q.x1 || q.y0 >= q.y1) return false;
        q.inv = world.inverted();
        q.lx0 = local.getMinX();
        q.ly0 = local.getMinY();
        q.iw = 1.f / local.size.width;
        q.ih = 1.f / local.size.height;
        return true;
    }

    // A tint of 255 leaves a channel as it is; other values scale it and round down, so 200 times
    // 128 gives 100.
    static Color4B tinted(Color4B c, Color4B tint) {
        return Color4B(static_cast<uint8_t>(c.r * tint.r / 255), static_cast<uint8_t>(c.g * tint.g / 255),
                       static_cast<uint8_t>(c.b * tint.b / 255), static_cast<uint8_t>(c.a * tint.a / 255));
    }

    // One covered run of a row: n pixels from `row` on, colours from `colour(i)` times the tint.
    template <Blend M, bool Plain, class Colour>
    static void span(uint8_t* row, int n, const Colour& colour, Color4B tint) {
        // Mode and Plain are template parameters, so these tests are settled at compile time and
        // not once per pixel.
        for (int i = 0; i < n; ++i) {
            Color4B c = colour(i);
            if (!Plain) c = tinted(c, tint);
            uint8_t* px = row + size_t(i) * 4;
            // Copying an opaque source gives what the blend would: (c * 255 + 127) / 255 is c.
            if (M == Blend::Over && c.a == 255) {
                px[0] = c.r;
                px[1] = c.g;
                px[2] = c.b;
                continue;
            }
            blendPixel(px, c, M);
        }
    }
    template <class Colour>
    static void spanAny(uint8_t* row, int n, const Colour& colour, Color4B tint, Blend mode) {
        // With a tint of all 255 the multiplication would change nothing, so the plain variants
        // leave it out.
        const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
        switch (mode) {
            case Blend::Over:
                return plain ? span<Blend::Over, true>(row, n, colour, tint) : span<Blend::Over, false>(row, n, colour, tint);
            case Blend::Add:
                return plain ? span<Blend::Add, true>(row, n, colour, tint) : span<Blend::Add, false>(row, n, colour, tint);
            case Blend::Replace:
                return plain ? span<Blend::Replace, true>(row, n, colour, tint)
                             : span<Blend::Replace, false>(row, n, colour, tint);
        }
    }

    // The columns of an upright quad (no rotation or shear) that lie inside it, each with its u:
    // u follows from the pixel's column alone. Columns inside form one run, [first, last).
    std::vector<float> colU;
    // On return colU[i] is the u of column first + i. It holds until the next call, so a quad must
    // be finished before another one starts.
    void uprightColumns(const Cover& q, int& first, int& last) {
        colU.clear();
        first = last = q.x0;
        for (int x = q.x0; x < q.x1; ++x) {
            // As the general case works it out, with inv.c = 0: the row adds nothing to u.
            const float lx = q.inv.a * (x + 0.5f) + q.inv.tx;
            const float u = (lx - q.lx0) * q.iw;
            if (u < 0.f || u >= 1.f) {
                // Before the run starts, first and last move along together past the columns on
                // the left. Once it has started, an outside column leaves last behind, and the
                // check below stops at any later inside column, so colU has no gaps.
                if (colU.empty()) first = last = x + 1;
                continue;
            }
            if (last != x) break;  // the run has ended
            colU.push_back(u);
            last = x + 1;
        }
    }

    // Fills `local` (node space) under `world`; each covered pixel (by its centre) takes the
    // sampler's colour times the tint.
    template <class Sampler>
    void quad(const AffineTransform& world, const Rect& local, const Sampler& sample, Color4B tint, Blend mode) {
        Cover q;
        // A tint with alpha 0 draws nothing, even in Replace mode.
        if (tint.a == 0 || !cover(world, local, q)) return;
        const int W = canvas.width, H = canvas.height;
        const AffineTransform& inv = q.inv;
        // An exact test: with the slightest turn or shear, u depends on the row too, and the
        // general loop below has to work out both values for each pixel.
        if (inv.b == 0.f && inv.c == 0.f) {
            int first, last;
            uprightColumns(q, first, last);
            if (first >= last) return;
            const float* us = colU.data();
            for (int y = q.y0; y < q.y1; ++y) {
                const float ly = inv.d * (y + 0.5f) + inv.ty;
                const float v = (ly - q.ly0) * q.ih;
                if (v < 0.f || v >= 1.f) continue;
                // Row y from the bottom is stored at H - 1 - y, so with a height of 1280 row 0
                // goes to row 1279. The pointer starts at column first, which matches index 0 of
                // us.
                uint8_t* row = canvas.rgba.data() + (size_t(H - 1 - y) * size_t(W) + size_t(first)) * 4;
                spanAny(row, last - first, [&sample, us, v](int i) { return sample(us[i], v); }, tint, mode);
            }
            return;
        }
        for (int y = q.y0; y < q.y1; ++y) {
            uint8_t* row = canvas.rgba.data() + size_t(H - 1 - y) * size_t(W) * 4;
            const float wy = y + 0.5f;
            for (int x = q.x0; x < q.x1; ++x) {
                const float wx = x + 0.5f;
                // The pixel's centre is taken back into node space by the inverse transform. The
                // tests on u and v include the lower edge and leave out the upper, matching the
                // upright path.
                const float lx = inv.a * wx + inv.c * wy + inv.tx;
                const float ly = inv.b * wx + inv.d * wy + inv.ty;
                const float u = (lx - q.lx0) * q.iw, v = (ly - q.ly0) * q.ih;
                if (u < 0.f || u >= 1.f || v < 0.f || v >= 1.f) continue;
                blendPixel(row + size_t(x) * 4, tinted(sample(u, v), tint), mode);
            }
        }
    }

    // The same for a region of pixels, quicker when the quad is upright: the texel's column then
    // follows from the pixel's column alone and its row from the pixel's row, so both are worked
    // out once per column and once per row.
    std::vector<int> colOffsets;
    void regionQuad(const AffineTransform& world, const Rect& local, const Region& r, Color4B tint, Blend mode,
                    bool flipX = false, bool flipY = false) {
        Cover q;
        if (tint.a == 0 || !cover(world, local, q)) return;
        const AffineTransform& inv = q.inv;
        // A region without pixels is plain white and has no texels to look up, and a turned quad
        // cannot split its lookup by row and column. Both go through quad() and Region::sample().
        if (!r.pixels || r.pw <= 0 || r.ph <= 0 || inv.b != 0.f || inv.c != 0.f) {
            quad(world, local,
                 [&r, flipX, flipY](float u, float v) { return r.sample(flipX ? 1.f - u : u, flipY ? 1.f - v : v); },
                 tint, mode);
            return;
        }
        // Must treat its input as the one in Region::sample() does, or the same sprite would show
        // other texels when upright than when turned.
        auto index = [](float f, int size) {
            if (!std::isfinite(f)) return 0;
            return static_cast<int>(std::clamp(std::floor(f), 0.f, float(size - 1)));
        };
        // The texel Region::sample reads, split into what u and what v choose.
        auto rowOffset = [&](int iy) {
            if (r.bottomUp) iy = r.ph - 1 - iy;
            return size_t(iy) * size_t(r.pw) * 4;
        };
        // u chooses the column and v the row, or the other way round in a rotated region; the two
        // byte offsets add up to the texel's position. In a texture 100 wide, column 12 and row 3
        // give 48 + 1200 = 1248, which is (3 * 100 + 12) * 4.
        auto byU = [&](float u) -> size_t {
            if (r.rotated) return rowOffset(index(r.rect.origin.y + u * r.rect.size.width, r.ph));
            return size_t(index(r.rect.origin.x + u * r.rect.size.width, r.pw)) * 4;
        };
        auto byV = [&](float v) -> size_t {
            if (r.rotated) return size_t(index(r.rect.origin.x + v * r.rect.size.height, r.pw)) * 4;
            return rowOffset(index(r.rect.origin.y + (1.f - v) * r.rect.size.height, r.ph));
        };
        int first, last;
        uprightColumns(q, first, last);
        if (first >= last) return;
        colOffsets.resize(colU.size());
        for (size_t i = 0; i < colU.size(); ++i) colOffsets[i] = static_cast<int>(byU(flipX ? 1.f - colU[i] : colU[i]));
        const int W = canvas.width, H = canvas.height;
        const uint8_t* pixels = r.pixels->data();
        const int* offs = colOffsets.data();
        for (int y = q.y0; y < q.y1; ++y) {
            const float ly = inv.d * (y + 0.5f) + inv.ty;
            const float v0 = (ly - q.ly0) * q.ih;
            if (v0 < 0.f || v0 >= 1.f) continue;
            // The part chosen by v is added once per row, so the sampler below only adds the
            // column's offset. Flipping mirrors u or v before the lookup and leaves the covered
            // pixels unchanged.
            const uint8_t* src = pixels + byV(flipY ? 1.f - v0 : v0);
            uint8_t* row = canvas.rgba.data() + (size_t(H - 1 - y) * size_t(W) + size_t(first)) * 4;
            spanAny(row, last - first,
                    [src, offs](int i) {
                        const uint8_t* p = src + offs[i];
                        return Color4B(p[0], p[1], p[2], p[3]);
                    },
                    tint, mode);
        }
    }

    // ---- node kinds

    void drawSprite(engine::Sprite* s, const AffineTransform& world) {
        const Rect& tr = s->getTextureRect();
        // A sprite without a texture draws a solid quad of its texture rect (a dimmer); one
        // that only has a content size (a button holding its images as children) draws nothing.
        const Size cs = s->getTexture() ? s->getContentSize() : tr.size;
        if (!(cs.width > 0.f) || !(cs.height > 0.f)) return;
        // Counted before the canvas is considered, so a sprite that lies wholly outside it counts
        // too.
        ++stats.sprites;
        Rect local(0, 0, cs.width, cs.height);
        // A trimmed frame: the stored region sits inside the untrimmed box at its offset.
        if (tr.size.width > 0.f && tr.size.height > 0.f &&
            (std::fabs(tr.size.width - cs.width) > 0.01f || std::fabs(tr.size.height - cs.height) > 0.01f)) {
            // A 60 x 40 region in a 100 x 100 box with offset (5, -10) goes to x = 20 + 5 = 25 and
            // y = 30 - 10 = 20. The offset is measured between the two centres, and without a
            // frame it is left at its default.
            Vec2 off;
            if (engine::SpriteFrame* f = s->getFrame()) off = f->getOffset();
            local = Rect((cs.width - tr.size.width) / 2 + off.x, (cs.height - tr.size.height) / 2 + off.y,
                         tr.size.width, tr.size.height);
        }
        Region r = regionOf(s->getTexture(), tr, s->isTextureRectRotated());
        if (!s->getTexture()) r.pixels = nullptr;
        const Color4B tint(s->getDisplayedColor(), s->getDisplayedOpacity());
        regionQuad(world, local, r, tint, blendOf(s->getBlendFunc()), s->isFlippedX(), s->isFlippedY());
    }

    // Cuts the frame into 3 x 3 parts at the cap insets. The corners keep their size, the edges
    // stretch along one axis and the middle along both.
    void drawNineSlice(engine::NineSliceSprite* n, const AffineTransform& world) {
        engine::SpriteFrame* f = n->getFrame();
        const Size cs = n->getContentSize();
        if (!f || !(cs.width > 0.f) || !(cs.height > 0.f)) return;
        ++stats.nineSlices;
        const Region whole = regionOf(f->getTexture(), f->getRect(), f->isRotated());
        const float iw = f->getRect().size.width, ih = f->getRect().size.height;
        if (!(iw > 0.f) || !(ih > 0.f)) return;
        // Insets that are empty or reach past the image are replaced by thirds, so a frame 90 wide
        // gets borders of 30.
        Rect cap = n->getCapInsets();
        if (!(cap.size.width > 0.f) || !(cap.size.height > 0.f) || cap.getMaxX() > iw || cap.getMaxY() > ih)
            cap = Rect(iw / 3, ih / 3, iw / 3, ih / 3);
        // Image columns and rows (x from the left, y from the top), and where they go.
        const float ix[4] = {0, cap.getMinX(), cap.getMaxX(), iw};
        const float iy[4] = {0, cap.getMinY(), cap.getMaxY(), ih};
        float left = ix[1], right = iw - ix[2], top = iy[1], bottom = ih - iy[2];
        // Edges wider than the box shrink together.
        if (left + right > cs.width) {
            // With borders of 30 and 30 in a box 40 wide, k is 40 / 60 and both become 20. The
            // middle column then has no width left, and cover() drops it.
            const float k = cs.width / (left + right);
            left *= k;
            right *= k;
        }
        if (top + bottom > cs.height) {
            const float k = cs.height / (top + bottom);
            top *= k;
            bottom *= k;
        }
        const float dx[4] = {0, left, cs.width - right, cs.width};
        const float dyTop[4] = {0, top, cs.height - bottom, cs.height};  // from the top
        const Color4B tint(n->getDisplayedColor(), n->getDisplayedOpacity());
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Rows are counted from the top but node space from the bottom. In a box 100 high
                // with a top border of 30, row 0 starts at y = 70 and is 30 high. The v values of
                // the part are turned over in the same way.
                const Rect dest(dx[col], cs.height - dyTop[row + 1], dx[col + 1] - dx[col], dyTop[row + 1] - dyTop[row]);
                const Region part =
                    whole.part(ix[col] / iw, 1.f - iy[row + 1] / ih, ix[col + 1] / iw, 1.f - iy[row] / ih);
                regionQuad(world, dest, part, tint, Blend::Over);
            }
        }
    }

    void drawColorLayer(engine::ColorLayer* l, const AffineTransform& world) {
        const Size cs = l->getContentSize();
        const Color4B tint(l->getDisplayedColor(), l->getDisplayedOpacity());
        if (tint.a == 0) return;
        ++stats.colorLayers;
        // The sampler gives white, so the tint alone sets the colour.
        quad(world, Rect(0, 0, cs.width, cs.height), [](float, float) { return Color4B(255, 255, 255, 255); }, tint,
             Blend::Over);
    }

    void drawRenderTexture(engine::RenderTexture* rt, const AffineTransform& world) {
        ++stats.renderTextures;
        Region r;
        r.pixels = &rt->getPixels();
        r.pw = rt->getPixelsWide();
        r.ph = rt->getPixelsHigh();
        r.rect = Rect(0, 0, float(r.pw), float(r.ph));
        // Turns the row chosen by sample() over once more, so v = 0, the bottom of the quad, reads
        // row 0 of the pixels.
        r.bottomUp = true;
        const Size cs = rt->getContentSize();
        regionQuad(world, Rect(0, 0, cs.width, cs.height), r, Color4B(rt->getDisplayedColor(), rt->getDisplayedOpacity()),
                   Blend::Over);
    }

    void drawPrimitives(engine::DrawingNode* d, const AffineTransform& world) {
        const auto white = [](float, float) { return Color4B(255, 255, 255, 255); };
        for (const auto& p : d->getPrimitives()) {
            ++stats.primitives;
            // Channels are held to 0-1 and rounded down, so 0.5 becomes 127. The node's opacity
            // scales the alpha, while its displayed colour is not applied.
            const Color4B c(static_cast<uint8_t>(std::clamp(p.color.r, 0.f, 1.f) * 255),
                            static_cast<uint8_t>(std::clamp(p.color.g, 0.f, 1.f) * 255),
                            static_cast<uint8_t>(std::clamp(p.color.b, 0.f, 1.f) * 255),
                            static_cast<uint8_t>(std::clamp(p.color.a, 0.f, 1.f) * d->getDisplayedOpacity()));
            if (p.kind == engine::DrawingNode::Primitive::Kind::POINT) {
                // A point is a square centred on its position, at least one unit wide so that
                // small sizes stay visible.
                const float s = std::max(1.f, p.size);
                quad(world, Rect(p.a.x - s / 2, p.a.y - s / 2, s, s), white, c, Blend::Over);
            } else {
                // Other kinds are drawn as the outline of a rectangle given by two opposite
                // corners in either order. The four strips lie inside the box.
                const float x0 = std::min(p.a.x, p.b.x), x1 = std::max(p.a.x, p.b.x);
                const float y0 = std::min(p.a.y, p.b.y), y1 = std::max(p.a.y, p.b.y);
                // An outline one point wide.
                quad(world, Rect(x0, y0, x1 - x0, 1), white, c, Blend::Over);
                quad(world, Rect(x0, y1 - 1, x1 - x0, 1), white, c, Blend::Over);
                quad(world, Rect(x0, y0, 1, y1 - y0), white, c, Blend::Over);
                quad(world, Rect(x1 - 1, y0, 1, y1 - y0), white, c, Blend::Over);
            }
        }
    }

    // Top of the first line in the label's box, from its vertical alignment.
    static float blockTop(const engine::Label* l, float textHeight) {
        const float h = l->getContentSize().height;
        // Text as tall as the box or taller starts at the top whatever the alignment, so what does
        // not fit hangs out below. Otherwise, for a box of 100 and text of 40, CENTER gives (100 +
        // 40) / 2 = 70 and the text covers 30 to 70.
        if (textHeight >= h) return h;
        switch (l->getVerticalAlignment()) {
            case engine::TextVAlign::TOP: return h;
            case engine::TextVAlign::CENTER: return (h + textHeight) / 2;
            case engine::TextVAlign::BOTTOM: return textHeight;
        }
        return h;
    }

    // x of the line's first pen position. A centred or right-aligned line wider than the box
    // starts left of it: 120 centred in 100 gives -10.
    static float lineStart(const engine::Label* l, float lineWidth) {
        const float w = l->getContentSize().width;
        switch (l->getHorizontalAlignment()) {
            case engine::TextHAlign::LEFT: return 0.f;
            case engine::TextHAlign::CENTER: return (w - lineWidth) / 2;
            case engine::TextHAlign::RIGHT: return w - lineWidth;
        }
        return 0.f;
    }

    FntFont* fntFor(const std::string& name) {
        auto it = fnts.find(name);
        if (it != fnts.end()) return it->second.get();
        std::string full = engine::FileService::getInstance()->fullPath(name);
        std::shared_ptr<FntFont> f = full.empty() ? nullptr : loadFnt(full);
        // A font that could not be found or read is stored as null, so later labels do not search
        // the disk again.
        fnts[name] = f;
        return f.get();
    }

    void drawBitmapLabel(engine::Label* l, const AffineTransform& world) {
        FntFont* font = fntFor(l->getFontName());
        if (!font) return;
        ++stats.labels;
        const auto& lines = l->getLines();
        // Lines and line height come from the label's own layout; the lineHeight read from the
        // font file is not used here.
        const float lh = l->getLineHeight();
        float top = blockTop(l, lh * float(lines.size()));
        const Color4B tint(l->getDisplayedColor(), l->getDisplayedOpacity());
        for (const std::string& line : lines) {
            // The width has to be known before the line can be aligned, so the text is decoded
            // twice. Both passes skip the same characters, which keeps the sum equal to the
            // distance the pen travels.
            float width = 0.f;
            for (size_t i = 0; i < line.size();) {
                const FntGlyph* g = font->glyph(nextCodePoint(line, i));
                if (g) width += g->advance;
            }
            float pen = lineStart(l, width);
            for (size_t i = 0; i < line.size();) {
                const FntGlyph* g = font->glyph(nextCodePoint(line, i));
                if (!g) continue;
                if (g->w > 0 && g->h > 0 && g->page >= 0 && size_t(g->page) < font->pages.size()) {
                    const engine::Image* pg = font->pages[size_t(g->page)].get();
                    if (pg && pg->hasPixels()) {
                        const engine::Image& page = *pg;
                        Region r;
                        r.pixels = &page.getPixels();
                        r.pw = page.getWidth();
                        r.ph = page.getHeight();
                        r.rect = Rect(float(g->x), float(g->y), float(g->w), float(g->h));
                        // yoff runs down from the line's top while node space runs up. With top =
                        // 70, yoff = 5 and a height of 20, the glyph covers y = 45 to 65.
                        const Rect dest(pen + g->xoff, top - g->yoff - g->h, float(g->w), float(g->h));
                        regionQuad(world, dest, r, tint, Blend::Over);
                        ++stats.glyphs;
                    }
                }
                // Also done for glyphs that drew nothing, such as a space or one whose page is
                // missing, so the text after them keeps its place.
                pen += g->advance;
            }
            top -= lh;
        }
    }

    // A glyph that fails to load is cached too, empty and with no advance. The returned pointer
    // stays good while other glyphs are added, because std::map does not move its elements;
    // drawSystemLabel() relies on this when it collects a whole line.
    const FtGlyph* ftGlyph(int px, uint32_t cp) {
        auto key = std::make_pair(px, cp);
        auto it = ftGlyphs.find(key);
        if (it != ftGlyphs.end()) return &it->second;
        FtGlyph g;
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) == 0 &&
            FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.w = static_cast<int>(bm.width);
            g.h = static_cast<int>(bm.rows);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            // FreeType gives the advance in 64ths of a pixel, so 640 means 10.
            g.advance = slot->advance.x / 64.f;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
                g.coverage.resize(size_t(g.w) * size_t(g.h));
                // Copied row by row because the bitmap's pitch may be larger than its width, while
                // coverage is packed without gaps. Bitmaps in other pixel modes get an empty box
                // but keep their advance.
                for (int y = 0; y < g.h; ++y)
                    std::copy(bm.buffer + y * bm.pitch, bm.buffer + y * bm.pitch + g.w,
                              g.coverage.begin() + size_t(y) * size_t(g.w));
            } else {
                g.w = g.h = 0;
            }
        }
        return &(ftGlyphs[key] = std::move(g));
    }

    void drawSystemLabel(engine::Label* l, const AffineTransform& world) {
        if (!face) return;
        const float size = l->getSystemFontSize();
        // Whole sizes keep the glyph cache small, since the size is part of its key, and the limit
        // of 512 bounds the bitmaps.
        const int px = static_cast<int>(std::lround(std::clamp(size, 1.f, 512.f)));
        ++stats.labels;
        // Labels of all sizes share one face, so the size is set again before the metrics are
        // read; they belong to the size set last.
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0) return;
        const float asc = face->size->metrics.ascender / 64.f, desc = face->size->metrics.descender / 64.f;
        const auto& lines = l->getLines();
        const float lh = l->getLineHeight();
        float top = blockTop(l, lh * float(lines.size()));
        // The label's text colour is multiplied by the node's colour and opacity, so fading or
        // tinting a parent can reach the text.
        const Color4B tc = l->getTextColor();
        const engine::Color3B nc = l->getDisplayedColor();
        const Color4B tint(static_cast<uint8_t>(tc.r * nc.r / 255), static_cast<uint8_t>(tc.g * nc.g / 255),
                           static_cast<uint8_t>(tc.b * nc.b / 255),
                           static_cast<uint8_t>(tc.a * l->getDisplayedOpacity() / 255));
        const float boxWidth = l->getContentSize().width;
        for (const std::string& line : lines) {
            std::vector<const FtGlyph*> glyphs;
            float width = 0.f;
            for (size_t i = 0; i < line.size();) {
                const FtGlyph* g = ftGlyph(px, nextCodePoint(line, i));
                glyphs.push_back(g);
                width += g->advance;
            }
            // The layout measured the text with its own advances: a wider line is narrowed to fit.
            const float sx = (boxWidth > 0.f && width > boxWidth) ? boxWidth / width : 1.f;
            float pen = lineStart(l, width * sx);
            // Centres the font's height in the line. The descender is negative, so asc - desc is
            // the full height: with top = 100, lh = 40, asc = 24 and desc = -6, the baseline is
            // 100 - 5 - 24 = 71.
            const float baseline = top - (lh - (asc - desc)) / 2 - asc;
            for (const FtGlyph* g : glyphs) {
                if (g->w > 0 && g->h > 0) {
                    const Rect dest(pen + g->left * sx, baseline + g->top - g->h, g->w * sx, float(g->h));
                    const int w = g->w, h = g->h;
                    const uint8_t* cov = g->coverage.data();
                    quad(world, dest,
                         [w, h, cov](float u, float v) {
                             // The limit catches a product that rounds up to w. Coverage is stored
                             // from the top, so v is turned over; it serves as the alpha of a
                             // white pixel that the tint then colours.
                             const int x = std::min(w - 1, static_cast<int>(u * w));
                             const int y = std::min(h - 1, static_cast<int>((1.f - v) * h));
                             return Color4B(255, 255, 255, cov[size_t(y) * size_t(w) + size_t(x)]);
                         },
                         tint, Blend::Over);
                    ++stats.glyphs;
                }
                pen += g->advance * sx;
            }
            top -= lh;
        }
    }

    // The first cast that succeeds decides how the node is drawn. A node of none of these kinds
    // draws nothing itself, but its transform still places its children.
    void drawSelf(engine::Node* n, const AffineTransform& world) {
        if (auto* s = dynamic_cast<engine::Sprite*>(n)) return drawSprite(s, world);
        if (auto* l = dynamic_cast<engine::Label*>(n)) {
            if (l->getFontKind() == engine::Label::FontKind::BITMAP) return drawBitmapLabel(l, world);
            return drawSystemLabel(l, world);
        }
        if (auto* ns = dynamic_cast<engine::NineSliceSprite*>(n)) return drawNineSlice(ns, world);
        if (auto* cl = dynamic_cast<engine::ColorLayer*>(n)) return drawColorLayer(cl, world);
        if (auto* rt = dynamic_cast<engine::RenderTexture*>(n)) return drawRenderTexture(rt, world);
        if (auto* dn = dynamic_cast<engine::DrawingNode*>(n)) return drawPrimitives(dn, world);
    }

    void visit(engine::Node* n, const AffineTransform& parent) {
        // An invisible node hides its whole subtree, since the children are not visited.
        if (!n->isVisible()) return;
        const AffineTransform world = parent * n->getNodeToParentTransform();
        // A copy is sorted, so painting does not reorder the node's own list. Equal z values are
        // drawn in order of arrival.
        std::vector<engine::Node*> kids(n->getChildren().begin(), n->getChildren().end());
        std::stable_sort(kids.begin(), kids.end(), [](engine::Node* a, engine::Node* b) {
            if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
            return a->getOrderOfArrival() < b->getOrderOfArrival();
        });
        size_t i = 0;
        // Children with a negative z are painted first and so lie behind their parent, the others
        // on top: z values -1, 0 and 3 give -1, the node itself, 0, 3.
        for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) visit(kids[i], world);
        drawSelf(n, world);
        for (; i < kids.size(); ++i) visit(kids[i], world);
    }
};

Painter::Painter(int width, int height) : m(new Impl(width, height)) {}
Painter::~Painter() = default;

void Painter::paint(engine::Node* root, Color4B bg) {
    // The counts cover one paint() only.
    m->stats = PaintStats();
    uint8_t* p = m->canvas.rgba.data();
    // The background's own alpha is ignored; the fourth byte is set to 255, and drawing leaves it
    // so.
    for (size_t i = 0, n = m->canvas.rgba.size(); i + 3 < n; i += 4) {
        p[i] = bg.r;
        p[i + 1] = bg.g;
        p[i + 2] = bg.b;
        p[i + 3] = 255;
    }
    // Without a root the canvas shows the bare background.
    if (!root) return;
    // The root's own parents place it too (a layer painted on its own).
    AffineTransform parent = AffineTransform::IDENTITY;
    if (root->getParent()) parent = root->getParent()->getNodeToWorldTransform();
    m->visit(root, parent);
}

const Canvas& Painter::canvas() const { return m->canvas; }
const PaintStats& Painter::stats() const { return m->stats; }
const std::string& Painter::systemFontFile() const { return m->fontFile; }

// Writes to a ".part" file and renames it at the end, so a failed write leaves a file already at
// `path` as it was. Alpha is dropped.
bool writePng(const Canvas& c, const std::string& path, std::string& error) {
    if (c.width <= 0 || c.height <= 0 || c.rgba.size() != size_t(c.width) * size_t(c.height) * 4) {
        error = "empty picture";
        return false;
    }
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    // The result is not looked at, because a folder that could not be made shows up as a failed
    // fopen.
    if (!parent.empty()) fs::create_directories(parent, ec);
    const std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = "cannot write '" + path + "'";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // volatile, because it is changed after setjmp() and must hold its value when libpng jumps
    // back.
    volatile bool ok = png && info;
    // Built before setjmp(), so that a jump back does not skip its destructor.
    std::vector<uint8_t> row(size_t(c.width) * 3);
    if (!ok) {
        // nothing to write with
    } else if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(c.width), static_cast<png_uint_32>(c.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 3);
        png_write_info(png, info);
        for (int y = 0; y < c.height; ++y) {
            const uint8_t* src = c.rgba.data() + size_t(y) * size_t(c.width) * 4;
            for (int x = 0; x < c.width; ++x) {
                row[size_t(x) * 3] = src[x * 4];
                row[size_t(x) * 3 + 1] = src[x * 4 + 1];
                row[size_t(x) * 3 + 2] = src[x * 4 + 2];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        // Reached when libpng meets an error: it jumps back to setjmp(), which then returns a
        // non-zero value.
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Closing writes out what is still buffered, so a full disk may show only here; a failed close
    // therefore counts as a failed write.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        fs::remove(tmp, ec);
        error = "cannot write '" + path + "'";
        return false;
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace picture
