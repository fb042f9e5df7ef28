/*
 * Builds a sprite from a null-terminated list and lets the caller switch between its frames by
 * position. Both factories hand each frame they can get to addFrame, which keeps the list and its
 * count in step, and then show frame 0; setTileIndex picks another one later.
 */
#include "foundation/TiledSprite.h"

#include <cstdarg>

#include "engine/Director.h"
#include "engine/Texture.h"

using namespace engine;

TiledSprite::TiledSprite() : m_pFrames(new std::vector<SpriteFrame*>()), m_nTileIndex(0), m_nCount(0) {}

TiledSprite::~TiledSprite() {
    for (SpriteFrame* f : *m_pFrames) f->release();
    delete m_pFrames;
}

void TiledSprite::showFirstFrame() {
    if (m_nCount > 0) {
        m_nTileIndex = 0;
        setFrame((*m_pFrames)[0]);
    }
}

TiledSprite* TiledSprite::createWithSpriteFrameName(const char* name, ...) {
    TiledSprite* s = new TiledSprite();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    va_list args;
    va_start(args, name);
    // The named argument is the first entry, so a null one gives a sprite without frames.
    for (const char* n = name; n != nullptr; n = va_arg(args, const char*))
        s->addFrame(SpriteFrameCache::getInstance()->getFrame(n));
    va_end(args);
    s->showFirstFrame();
    s->autorelease();
    return s;
}

TiledSprite* TiledSprite::create(const char* file, ...) {
    TiledSprite* s = new TiledSprite();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    va_list args;
    va_start(args, file);
    for (const char* f = file; f != nullptr; f = va_arg(args, const char*)) {
        Texture* tex = Director::getInstance()->getTextureCache()->addImage(f);
        if (tex == nullptr) continue;
        s->addFrame(SpriteFrame::createFromTexture(
            tex, Rect(0, 0, static_cast<float>(tex->getPixelsWide()), static_cast<float>(tex->getPixelsHigh()))));
    }
    va_end(args);
    s->showFirstFrame();
    s->autorelease();
    return s;
}

void TiledSprite::addFrame(SpriteFrame* frame) {
    if (frame == nullptr) return;
    // Pairs with the release in the destructor.
    frame->retain();
    m_pFrames->push_back(frame);
    ++m_nCount;
}

void TiledSprite::setTileIndex(int index) {
    if (m_nCount <= 0) return;
    // With 3 frames, 2 stays 2, while 3 and -1 both become 0.
    m_nTileIndex = (index >= 0 && index < m_nCount) ? index : 0;
    setFrame((*m_pFrames)[static_cast<size_t>(m_nTileIndex)]);
}

// Centred on the origin whatever the anchor point is: 40 by 20 gives (-20, -10, 40, 20).
Rect TiledSprite::rect() {
    const Size& s = getContentSize();
    return Rect(-s.width / 2, -s.height / 2, s.width, s.height);
}
