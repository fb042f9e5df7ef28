/*
 * Decides whether sprites overlap by drawing them into an off-screen texture and reading the
 * pixels back. For a pair, the world bounding boxes are compared first; only overlapping boxes
 * lead to a draw, one sprite in red and the other in blue, added together. A pixel holding both
 * colours is a hit. Drawing and reading are queued and take effect in render(), so the buffer is
 * valid only after that call. The texture, the reader and its buffer are shared by all tests, so
 * each test overwrites the last result.
 */
#include "foundation/PixelCollision.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Renderer.h"

using namespace engine;

namespace {

PixelCollision* s_instance = nullptr;

// The sprite alone is drawn at its world position (without its ancestors' scale).
Vec2 worldPositionOf(Node* node) {
    // A node's position is relative to its parent, so the parent does the conversion; without a
    // parent the position is used as it is.
    Node* parent = node->getParent();
    return parent != nullptr ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

// ---- reader node ----

PixelCollision::PixelReaderNode* PixelCollision::PixelReaderNode::create(const Vec2& origin, const Size& size) {
    PixelReaderNode* n = new PixelReaderNode();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->setReadRect(origin, size);
    n->autorelease();
    return n;
}

void PixelCollision::PixelReaderNode::setReadRect(const Vec2& origin, const Size& size) {
    m_readOrigin = origin;
    m_readSize = size;
    // Four bytes per pixel: a 10 by 5 area needs 200. Negative sides count as 0, and the buffer
    // only grows, so it can be longer than the current area needs.
    size_t needed = static_cast<size_t>(size.width > 0 ? size.width : 0) *
                    static_cast<size_t>(size.height > 0 ? size.height : 0) * 4;
    if (needed > m_buffer.size()) m_buffer.resize(needed);
}

void PixelCollision::PixelReaderNode::clearBuffer() { std::fill(m_buffer.begin(), m_buffer.end(), 0); }

void PixelCollision::PixelReaderNode::draw(Renderer* renderer, const AffineTransform&) {
    // Reads when the queue runs, from the target current at that point.
    renderer->addOwnedCommand([this, renderer] {
        // The rectangle is looked up when the command runs, so it must stay unchanged, and the
        // node alive, until render() is done.
        int w = static_cast<int>(m_readSize.width), h = static_cast<int>(m_readSize.height);
        if (w <= 0 || h <= 0) return;
        renderer->readPixels(static_cast<int>(m_readOrigin.x), static_cast<int>(m_readOrigin.y), w, h, m_buffer.data());
    });
}

// ---- collision ----

PixelCollision* PixelCollision::getInstance() {
    // A fresh engine (tests) starts without the old instance.
    static const int resetHook = engine::registerResetHook([] { PixelCollision::destroyInstance(); });
    (void)resetHook;
    if (s_instance == nullptr) s_instance = new PixelCollision();
    return s_instance;
}

void PixelCollision::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

PixelCollision::PixelCollision() : m_program(new ShaderProgram()), m_renderTexture(nullptr), m_reader(nullptr) {
    m_program->initWithFiles("raw/solidcolorshader.vsh", "raw/solidcolorshader.fsh");
    // Attribute locations take effect at link time, so they are bound before link().
    m_program->bindAttribute(ShaderProgram::ATTRIBUTE_POSITION, ShaderProgram::VERTEX_ATTRIB_POSITION);
    m_program->bindAttribute(ShaderProgram::ATTRIBUTE_COLOR, ShaderProgram::VERTEX_ATTRIB_COLOR);
    m_program->bindAttribute(ShaderProgram::ATTRIBUTE_TEX_COORD, ShaderProgram::VERTEX_ATTRIB_TEX_COORD);
    m_program->link();
    m_program->refreshStandardUniforms();

    Size screen = Director::getInstance()->getVisibleSize();
    m_renderTexture = RenderTexture::create(static_cast<int>(screen.width), static_cast<int>(screen.height),
                                            PixelFormat::RGBA8888);
    // Held for the lifetime of this object. When creation failed the pointer stays null and the
    // pixel tests report no collision.
    if (m_renderTexture != nullptr) m_renderTexture->retain();
    m_reader = PixelReaderNode::create(Vec2(0, 0), Size(1, 1));
    m_reader->retain();
}

PixelCollision::~PixelCollision() {
    if (m_renderTexture != nullptr) m_renderTexture->release();
    m_reader->release();
    m_program->release();
}

Rect PixelCollision::getIntersection(const Rect& r1, const Rect& r2) {
    // The larger of the minimums and the smaller of the maximums: (0,0,10,10) and (6,4,10,10) give
    // (6,4,4,6). Disjoint rectangles would give negative sizes, so callers check for an overlap
    // first.
    float minX = std::max(r1.getMinX(), r2.getMinX());
    float minY = std::max(r1.getMinY(), r2.getMinY());
    float maxX = std::min(r1.getMaxX(), r2.getMaxX());
    float maxY = std::min(r1.getMaxY(), r2.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void PixelCollision::renderSprite(Sprite* sprite, int red, int blue) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Overwrites the sprite's own position; the caller has to save it beforehand and hand it to
    // resetSprite afterwards.
    sprite->setPosition(worldPositionOf(sprite));
    ProgramState* state = ProgramState::forProgram(m_program);
    state->setUniform("u_color_red", red);
    state->setUniform("u_color_blue", blue);
    sprite->setProgram(m_program);
    sprite->setProgramState(state);
    // Adding keeps the first sprite's red where the second one's blue lands on it; a replacing
    // blend would lose the overlap.
    sprite->setBlendFunc(BlendFunc::ADDITIVE);
    renderer->drawSprite(sprite, sprite->getNodeToParentTransform());
}

void PixelCollision::resetSprite(Sprite* sprite, const Vec2& position) {
    // Puts back the standard program and premultiplied blending, not whatever the sprite used
    // before the test.
    ShaderProgram* standard = ProgramCache::getInstance()->getProgram(ProgramCache::STANDARD_TEXTURE_COLOR_NO_MVP);
    sprite->setProgram(standard);
    sprite->setProgramState(ProgramState::forProgram(standard));
    sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    sprite->setPosition(position);
}

bool PixelCollision::pixelTest(Sprite* a, Sprite* b, const Rect& area, std::vector<Vec2>* hits) {
    if (m_renderTexture == nullptr) return false;
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Saved before renderSprite moves both sprites to world positions.
    const Vec2 posA = a->getPosition(), posB = b->getPosition();

    m_renderTexture->beginWithClear(0, 0, 0, 0);
    renderSprite(a, 255, 0);
    renderSprite(b, 0, 255);
    m_reader->setReadRect(area.origin, area.size);
    m_reader->clearBuffer();
    // Queued after both sprites and before end(), so the read sees the finished drawing while the
    // texture is still the target.
    m_reader->visit(renderer, AffineTransform::IDENTITY);
    m_renderTexture->end();
    // Runs the queue; until here the buffer holds only zeros.
    renderer->render();

    resetSprite(a, posA);
    resetSprite(b, posB);

    const int w = static_cast<int>(area.size.width), h = static_cast<int>(area.size.height);
    bool collided = false;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows follow each other without padding: with w of 10, pixel (3,2) starts at byte (2
            // * 10 + 3) * 4 = 92, with red at 92 and blue at 94.
            const unsigned char* p = &m_reader->m_buffer[(static_cast<size_t>(y) * w + x) * 4];
            if (p[0] != 0 && p[2] != 0) {
                collided = true;
                // Without a list one hit settles the answer; with one, the scan goes on to collect
                // every hit, in world coordinates.
                if (hits == nullptr) return true;
                hits->push_back(Vec2(area.origin.x + x, area.origin.y + y));
            }
        }
    }
    return collided;
}

bool PixelCollision::collidesWithSprite(Sprite* a, Sprite* b, bool pixelExact) {
    if (a == nullptr || b == nullptr) return false;
    Rect ra = a->getWorldBoundingBox(), rb = b->getWorldBoundingBox();
    bool boxes = ra.intersectsRect(rb);
    // Separate boxes cannot share a pixel, so the costly draw is skipped; without pixelExact the
    // box result is final.
    if (!boxes || !pixelExact) return boxes;
    return pixelTest(a, b, getIntersection(ra, rb), nullptr);
}

bool PixelCollision::collidesWithPoint(Sprite* sprite, const Vec2& point) {
    if (sprite == nullptr || m_renderTexture == nullptr) return false;
    Renderer* renderer = Director::getInstance()->getRenderer();
    const Vec2 pos = sprite->getPosition();
    m_renderTexture->beginWithClear(0, 0, 0, 0);
    // Only red and alpha are written here, and the answer is taken from red. The sprite keeps its
    // own program, so unlike the pair test only its position has to be restored.
    renderer->setColorMask(true, false, false, true);
    sprite->setPosition(worldPositionOf(sprite));
    renderer->drawSprite(sprite, sprite->getNodeToParentTransform());
    m_reader->setReadRect(point, Size(1, 1));
    m_reader->clearBuffer();
    m_reader->visit(renderer, AffineTransform::IDENTITY);
    renderer->setColorMask(true, true, true, true);
    m_renderTexture->end();
    renderer->render();
    sprite->setPosition(pos);
    return m_reader->m_buffer[0] != 0;
}

bool PixelCollision::collidesWithSpriteDraw(DrawingNode* drawNode, Sprite* first, ...) {
    std::vector<Sprite*> sprites;
    va_list args;
    va_start(args, first);
    // The list ends at the first null pointer, so callers must pass a null Sprite* last; a null
    // first argument means no sprites.
    for (Sprite* s = first; s != nullptr; s = va_arg(args, Sprite*)) sprites.push_back(s);
    va_end(args);

    bool any = false;
    for (Sprite* a : sprites) {
        // Both orders of a pair are visited, so three mutually overlapping sprites take six tests.
        for (Sprite* b : sprites) {
            if (a == b) continue;
            Rect ra = a->getWorldBoundingBox(), rb = b->getWorldBoundingBox();
            if (!ra.intersectsRect(rb)) continue;
            std::vector<Vec2> hits;
            if (!pixelTest(a, b, getIntersection(ra, rb), &hits)) continue;
            any = true;
            if (drawNode != nullptr)
                for (const Vec2& p : hits) drawNode->drawPoint(p, 1, Color4F(0, 0, 1, 1));
        }
    }
    return any;
}

DrawingNode* PixelCollision::drawRect(const Rect& rect, const Color4F& color) {
    DrawingNode* node = DrawingNode::create();
    // Turns origin and size into two opposite corners: (10,20,30,40) is drawn from (10,20) to
    // (40,60).
    node->drawRect(rect.origin, Vec2(rect.getMaxX(), rect.getMaxY()), color);
    return node;
}
