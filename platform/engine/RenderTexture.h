// Off-screen render targets with a CPU pixel buffer, and the small rasteriser that draws
// sprites into them (enough for pixel-exact collision tests; nothing else is rasterised).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Types.h"

namespace engine {

class ProgramState;
class Sprite;

// World points map 1:1 onto the buffer's pixels, origin bottom left. Begin, clear, draws and
// end are queued on the renderer and take effect when it renders, in queue order.
class RenderTexture : public Node {
public:
    // Null for a non-positive size.
    static RenderTexture* create(int width, int height, PixelFormat format = PixelFormat::RGBA8888);

    // beginWithClear + end.
    void clear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a);
    // While begun, visiting nodes draws their sprites into this texture.
    void begin();
    void end();
    bool isBegun() const { return _beginDepth > 0; }

    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    PixelFormat getPixelFormat() const { return _format; }
    // RGBA8, rows from the bottom up.
    const std::vector<uint8_t>& getPixels() const { return _pixels; }
    // Transparent black outside the buffer.
    Color4B getPixel(int x, int y) const;
    // Rectangle with origin bottom left, rows from the bottom up; zeros outside the buffer.
    void readPixels(int x, int y, int w, int h, uint8_t* rgba) const;

    std::string typeNameForTests() const override { return "RenderTexture"; }

    RenderTexture();
    ~RenderTexture() override;

private:
    friend class CpuRaster;
    bool initWithSize(int width, int height, PixelFormat format);
    Renderer* renderer() const;

    int _width = 0;
    int _height = 0;
    PixelFormat _format = PixelFormat::RGBA8888;
    std::vector<uint8_t> _pixels;
    int _beginDepth = 0;
};

// The CPU model of drawing a sprite: its axis-aligned world bounding box is filled; each
// covered pixel (by its centre) samples the texture nearest-neighbour (a texture without
// decoded pixels, or no texture, counts as opaque white); the fragment is the texel tinted by
// the sprite's colour and opacity, unless a fragment model is registered for the program's
// fragment shader file; the sprite's blend function and the colour mask then apply.
class CpuRaster {
public:
    // texel: the sampled texel tinted by the sprite's colour and opacity (texture x v_color).
    using FragmentModel = std::function<Color4B(Color4B texel, const ProgramState& state)>;

    // fshPath as given to ShaderProgram::initWithFiles (a resolved full path matches too).
    // "raw/solidcolorshader.fsh" is registered by the engine: (u_color_red, 0, u_color_blue,
    // 255) where the texel's alpha is not 0, else transparent.
    static void registerFragmentModel(const std::string& fshPath, FragmentModel model);
    static void unregisterFragmentModel(const std::string& fshPath);
    static bool hasFragmentModel(const std::string& fshPath);

    // Renderer use: queues one sprite for the target.
    static void queueSprite(Renderer* renderer, RenderTexture* target, Sprite* sprite,
                            const AffineTransform& worldTransform);
};

}  // namespace engine
