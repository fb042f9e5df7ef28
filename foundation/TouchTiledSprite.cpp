/*
 * Builds a touch button whose normal image is switched between frames of a retained list. Creation
 * loads up to three image files, makes the normal texture frame 0 and leaves the button wiring to
 * TouchSprite. The frame list, its count and the tile index are shared state: the add, remove and
 * replace methods edit the list, and showTile copies the frame at the index onto the normal image.
 * The touch handlers update the pressed look and pass single-finger touches on through canReport
 * and report.
 */
#include "foundation/TouchTiledSprite.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Texture.h"

using namespace engine;

namespace {
// The rectangle starts at 0,0 and has the texture's pixel size, so the frame covers the entire
// texture. A null texture gives a null frame, which addFrame ignores.
SpriteFrame* wholeTextureFrame(Texture* tex) {
    if (tex == nullptr) return nullptr;
    return SpriteFrame::createFromTexture(
        tex, Rect(0, 0, static_cast<float>(tex->getPixelsWide()), static_cast<float>(tex->getPixelsHigh())));
}
}  // namespace

TouchTiledSprite::TouchTiledSprite() : m_pFrames(new std::vector<SpriteFrame*>()), m_nTileIndex(0), m_nCount(0) {}

// Releases once per entry, matching the retain made when that entry went in. A frame listed twice
// was retained twice.
TouchTiledSprite::~TouchTiledSprite() {
    for (SpriteFrame* f : *m_pFrames) f->release();
    delete m_pFrames;
}

TouchTiledSprite* TouchTiledSprite::create(const char* normal, const char* selected, const char* disabled, Ref* target,
                                           SEL_ClickEvent callback) {
    TouchTiledSprite* s = new TouchTiledSprite();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    // The images go in only after the plain sprite init has succeeded; until autorelease the
    // object is owned here, so a failed init can delete it directly.
    s->initWithNormalImage(normal, selected, disabled, target, callback);
    s->autorelease();
    return s;
}

bool TouchTiledSprite::initWithNormalImage(const char* normal, const char* selected, const char* disabled,
                                           Ref* target, SEL_ClickEvent callback) {
    Sprite* n = normal != nullptr ? Sprite::createFromFile(normal) : nullptr;
    // Added before initWithNormalSprite runs, so the count is already above zero when that method
    // decides whether to show a tile.
    if (n != nullptr) addFrame(wholeTextureFrame(n->getTexture()));
    Node* s = selected != nullptr ? Sprite::createFromFile(selected) : nullptr;
    Node* d = disabled != nullptr ? Sprite::createFromFile(disabled) : nullptr;
    return initWithNormalSprite(n, s, d, target, callback);
}

bool TouchTiledSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Ref* target,
                                            SEL_ClickEvent callback) {
    TouchSprite::initWithNormalSprite(normal, selected, disabled, target, callback);
    if (m_nCount > 0) {
        m_nTileIndex = 0;
        showTile();
    }
    return true;
}

// Precondition: the list is not empty and m_nTileIndex is inside it, because nothing is checked
// here; callers test m_nCount and set the index first. A normal image that is null or not a Sprite
// is left alone.
void TouchTiledSprite::showTile() {
    if (Sprite* n = dynamic_cast<Sprite*>(m_pNormalImage)) n->setFrame((*m_pFrames)[static_cast<size_t>(m_nTileIndex)]);
}

void TouchTiledSprite::addFrame(SpriteFrame* frame) {
    if (frame == nullptr) return;
    frame->retain();
    m_pFrames->push_back(frame);
    ++m_nCount;
}

// An index equal to m_nCount is accepted and appends: with two frames, index 2 adds at the end and
// index 3 is ignored. m_nCount must change together with the list, since the range checks rely on
// it.
void TouchTiledSprite::addFrame(SpriteFrame* frame, int index) {
    if (frame == nullptr || index < 0 || index > m_nCount) return;
    frame->retain();
    m_pFrames->insert(m_pFrames->begin() + index, frame);
    ++m_nCount;
}

void TouchTiledSprite::removeFrame(int index) {
    if (index < 0 || index >= m_nCount) return;
    (*m_pFrames)[static_cast<size_t>(index)]->release();
    m_pFrames->erase(m_pFrames->begin() + index);
    --m_nCount;
}

// Removes the first match only, so a frame listed twice stays in once, still holding its other
// retain.
void TouchTiledSprite::removeFrame(SpriteFrame* frame) {
    auto it = std::find(m_pFrames->begin(), m_pFrames->end(), frame);
    if (frame == nullptr || it == m_pFrames->end()) return;
    (*it)->release();
    m_pFrames->erase(it);
    --m_nCount;
}

void TouchTiledSprite::replaceFrame(SpriteFrame* oldFrame, SpriteFrame* newFrame) {
    if (oldFrame == nullptr || newFrame == nullptr) return;
    auto it = std::find(m_pFrames->begin(), m_pFrames->end(), oldFrame);
    if (it == m_pFrames->end()) return;
    // Retaining first keeps the frame alive when oldFrame and newFrame are the same object and the
    // list holds its last reference.
    newFrame->retain();
    oldFrame->release();
    *it = newFrame;
}

// An index outside the list falls back to 0: with three frames, both 5 and -1 select frame 0. With
// no frames the stored index stays as it was.
void TouchTiledSprite::setTileIndex(int index) {
    if (m_nCount <= 0) return;
    m_nTileIndex = (index >= 0 && index < m_nCount) ? index : 0;
    showTile();
}

// Swaps the image and keeps the front of the list in step with it. With frames A, B, C and a new
// sprite X, A is removed and X's frame goes in at 0, giving X, B, C; a tile index of 1 still shows
// B. Passing the current image changes nothing.
void TouchTiledSprite::setNormalImage(Node* image) {
    if (image == m_pNormalImage) return;
    if (m_pNormalImage != nullptr) {
        removeChild(m_pNormalImage, true);
        if (!m_pFrames->empty()) removeFrame(0);  // the frame that came from the old image
    }
    // Set before showTile below, which writes the frame into whatever m_pNormalImage points to.
    m_pNormalImage = image;
    if (image != nullptr) {
        installImage(image, kNormalZ, kNormalTag);
        if (Sprite* s = dynamic_cast<Sprite*>(image)) {
            SpriteFrame* f = s->getTexture() != nullptr ? SpriteFrame::createFromTexture(s->getTexture(), s->getTextureRect())
                                                        : nullptr;
            addFrame(f, 0);
        }
        setContentSize(image->getContentSize());
    }
    if (m_nCount > 0) {
        // A new image that yields no frame leaves the list one shorter, so an index on the old
        // last entry goes back to 0.
        m_nTileIndex = (m_nTileIndex >= 0 && m_nTileIndex < m_nCount) ? m_nTileIndex : 0;
        showTile();
    }
    updateImagesVisibility();
}

void TouchTiledSprite::setSelectedImageAutoCreate() {
    Sprite* n = dynamic_cast<Sprite*>(m_pNormalImage);
    if (n == nullptr || n->getTexture() == nullptr) return;
    Sprite* pressed = Sprite::createFromTexture(n->getTexture());
    if (pressed == nullptr) return;
    float w = m_pNormalImage->getContentSize().width;
    // Shrinks the pressed copy by one unit of width, scaling both axes alike: a width of 100 gives
    // 0.99. The width test avoids dividing by zero.
    pressed->setScale(w > 0 ? (w - 1) / w : 1.0f);
    pressed->setOpacity(200);
    setSelectedImage(pressed);
}

void TouchTiledSprite::setDisabledImageAutoCreate() {
    Sprite* n = dynamic_cast<Sprite*>(m_pNormalImage);
    if (n == nullptr || n->getTexture() == nullptr) return;
    Sprite* dim = Sprite::createFromTexture(n->getTexture());
    if (dim == nullptr) return;
    dim->setColor(Color3B(55, 55, 55));
    dim->setOpacity(196);
    setDisabledImage(dim);
}

void TouchTiledSprite::onTouchEnded(Touch* touch, Event*) {
    m_clickEvent = CLICK_EVENT_ENDED;
    if (canReport()) {
        report(touch, CLICK_EVENT_ENDED, containsTouchLocation(touch));
        unselected();
    }
}

// Two or more fingers are ignored; leaving the sprite does not stop the event.
void TouchTiledSprite::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (touches.size() >= 2) return;
    TouchSprite::onTouchesBegan(touches, event);
}

void TouchTiledSprite::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    // Requires exactly one touch and an active track. The pressed look then follows the finger,
    // even when canReport turns the report down.
    if (!m_multiTouchListener->isEnabled() || touches.size() != 1 || !m_bTracking) return;
    Touch* touch = touches[0];
    m_clickEvent = CLICK_EVENT_MOVED;
    bool inside = containsTouchLocation(touch);
    if (inside)
        selected();
    else
        unselected();
    if (canReport()) {
        // The callback may drop the last outside reference to this button, so it is held until the
        // report has returned.
        retain();
        if (report(touch, CLICK_EVENT_MOVED, inside)) event->stopPropagation();
        release();
    }
}

void TouchTiledSprite::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (!m_multiTouchListener->isEnabled() || touches.size() != 1 || !m_bTracking) return;
    Touch* touch = touches[0];
    m_clickEvent = CLICK_EVENT_ENDED;
    bool inside = containsTouchLocation(touch);
    if (canReport()) {
        // The look and the tracking flag are reset before the callback runs, so the target sees a
        // button already at rest. The inside test was made earlier, while the pressed state was
        // still in place.
        unselected();
        m_bTracking = false;
        retain();
        if (report(touch, CLICK_EVENT_ENDED, inside)) event->stopPropagation();
        release();
    }
}

// Naming Sprite skips the TouchSprite override.
void TouchTiledSprite::setVisible(bool visible) { Sprite::setVisible(visible); }
void TouchTiledSprite::setColor(const Color3B& color) { Sprite::setColor(color); }
