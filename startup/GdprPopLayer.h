// The popup frame of the consent screens: a dark backdrop, a board, a hidden close button and
// five action slots (yes, no, OK, extra, hide).
#pragma once

#include "foundation/PopLayer.h"
#include "foundation/TnLayer.h"
#include "foundation/TouchSprite.h"

namespace engine {
class Scene;
class Sprite;
}  // namespace engine

// The owner fills the frame from outside: it adds its pictures to m_board and its actions through
// the add and set methods, then hands the popup to a parent layer.
class GdprPopLayer : public TnLayer {
 public:
    // The target is a plain pointer that is neither retained nor released. Running a slot with
    // either half missing does nothing, so callers need no test of their own.
    struct Slot {
        engine::Ref* target = nullptr;
        SEL_PopLayerFunc func = nullptr;
        bool isSet() const { return target && func; }
        void run() const {
            if (isSet()) (target->*func)();
        }
    };

    static GdprPopLayer* create();
    static engine::Scene* scene();

    GdprPopLayer();
    ~GdprPopLayer() override;
    bool init() override;

    // Each kind of button has one slot. A second call of the same kind adds another button, but
    // both then run the newer action.
    TouchSprite* addYesBtn(const char* image, engine::Ref* target, SEL_PopLayerFunc func, float x, float y);
    TouchSprite* addNoBtn(const char* image, engine::Ref* target, SEL_PopLayerFunc func, float x, float y);
    TouchSprite* addOkBtn(const char* image, engine::Ref* target, SEL_PopLayerFunc func, float x, float y);
    TouchSprite* addExtraBtn(const char* image, engine::Ref* target, SEL_PopLayerFunc func, float x, float y);
    void setYesClickFunc(engine::Ref* target, SEL_PopLayerFunc func);
    void setNoClickFunc(engine::Ref* target, SEL_PopLayerFunc func);
    void setOkClickFunc(engine::Ref* target, SEL_PopLayerFunc func);
    void setExtraClickFunc(engine::Ref* target, SEL_PopLayerFunc func);
    void setHideClickFunc(engine::Ref* target, SEL_PopLayerFunc func);
    void hide_CloseX_Btn();
    // Closes the popup without running any slot, unlike closeCallBack, which runs the hide slot
    // first.
    void OnClick_Hide_End();

    bool yesCallBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool noCallBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool okCallBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool extraCallBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool closeCallBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    std::string typeNameForTests() const override { return "GdprPopLayer"; }

    // Null until init has run. The layer holds it as a child, so this pointer adds no reference of
    // its own.
    engine::Sprite* m_board = nullptr;
    // Stays null when its image is missing, so test it before use.
    TouchSprite* m_closeButton = nullptr;
    Slot m_yes, m_no, m_ok, m_extra, m_hide;
    // Set by the first close and never cleared, so a popup cannot be shown again after closing;
    // create a new one.
    bool m_bClosed = false;

 private:
    TouchSprite* addButton(const char* image, SEL_ClickEvent callback, float x, float y);
    bool clicked(const Slot& slot, tagCLICK_EVENT_ID event, bool inside, bool close);
    void closeOnce();
};
