// Pictures of a scene tree: a CPU painter that walks any engine::Node tree in the engine's draw
// order and rasterises what a person would see (sprites with their textures, nine-slice
// sprites, colour layers, bitmap-font and system-font labels, render textures), and a PNG
// writer. The host's snapshots and its window draw through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {
class Node;
}

namespace picture {

constexpr int kDesignWidth = 720;
constexpr int kDesignHeight = 1280;

// Opaque RGBA8 pixels, rows from the top down; one pixel per design point.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    // (x, y) with y from the top; transparent black outside.
    engine::Color4B at(int x, int y) const;
    // The same in design coordinates (origin bottom left), as tests and scenes place nodes.
    engine::Color4B atDesign(float x, float y) const;
};

// What the last paint drew.
struct PaintStats {
    int sprites = 0;
    int nineSlices = 0;
    int colorLayers = 0;
    int labels = 0;
    int glyphs = 0;
    int renderTextures = 0;
    int primitives = 0;
};

class Painter {
public:
    explicit Painter(int width = kDesignWidth, int height = kDesignHeight);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Clears to `background` and draws the tree under root (root included). Hidden nodes and
    // everything below them are skipped; children with a negative z go under their parent,
    // the rest over it, equal z in the order they were added.
    void paint(engine::Node* root, engine::Color4B background = engine::Color4B(0, 0, 0, 255));

    const Canvas& canvas() const;
    const PaintStats& stats() const;
    // The TrueType file system-font labels are drawn with ("" when none was found: those
    // labels then draw nothing).
    const std::string& systemFontFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The system font: $GAME_HOST_FONT when it names a file, else the build's DejaVu Sans;
// "" when neither exists.
std::string findSystemFont();

// Writes the canvas as an 8-bit RGB PNG; false with a reason in `error`.
bool writePng(const Canvas& canvas, const std::string& path, std::string& error);

}  // namespace picture
