/*
 * Builds sprite nodes from files, cached frames or bare textures, and keeps the reference counts
 * behind them. The create functions look up a texture or frame in its cache, run an init function
 * on a new node and hand the node back autoreleased, or return null. From then on a sprite shows
 * either a frame, which also dictates texture, rectangle and size, or a texture with its own
 * rectangle. Drawing passes the sprite itself to the renderer, which can read this state through
 * the getters.
 */
#include "engine/Sprite.h"

#include "engine/FileService.h"
#include "engine/Log.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

#include "engine/Renderer.h"
#include "engine/ShaderProgram.h"

namespace engine {

namespace {

template <class T>
void retainRef(T* p) {
    if (p) p->retain();
}

template <class T>
void releaseRef(T* p) {
    if (p) p->release();
}

// Args is deduced both from the init function's signature and from the values passed. For a const
// Rect& parameter the two disagree (const Rect& against Rect), so those callers spell the template
// arguments out, while the single SpriteFrame* of createFromFrame can be deduced.
template <class T, class... Args>
T* createWith(bool (T::*initFn)(Args...), Args... args) {
    T* node = new T();
    if (!(node->*initFn)(args...)) {
        // The node has not been autoreleased yet, so a failed init can delete it directly; after
        // autorelease the pool would release it a second time.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

}  // namespace

// ---- Sprite ----

Sprite::Sprite() { _anchorPoint = Vec2(0.5f, 0.5f); }

Sprite::~Sprite() {
    if (_texture) _texture->release();
    if (_frame) _frame->release();
    releaseRef(_program);
    releaseRef(_programState);
}

bool Sprite::init() { return Node::init(); }

bool Sprite::initWithTexture(Texture* texture, const Rect& rect) {
    // The null test comes first, so a missing texture fails before the node is initialised.
    if (!texture || !Node::init()) return false;
    setTextureInternal(texture);
    setTextureRect(rect);
    return true;
}

bool Sprite::initWithFrame(SpriteFrame* frame) {
    if (!frame || !Node::init()) return false;
    setFrame(frame);
    return true;
}

Sprite* Sprite::create() {
    auto* s = new Sprite();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createFromFile(const std::string& file) {
    Texture* t = TextureCache::getInstance()->addImage(file);
    if (!t) return nullptr;
    Sprite* s = createFromTexture(t);
    // Kept so that getFrameName has something to report: a sprite made from a texture has no frame
    // to ask.
    if (s) s->_fileName = file;
    return s;
}

Sprite* Sprite::createFromFile(const std::string& file, const Rect& rect) {
    Texture* t = TextureCache::getInstance()->addImage(file);
    if (!t) return nullptr;
    Sprite* s = createFromTexture(t, rect);
    if (s) s->_fileName = file;
    return s;
}

Sprite* Sprite::createFromFrameName(const std::string& name) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getFrame(name);
    if (!f) {
        diag("frame", "sprite frame not found: %s", name.c_str());
        return nullptr;
    }
    return createFromFrame(f);
}

Sprite* Sprite::createFromFrame(SpriteFrame* frame) { return createWith(&Sprite::initWithFrame, frame); }

Sprite* Sprite::createFromTexture(Texture* texture) {
    if (!texture) return nullptr;
    return createFromTexture(texture, Rect(Vec2(), texture->getContentSize()));
}

Sprite* Sprite::createFromTexture(Texture* texture, const Rect& rect) {
    return createWith<Sprite, Texture*, const Rect&>(&Sprite::initWithTexture, texture, rect);
}

void Sprite::setTextureInternal(Texture* texture) {
    if (texture == _texture) return;
    // The new texture is retained before the old one is released, so a release that sets off
    // further destruction cannot take the new one with it.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

void Sprite::setFrameInternal(SpriteFrame* frame) {
    if (frame == _frame) return;
    if (frame) frame->retain();
    if (_frame) _frame->release();
    _frame = frame;
}

// Takes texture, rectangle, rotation and size from the frame. The content size is the untrimmed
// one: a frame with a 20x30 rectangle and an original size of 32x32 gives a 32x32 node, while
// _rect stays 20x30.
void Sprite::setFrame(SpriteFrame* frame) {
    if (!frame) return;
    frame->retain();  // it may be the only holder of the frame we are about to drop
    setFrameInternal(frame);
    setTextureInternal(frame->getTexture());
    _rect = frame->getRect();
    _rectRotated = frame->isRotated();
    // The sprite no longer shows its file, so a frame without a name must not make getFrameName
    // report the old path.
    _fileName.clear();
    setContentSize(frame->getOriginalSize());
    frame->release();
}

void Sprite::setFrame(const std::string& name) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getFrame(name);
    if (!f) {
        diag("frame", "sprite frame not found: %s", name.c_str());
        return;
    }
    setFrame(f);
}

// A sprite without a stored frame gets a new autoreleased one on each call. It is not kept in
// _frame, so two calls give different pointers, and a caller that wants to hold one must retain
// it.
SpriteFrame* Sprite::getFrame() {
    if (_frame) return _frame;
    if (!_texture) return nullptr;
    return SpriteFrame::createFromTexture(_texture, _rect, _rectRotated, Vec2(), getContentSize());
}

void Sprite::setTexture(Texture* texture) {
    // Read before the swap below, which would overwrite the answer.
    bool hadTexture = _texture != nullptr;
    setTextureInternal(texture);
    // A frame left here would still be returned by getFrame, along with its old texture.
    setFrameInternal(nullptr);
    // Only a sprite with no earlier texture and an empty rectangle takes the whole image.
    // Exchanging one texture for another keeps the current rectangle and content size.
    if (texture && !hadTexture && _rect.size == Size::ZERO) setTextureRect(Rect(Vec2(), texture->getContentSize()));
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmed) {
    _rect = rect;
    _rectRotated = rotated;
    setContentSize(untrimmed);
}

void Sprite::setProgram(ShaderProgram* program) {
    if (program == _program) return;
    retainRef(program);
    releaseRef(_program);
    _program = program;
}

void Sprite::setProgramState(ProgramState* state) {
    if (state == _programState) return;
    retainRef(state);
    releaseRef(_programState);
    _programState = state;
}

std::string Sprite::getFrameName() const {
    // A frame gets its name when the frame cache adds it; frames made straight from a texture have
    // none and fall through to the file path.
    if (_frame && !_frame->getName().empty()) return _frame->getName();
    return _fileName;
}

std::string Sprite::describeForTests() const { return getFrameName(); }

// ---- NineSliceSprite ----

NineSliceSprite::NineSliceSprite() { _anchorPoint = Vec2(0.5f, 0.5f); }

NineSliceSprite::~NineSliceSprite() {
    if (_frame) _frame->release();
}

bool NineSliceSprite::initWithFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !Node::init()) return false;
    // Runs once on a new object from createWith, so there is no earlier frame to release. The
    // destructor gives this reference back.
    frame->retain();
    _frame = frame;
    _capInsets = capInsets;
    setContentSize(frame->getOriginalSize());
    return true;
}

NineSliceSprite* NineSliceSprite::createFromFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getFrame(name);
    if (!f) {
        diag("frame", "sprite frame not found: %s", name.c_str());
        return nullptr;
    }
    return createWith<NineSliceSprite, SpriteFrame*, const Rect&>(&NineSliceSprite::initWithFrame, f, capInsets);
}

NineSliceSprite* NineSliceSprite::createFromFile(const std::string& file, const Rect& capInsets) {
    Texture* t = TextureCache::getInstance()->addImage(file);
    if (!t) return nullptr;
    // The frame covers the whole image and is never put in the frame cache. It stays nameless,
    // which is why the file path is stored below, and it lives on through the reference the sprite
    // takes.
    SpriteFrame* f = SpriteFrame::createFromTexture(t, Rect(Vec2(), t->getContentSize()));
    NineSliceSprite* s =
        createWith<NineSliceSprite, SpriteFrame*, const Rect&>(&NineSliceSprite::initWithFrame, f, capInsets);
    if (s) s->_fileName = file;
    return s;
}

std::string NineSliceSprite::getFrameName() const {
    if (_frame && !_frame->getName().empty()) return _frame->getName();
    return _fileName;
}

void Sprite::draw(Renderer* renderer, const AffineTransform& world) {
    if (renderer) renderer->drawSprite(this, world);
}

}  // namespace engine
