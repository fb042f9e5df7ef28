// Pixel-exact collision of sprites through off-screen rendering.
#pragma once

#include <vector>

#include "engine/DrawingNode.h"
#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/ShaderProgram.h"
#include "engine/Sprite.h"

// Shared instance that owns the shader, a texture of the visible screen size and the reader. Tests
// briefly change the sprites passed in and run the renderer's queue, so they don't belong in the
// middle of another draw pass.
class PixelCollision {
public:
    // Reads a rectangle of the current render target when drawn.
    class PixelReaderNode : public engine::Node {
    public:
        static PixelReaderNode* create(const engine::Vec2& origin, const engine::Size& size);
        void draw(engine::Renderer* renderer, const engine::AffineTransform& transform) override;
        void setReadRect(const engine::Vec2& origin, const engine::Size& size);
        void clearBuffer();
        // May be longer than the current rectangle needs; only the first width * height * 4 bytes
        // belong to the latest read.
        const std::vector<unsigned char>& getBuffer() const { return m_buffer; }
        engine::Vec2 m_readOrigin;
        engine::Size m_readSize;
        std::vector<unsigned char> m_buffer;  // 4 bytes per pixel

    private:
        void readPixels();
    };

    static PixelCollision* getInstance();
    static void destroyInstance();

    // A null sprite gives false; with pixelExact off only the world bounding boxes count.
    bool collidesWithSprite(engine::Sprite* a, engine::Sprite* b, bool pixelExact = true);
    bool collidesWithPoint(engine::Sprite* sprite, const engine::Vec2& point);
    // Debug form: every colliding pixel of every ordered pair is marked on drawNode.
    bool collidesWithSpriteDraw(engine::DrawingNode* drawNode, engine::Sprite* first, ...);
    // Meaningful only for rectangles that overlap.
    engine::Rect getIntersection(const engine::Rect& r1, const engine::Rect& r2);
    // Use with resetSprite, which undoes the changes to position, program and blending once the
    // queue has run.
    void renderSprite(engine::Sprite* sprite, int red, int blue);
    void resetSprite(engine::Sprite* sprite, const engine::Vec2& position);
    engine::DrawingNode* drawRect(const engine::Rect& rect, const engine::Color4F& color);

    ~PixelCollision();

    // All three are released in the destructor; m_renderTexture may be null.
    engine::ShaderProgram* m_program;
    engine::RenderTexture* m_renderTexture;
    PixelReaderNode* m_reader;

private:
    PixelCollision();
    bool pixelTest(engine::Sprite* a, engine::Sprite* b, const engine::Rect& area, std::vector<engine::Vec2>* hits);
};
