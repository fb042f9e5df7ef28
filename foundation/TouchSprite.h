// The game's button: a sprite with normal, selected and disabled image children that
// reports the touches it receives to one member function of a target (the button
// callback). Also the free functions on the node tree.
#pragma once

#include <vector>

#include "engine/Events.h"
#include "engine/Sprite.h"

enum tagCLICK_EVENT_ID {
    CLICK_EVENT_BEGAN = 0,
    CLICK_EVENT_MOVED = 1,
    CLICK_EVENT_ENDED = 2,
};

// (sender, touch, event, sender's tag, touch inside the sender) -> the target takes the touch.
typedef bool (engine::Ref::*SEL_ClickEvent)(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event,
                                            int tag, bool inside);
#define click_selector(method) static_cast<SEL_ClickEvent>(&method)

class TouchSprite : public engine::Sprite {
public:
    enum { kNormalTag = 10, kSelectedTag = 20, kDisabledTag = 30 };
    enum { kNormalZ = -30, kSelectedZ = -20, kDisabledZ = -10 };

    static TouchSprite* create(const char* normal, const char* selected, const char* disabled, engine::Ref* target,
                               SEL_ClickEvent callback);
    static TouchSprite* createWithSpriteFrameName(const char* normal, const char* selected, const char* disabled,
                                                  engine::Ref* target, SEL_ClickEvent callback);

    virtual bool initWithNormalImage(const char* normal, const char* selected, const char* disabled,
                                     engine::Ref* target, SEL_ClickEvent callback);
    virtual bool initWithNormalImageFrameName(const char* normal, const char* selected, const char* disabled,
                                              engine::Ref* target, SEL_ClickEvent callback);
    virtual bool initWithNormalSprite(engine::Node* normal, engine::Node* selected, engine::Node* disabled,
                                      engine::Ref* target, SEL_ClickEvent callback);

    // Single-touch handlers: bound to a listener that is never registered.
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchMoved(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);
    virtual void onTouchCancelled(engine::Touch* touch, engine::Event* event);
    // Multi-touch handlers: the ones input reaches.
    virtual void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event);
    virtual void touchDelegateRetain();
    virtual void touchDelegateRelease();
    virtual void selected();
    virtual void unselected();
    virtual bool isSelected();
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled();
    virtual void updateImagesVisibility();

    void setCallBack(engine::Ref* target, SEL_ClickEvent callback);
    void setTouchEnable(bool on) { m_bTouchEnable = on; }
    bool getTouchEnable() const { return m_bTouchEnable; }

    void setNormalImage(engine::Node* image);
    void setSelectedImage(engine::Node* image);
    void setDisabledImage(engine::Node* image);
    engine::Node* getNormalImage() const { return m_pNormalImage; }
    engine::Node* getSelectedImage() const { return m_pSelectedImage; }
    engine::Node* getDisabledImage() const { return m_pDisabledImage; }
    void setSelectedImageAutoCreate();
    void setDisabledImageAutoCreate();

    // (-ax * w, -ay * h, w, h) in the sprite's own coordinates.
    engine::Rect rect();
    bool containsTouchLocation(engine::Touch* touch);
    static bool getIsParentVisible(engine::Node* node);
    bool OnClick(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    void onEnter() override;
    void onExit() override;
    void setVisible(bool visible) override;
    void setOpacity(uint8_t opacity) override;
    void setColor(const engine::Color3B& color) override;

    std::string typeNameForTests() const override { return "TouchSprite"; }

    TouchSprite();
    ~TouchSprite() override;

    tagCLICK_EVENT_ID m_clickEvent;
    engine::TouchListenerOneByOne* m_singleTouchListener;
    engine::TouchListenerAllAtOnce* m_multiTouchListener;
    // Screens also write this directly to switch a button off for touch without changing its look.
    bool m_bTouchEnable;
    bool m_bSelected;
    bool m_bEnabled;
    engine::Ref* m_pTarget;  // not retained
    SEL_ClickEvent m_pCallback;
    engine::Node* m_pNormalImage;
    engine::Node* m_pSelectedImage;
    engine::Node* m_pDisabledImage;
    bool m_bTracking;

protected:
    bool canReport();
    bool report(engine::Touch* touch, tagCLICK_EVENT_ID event, bool inside);
    void installImage(engine::Node* image, int z, int tag);
    void bindListeners();
};

// ---- node-tree functions ----
void childAllPauseActionScheduler(engine::Node* node);
void childAllResumeActionScheduler(engine::Node* node);
bool getIsParentVisible(engine::Node* node);
bool childContainTouch(engine::Node* node, engine::Touch* touch);
engine::Vec2 getParentPos(engine::Node* node);
float getScaleXAdd(engine::Node* node, float x);
float getScaleYAdd(engine::Node* node, float y);
