/*
 * Keeps a frame size and a design size and converts points between them, scaling each axis
 * separately. Until a design size is set the frame stands in for it, so the scale is 1. Context
 * attributes are separate, process-wide state behind a mutex.
 */
#include "engine/View.h"

#include <mutex>

namespace engine {

namespace {
std::mutex g_attrMutex;
ContextAttributes g_attrs;
// Tells attributes that were set, even to the default values, from ones never set.
bool g_attrsSet = false;
}  // namespace

View* View::createWithRect(const std::string& title, const Rect& rect, float frameZoom) {
    View* v = new View();
    v->_title = title;
    v->_frame = Size(rect.size.width * frameZoom, rect.size.height * frameZoom);
    v->autorelease();
    return v;
}

View* View::createHeadless(const Size& frame) {
    View* v = new View();
    v->_title = "headless";
    v->_frame = frame;
    v->autorelease();
    return v;
}

void View::setFrameSize(float width, float height) { _frame = Size(width, height); }

void View::setDesignResolution(float width, float height, ResolutionPolicy policy) {
    // Rejected sizes leave the earlier resolution and policy in force, and keep a zero design size
    // out of the scale division.
    if (width <= 0.f || height <= 0.f) return;
    _design = Size(width, height);
    _designSet = true;
    _policy = policy;
}

Size View::getDesignResolution() const { return _designSet ? _design : _frame; }

float View::getScaleX() const {
    Size d = getDesignResolution();
    return d.width > 0.f ? _frame.width / d.width : 1.f;
}

float View::getScaleY() const {
    Size d = getDesignResolution();
    return d.height > 0.f ? _frame.height / d.height : 1.f;
}

// Flips y, as design space starts at the bottom. With a 720x1280 frame and a 360x640 design, pixel
// (100, 280) becomes (50, 500), and designToView reverses it.
Vec2 View::viewToDesign(const Vec2& p) const {
    return Vec2(p.x / getScaleX(), (_frame.height - p.y) / getScaleY());
}

Vec2 View::designToView(const Vec2& d) const {
    return Vec2(d.x * getScaleX(), _frame.height - d.y * getScaleY());
}

void View::setContextAttributes(const ContextAttributes& attrs) {
    std::lock_guard<std::mutex> lock(g_attrMutex);
    g_attrs = attrs;
    g_attrsSet = true;
}

ContextAttributes View::getContextAttributes() {
    std::lock_guard<std::mutex> lock(g_attrMutex);
    // Returns a copy made under the lock, so callers hold no reference to shared state.
    return g_attrs;
}

void View::resetContextAttributes() {
    std::lock_guard<std::mutex> lock(g_attrMutex);
    g_attrs = ContextAttributes();
    g_attrsSet = false;
}

bool View::contextAttributesSet() {
    std::lock_guard<std::mutex> lock(g_attrMutex);
    return g_attrsSet;
}

}  // namespace engine
