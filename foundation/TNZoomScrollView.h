// A scroll view that also zooms its content with a two-finger pinch. One finger drags
// as the plain scroll view does, with the content kept over the view after every move.
#pragma once

#include <vector>

#include "engine/Events.h"
#include "engine/Layer.h"
#include "engine/ScrollView.h"

class TNZoomScrollView : public engine::ui::ScrollView {
public:
    static TNZoomScrollView* create();
    bool init() override;

    virtual void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event);
    // Bound to a single-touch listener that is never registered.
    virtual bool onZoomTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onZoomTouchMoved(engine::Touch* touch, engine::Event* event);
    virtual void onZoomTouchEnded(engine::Touch* touch, engine::Event* event);
    virtual void onZoomTouchCancelled(engine::Touch* touch, engine::Event* event);
    virtual void setOriginSize(const engine::Size& size);

    // The widget's single-touch steps: dragging.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void update(float dt) override;

    // The first size ever set is also the size at zoom 1.
    void setInnerContainerSize(const engine::Size& size);
    bool setZoom(float zoom);
    float getZoom() const { return m_zoom; }
    bool checkBoardPosition(const engine::Vec2& position);
    void moveInnerPosition(const engine::Vec2& delta);
    void stopScrolling();
    void initTouchesZoom();
    void setZoomScrollTouchEnabled(bool enabled);
    void setZoomSensitivity(float s) { m_zoomSensitivity = s; }
    void setMaxZoom(float z) { m_maxZoom = z; }
    void setMinZoom(float z) { m_minZoom = z; }
    void setZoomOn(bool on) { m_bZoomOn = on; }

    std::string typeNameForTests() const override { return "TNZoomScrollView"; }

    TNZoomScrollView();
    ~TNZoomScrollView() override;

    engine::TouchListenerAllAtOnce* m_multiTouchListener;
    engine::TouchListenerOneByOne* m_singleTouchListener;
    float m_lastPinchDistance;  // 0: no pinch under way
    float m_zoom;
    float m_zoomSensitivity;
    float m_minZoom;
    float m_maxZoom;
    bool m_bZoomOn;
    bool m_bOriginSizeSet;
    engine::Size m_originSize;

private:
    void pinchStep(engine::Touch* a, engine::Touch* b);
    engine::Layer* m_touchLayer;
};
