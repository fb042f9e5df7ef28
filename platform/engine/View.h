// The headless view: frame size in pixels and the design resolution.
#pragma once

#include <string>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

// Stored and reported only: the scale getters do not consult it, so both values stretch each axis
// independently.
enum class ResolutionPolicy { EXACT_FIT, UNDEFINED };

struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// Created through the static factories, which return an autoreleased object; a caller that keeps
// the view must retain it.
class View : public Ref {
public:
    // Only the size of rect is used, multiplied by frameZoom: 720x1280 at 0.5 gives a 360x640
    // frame. The origin is ignored.
    static View* createWithRect(const std::string& title, const Rect& rect, float frameZoom = 1.f);
    static View* create(const std::string& title) { return createWithRect(title, Rect(0, 0, 720, 1280)); }
    static View* createHeadless(const Size& frame);

    void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return _frame; }
    void setDesignResolution(float width, float height, ResolutionPolicy policy);
    void setDesignResolutionSize(float w, float h, ResolutionPolicy p) { setDesignResolution(w, h, p); }
    // The frame size until a design resolution was set.
    Size getDesignResolution() const;
    Size getDesignResolutionSize() const { return getDesignResolution(); }
    ResolutionPolicy getResolutionPolicy() const { return _policy; }
    float getScaleX() const;
    float getScaleY() const;
    // The whole design area counts as visible, with nothing cropped, which is why the visible
    // origin is zero.
    Size getVisibleSize() const { return getDesignResolution(); }
    Vec2 getVisibleOrigin() const { return Vec2::ZERO; }
    const std::string& getTitle() const { return _title; }

    // Pixels (origin top left) to design space and back.
    Vec2 viewToDesign(const Vec2& pixels) const;
    Vec2 designToView(const Vec2& design) const;

    // Shared by all views and independent of any instance, so it can be called before a view
    // exists.
    static void setContextAttributes(const ContextAttributes& attrs);
    static ContextAttributes getContextAttributes();
    static bool contextAttributesSet();
    static void resetContextAttributes();

    View() = default;

private:
    std::string _title;
    Size _frame;
    Size _design;
    // While false, _design is ignored and the design size follows later frame size changes.
    bool _designSet = false;
    ResolutionPolicy _policy = ResolutionPolicy::UNDEFINED;
};

}  // namespace engine
