/*
 * Draws sprites into a pixel buffer on the CPU, in step with the renderer's command queue. begin
 * and end push and pop the target at once but queue its activation and deactivation, and clears
 * and sprite draws are queued as well. queueSprite captures what a draw needs in a SpriteDraw;
 * rasterise later walks the covered pixels, samples the texture, tints it, runs a registered
 * fragment model in place of the shader and blends. The commands hold a reference to the target,
 * so it outlives its queued work.
 */
#include "engine/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Log.h"
#include "engine/ShaderProgram.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace engine {

namespace {

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 128. The negated test also sends NaN to 0, which
// lround could not convert.
uint8_t toByte(float v) {
    if (!(v > 0.f)) return 0;
    if (v >= 1.f) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.f));
}

// Holds one reference for as long as a queued command lives.
std::shared_ptr<Ref> hold(Ref* r) {
    // Null gives an empty pointer. Copies of the result share the single retain, so a command can
    // be copied without touching the count.
    if (!r) return nullptr;
    r->retain();
    return std::shared_ptr<Ref>(r, [](Ref* p) { p->release(); });
}

// ---- Fragment models ----

using ModelMap = std::map<std::string, CpuRaster::FragmentModel>;

// Transparent texels stay transparent; the rest become an opaque colour built from two uniforms
// already on a 0 to 255 scale, with green fixed at 0. A uniform of 300 is clamped to 255.
Color4B solidColourModel(Color4B texel, const ProgramState& state) {
    if (texel.a == 0) return Color4B(0, 0, 0, 0);
    auto channel = [&](const char* name) {
        float v = state.getUniformNumber(name, 0.f);
        return static_cast<uint8_t>(std::clamp(v, 0.f, 255.f));
    };
    return Color4B(channel("u_color_red"), 0, channel("u_color_blue"), 255);
}

void addBuiltInModels(ModelMap& m) { m["raw/solidcolorshader.fsh"] = solidColourModel; }

ModelMap& models() {
    // The map is never deleted, so it stays usable during static destruction. The reset hook
    // empties it and puts the built-in models back.
    static ModelMap* m = [] {
        auto* map = new ModelMap();
        addBuiltInModels(*map);
        registerResetHook([] {
            ModelMap& mm = models();
            mm.clear();
            addBuiltInModels(mm);
        });
        return map;
    }();
    return *m;
}

// Looks for the program's fragment file name as registered, then compares resolved full paths, so
// two spellings of one file still match. The result points into the registry and is good only
// until that entry is removed.
const CpuRaster::FragmentModel* findModel(const ShaderProgram* program) {
    if (!program) return nullptr;
    ModelMap& m = models();
    auto it = m.find(program->getFragmentFile());
    if (it != m.end()) return &it->second;
    const std::string& path = program->getFragmentPath();
    if (path.empty()) return nullptr;
    for (auto& kv : m)
        if (FileService::getInstance()->fullPath(kv.first) == path) return &kv.second;
    return nullptr;
}

// ---- Blending ----

struct RGBA {
    float r, g, b, a;
};

RGBA toFloat(Color4B c) { return RGBA{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }

// Gives one multiplier per channel, in the manner of OpenGL blend factors; a factor not listed
// here acts as ONE.
RGBA factor(uint32_t f, const RGBA& src, const RGBA& dst) {
    switch (f) {
        case blend::ZERO: return RGBA{0, 0, 0, 0};
        case blend::ONE: return RGBA{1, 1, 1, 1};
        case blend::SRC_COLOR: return src;
        case blend::ONE_MINUS_SRC_COLOR: return RGBA{1 - src.r, 1 - src.g, 1 - src.b, 1 - src.a};
        case blend::SRC_ALPHA: return RGBA{src.a, src.a, src.a, src.a};
        case blend::ONE_MINUS_SRC_ALPHA: return RGBA{1 - src.a, 1 - src.a, 1 - src.a, 1 - src.a};
        case blend::DST_ALPHA: return RGBA{dst.a, dst.a, dst.a, dst.a};
        case blend::ONE_MINUS_DST_ALPHA: return RGBA{1 - dst.a, 1 - dst.a, 1 - dst.a, 1 - dst.a};
        default: return RGBA{1, 1, 1, 1};
    }
}

// Both factors come from the old destination before any channel is written. With SRC_ALPHA and
// ONE_MINUS_SRC_ALPHA, white at alpha 128 over opaque black gives 128 in the colour channels.
// Alpha is blended by the same factors and ends at 191.
void writePixel(uint8_t* px, Color4B frag, const BlendFunc& bf, const ColorMask& mask) {
    RGBA s = toFloat(frag);
    RGBA d = toFloat(Color4B(px[0], px[1], px[2], px[3]));
    RGBA fs = factor(bf.src, s, d);
    RGBA fd = factor(bf.dst, s, d);
    if (mask.r) px[0] = toByte(s.r * fs.r + d.r * fd.r);
    if (mask.g) px[1] = toByte(s.g * fs.g + d.g * fd.g);
    if (mask.b) px[2] = toByte(s.b * fs.b + d.b * fd.b);
    if (mask.a) px[3] = toByte(s.a * fs.a + d.a * fd.a);
}

// What one queued sprite draw needs, captured when it was queued.
struct SpriteDraw {
    Rect box;  // world (= buffer) space
    // Keeps the raw texture pointer below valid until the command has run.
    std::shared_ptr<Ref> textureHold;
    const Texture* texture = nullptr;
    Rect rect;
    bool rotated = false;
    bool flipX = false, flipY = false;
    Color4B tint;
    BlendFunc blend;
    ColorMask mask;
    // A copy, so unregistering the model after queueing does not affect this draw.
    CpuRaster::FragmentModel model;
    std::shared_ptr<Ref> stateHold;
    const ProgramState* state = nullptr;
};

// Picks the nearest texel for a point in the sprite, with u running left to right and v bottom to
// top. Without pixels it returns white, so the sprite shows as a plain box of its tint.
Color4B sampleTexel(const SpriteDraw& d, float u, float v) {
    const Texture* t = d.texture;
    if (!t || !t->hasPixels()) return Color4B(255, 255, 255, 255);
    const int tw = t->getPixelsWide(), th = t->getPixelsHigh();
    if (tw <= 0 || th <= 0) return Color4B(255, 255, 255, 255);
    if (d.flipX) u = 1.f - u;
    if (d.flipY) v = 1.f - v;
    float tx, ty;  // texture space, origin top left
    // rect.size keeps the upright image's measures: a rotated 10 by 4 image covers 4 columns and
    // 10 rows of the texture, hence the swapped axes.
    if (d.rotated) {
        // Stored turned a quarter clockwise: the image's bottom-left sits at the region's
        // top-left, its rows run down the region's columns.
        tx = d.rect.origin.x + v * d.rect.size.height;
        ty = d.rect.origin.y + u * d.rect.size.width;
    } else {
        tx = d.rect.origin.x + u * d.rect.size.width;
        // Texture rows run from the top down, so v is turned over.
        ty = d.rect.origin.y + (1.f - v) * d.rect.size.height;
    }
    // Clamping keeps the read inside the texture: 4.0 in a texture 4 wide becomes 3. Non-finite
    // values are caught first because converting them to int is undefined.
    auto index = [](float v, int size) {
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::clamp(std::floor(v), 0.f, float(size - 1)));
    };
    const int ix = index(tx, tw);
    const int iy = index(ty, th);
    const uint8_t* p = t->getPixels().data() + (size_t(iy) * size_t(tw) + size_t(ix)) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

void rasterise(const SpriteDraw& d, std::vector<uint8_t>& buf, int width, int height) {
    // Written as a negation so that a NaN size is rejected along with zero and negative ones.
    if (!(d.box.size.width > 0.f) || !(d.box.size.height > 0.f)) return;
    if (!std::isfinite(d.box.getMinX()) || !std::isfinite(d.box.getMaxX()) || !std::isfinite(d.box.getMinY()) ||
        !std::isfinite(d.box.getMaxY()))
        return;
    // Pixel indices are taken after clamping to the buffer, so far-off boxes cannot overflow.
    auto lowIndex = [](float edge, int limit) {
        const float v = std::ceil(edge - 0.5f);
        return v <= 0.f ? 0 : (v >= float(limit) ? limit : static_cast<int>(v));
    };
    // A pixel is drawn when its centre lies at or after the low edge and before the high one. A
    // box from 0.5 to 2.5 gives limits 0 and 2, so pixels 0 and 1. Boxes sharing an edge therefore
    // do not both draw the pixels along it.
    const int x0 = lowIndex(d.box.getMinX(), width);
    const int x1 = lowIndex(d.box.getMaxX(), width) - 1;
    const int y0 = lowIndex(d.box.getMinY(), height);
    const int y1 = lowIndex(d.box.getMaxY(), height) - 1;
    // Row 0 of the buffer is the bottom of the picture, matching v.
    for (int y = y0; y <= y1; ++y) {
        const float v = (y + 0.5f - d.box.getMinY()) / d.box.size.height;
        for (int x = x0; x <= x1; ++x) {
            const float u = (x + 0.5f - d.box.getMinX()) / d.box.size.width;
            Color4B texel = sampleTexel(d, u, v);
            // The products are formed as int, then divided and truncated: 200 tinted by 128 gives
            // 100.
            Color4B tinted(static_cast<uint8_t>(texel.r * d.tint.r / 255), static_cast<uint8_t>(texel.g * d.tint.g / 255),
                           static_cast<uint8_t>(texel.b * d.tint.b / 255), static_cast<uint8_t>(texel.a * d.tint.a / 255));
            // The model gets the texel after tinting, so a sprite faded to zero opacity reaches it
            // with alpha 0. Without a state the model is skipped.
            Color4B frag = (d.model && d.state) ? d.model(tinted, *d.state) : tinted;
            writePixel(buf.data() + (size_t(y) * size_t(width) + size_t(x)) * 4, frag, d.blend, d.mask);
        }
    }
}

}  // namespace

// ---- RenderTexture ----

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture() = default;

// The result is autoreleased, so a caller that wants it beyond the next drain must retain it.
// Failure returns null.
RenderTexture* RenderTexture::create(int width, int height, PixelFormat format) {
    auto* rt = new RenderTexture();
    if (!rt->initWithSize(width, height, format)) {
        delete rt;
        return nullptr;
    }
    rt->autorelease();
    return rt;
}

bool RenderTexture::initWithSize(int width, int height, PixelFormat format) {
    // A screen-sized target is the largest anything asks for; refuse absurd sizes instead of
    // allocating them.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || !Node::init()) return false;
    _width = width;
    _height = height;
    // Only recorded here; the buffer takes 4 bytes per pixel whatever the format.
    _format = format;
    // Starts as transparent black. The size_t casts keep the product from overflowing int.
    _pixels.assign(size_t(width) * size_t(height) * 4, 0);
    setContentSize(Size(float(width), float(height)));
    return true;
}

Renderer* RenderTexture::renderer() const {
    Director* d = Director::getInstance();
    return d ? d->getRenderer() : nullptr;
}

void RenderTexture::begin() {
    Renderer* r = renderer();
    if (!r) return;
    ++_beginDepth;
    // Takes effect now, while the activation below waits for its turn in the queue; end mirrors
    // both halves.
    r->pushTarget(this);
    auto me = hold(this);
    r->addOwnedCommand([r, me, this] { r->activate(this); });
}

void RenderTexture::beginWithClear(float red, float green, float blue, float alpha) {
    begin();
    Renderer* r = renderer();
    if (!r) return;
    const Color4B c(toByte(red), toByte(green), toByte(blue), toByte(alpha));
    // The mask is read when the clear is queued, so later changes to the renderer's mask do not
    // alter it.
    const ColorMask mask = r->getColorMask();
    auto me = hold(this);
    r->addOwnedCommand([me, this, c, mask] {
        for (size_t i = 0; i + 3 < _pixels.size(); i += 4) {
            if (mask.r) _pixels[i] = c.r;
            if (mask.g) _pixels[i + 1] = c.g;
            if (mask.b) _pixels[i + 2] = c.b;
            if (mask.a) _pixels[i + 3] = c.a;
        }
    });
}

void RenderTexture::end() {
    Renderer* r = renderer();
    // An end without a matching begin is ignored, so it cannot pop a target that this object did
    // not push.
    if (!r || _beginDepth == 0) return;
    --_beginDepth;
    r->popTarget();
    // The command never uses this pointer; capturing it keeps the target alive until it has been
    // deactivated.
    auto me = hold(this);
    r->addOwnedCommand([r, me] { r->deactivate(); });
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

// Reads the buffer as it is now, so draws still in the queue do not show. Coordinates outside give
// transparent black.
Color4B RenderTexture::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color4B(0, 0, 0, 0);
    const uint8_t* p = _pixels.data() + (size_t(y) * size_t(_width) + size_t(x)) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// rgba must have room for w * h * 4 bytes. Rows come in buffer order, and any part outside the
// texture is filled with zeros.
void RenderTexture::readPixels(int x, int y, int w, int h, uint8_t* rgba) const {
    if (!rgba || w <= 0 || h <= 0) return;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            Color4B c = getPixel(x + col, y + row);
            uint8_t* out = rgba + (size_t(row) * size_t(w) + size_t(col)) * 4;
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
}

// ---- CpuRaster ----

void CpuRaster::registerFragmentModel(const std::string& fshPath, FragmentModel model) {
    if (fshPath.empty() || !model) return;
    // Registering a path again replaces its model, built-in ones included, until the reset hook
    // runs.
    models()[fshPath] = std::move(model);
}

void CpuRaster::unregisterFragmentModel(const std::string& fshPath) { models().erase(fshPath); }

bool CpuRaster::hasFragmentModel(const std::string& fshPath) { return models().count(fshPath) != 0; }

// Reads everything from the sprite now and does not retain it, so the sprite may change or go away
// before the command runs.
void CpuRaster::queueSprite(Renderer* renderer, RenderTexture* target, Sprite* sprite,
                            const AffineTransform& worldTransform) {
    if (!renderer || !target || !sprite) return;
    const Size cs = sprite->getContentSize();
    auto d = std::make_shared<SpriteDraw>();
    d->box = worldTransform.apply(Rect(0, 0, cs.width, cs.height));
    d->textureHold = hold(sprite->getTexture());
    d->texture = sprite->getTexture();
    d->rect = sprite->getTextureRect();
    d->rotated = sprite->isTextureRectRotated();
    d->flipX = sprite->isFlippedX();
    d->flipY = sprite->isFlippedY();
    d->tint = Color4B(sprite->getDisplayedColor(), sprite->getDisplayedOpacity());
    d->blend = sprite->getBlendFunc();
    d->mask = renderer->getColorMask();

    // The program the sprite draws with: its own program when set (with that program's
    // state), else the program of its state.
    ShaderProgram* program = sprite->getProgram();
    ProgramState* state = sprite->getProgramState();
    if (program) {
        // A state that belongs to another program would carry the wrong uniforms, so the program's
        // own state is used instead.
        if (!state || state->getProgram() != program) state = ProgramState::forProgram(program);
    } else if (state) {
        program = state->getProgram();
    }
    if (const FragmentModel* m = findModel(program)) {
        d->model = *m;
        // Cloned so that uniform changes made after queueing do not reach this draw; a sprite
        // drawn twice with different values keeps both.
        ProgramState* snap = state ? state->clone() : nullptr;
        d->stateHold = hold(snap);
        d->state = snap;
    }

    auto targetHold = hold(target);
    // The raw target pointer stays valid through targetHold, and its buffer is looked up only when
    // the command runs.
    renderer->addOwnedCommand([d, targetHold, target] { rasterise(*d, target->_pixels, target->_width, target->_height); });
}

}  // namespace engine
