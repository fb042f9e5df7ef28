// The game's modal message popup: a dark backdrop, a nine-slice panel with a message,
// yes / no / ok buttons and a close button. A click plays the click sound, runs the
// bound slot and closes the popup once, through the owner's removeLayerLater.
#pragma once

#include "engine/Label.h"
#include "engine/Sprite.h"
#include "foundation/TnLayer.h"
#include "foundation/TouchSprite.h"

// Slot form: a member function of the target without arguments.
typedef void (engine::Ref::*SEL_PopLayerFunc)();
// The cast is checked by the compiler: the method must take no arguments, return void and belong
// to a class derived from engine::Ref. It does not check the target, which must really be an
// object of that class when the slot runs.
#define poplayer_selector(method) static_cast<SEL_PopLayerFunc>(&method)

// The slots are single fields, one per kind of button. Adding a second button of the same kind
// rebinds the slot, and both buttons then run the newer callback.
class PopLayer : public TnLayer {
public:
    static PopLayer* create();
    static engine::Scene* scene();

    using TnLayer::init;
    // Must succeed before any other method is used, since it creates the panel that sizing and
    // button building dereference.
    bool init() override;

    virtual engine::Label* getMessageLabel();
    virtual void setMessageLabel(engine::Label* label);  // replaces the pointer only

    void setPopSize(float w, float h);
    // A null text is shown as an empty message.
    void setMessage(const char* text);
    void setMessageColor(unsigned char r, unsigned char g, unsigned char b);
    void setMessageColor(const engine::Color3B& color) { setMessageColor(color.r, color.g, color.b); }
    // Replaces the wrapping area that setPopSize() derived from the panel width, until the next
    // setPopSize().
    void setMessageDimension(float w, float h);
    void setMessagePositionX(float f);
    void setMessagePositionY(float f);
    void hide_Back_Btn();
    void hide_Back_Img();
    void setBackground(engine::Sprite* sprite, float fx, float fy);
    // The full-screen dimmer behind the panel (opacity 196 unless a caller sets another).
    engine::Sprite* getBackdrop() const { return m_backdrop; }
    void setBackdropOpacity(unsigned char opacity);

    // Each add... method returns the new button, already a child of the panel, or nullptr if its
    // normal image could not be made. Coordinates are in the panel's space. Without a pressed
    // image a dimmed copy of the normal one is used.
    TouchSprite* addYesBtnFrame(const char* frame, float x, float y, engine::Ref* target, SEL_PopLayerFunc callback);
    TouchSprite* addNoBtnFrame(const char* frame, float x, float y, engine::Ref* target, SEL_PopLayerFunc callback);
    TouchSprite* addOkBtnFrame(const char* frame, float x, float y, engine::Ref* target, SEL_PopLayerFunc callback);
    TouchSprite* addYesBtnFrame(const char* normal, const char* pressed, float x, float y, engine::Ref* target,
                                SEL_PopLayerFunc callback);
    TouchSprite* addNoBtnFrame(const char* normal, const char* pressed, float x, float y, engine::Ref* target,
                               SEL_PopLayerFunc callback);
    TouchSprite* addOkBtnFrame(const char* normal, const char* pressed, float x, float y, engine::Ref* target,
                               SEL_PopLayerFunc callback);
    TouchSprite* addYesBtn(const char* file, float x, float y, engine::Ref* target, SEL_PopLayerFunc callback);
    TouchSprite* addNoBtn(const char* file, float x, float y, engine::Ref* target, SEL_PopLayerFunc callback);
    TouchSprite* addOkBtn(const char* file, float x, float y, engine::Ref* target, SEL_PopLayerFunc callback);
    TouchSprite* addYesBtn(const char* normal, const char* pressed, float x, float y, engine::Ref* target,
                           SEL_PopLayerFunc callback);
    TouchSprite* addNoBtn(const char* normal, const char* pressed, float x, float y, engine::Ref* target,
                          SEL_PopLayerFunc callback);
    TouchSprite* addOkBtn(const char* normal, const char* pressed, float x, float y, engine::Ref* target,
                          SEL_PopLayerFunc callback);

    // Despite the name this is not the "no" button's callback: it runs from the destructor when
    // the popup goes away without having been closed.
    void setNoClickFunc(engine::Ref* target, SEL_PopLayerFunc callback);
    // Runs for the close button, and for the back key when no "no" slot is bound and the close
    // button is visible.
    void setHideClickFunc(engine::Ref* target, SEL_PopLayerFunc callback);

    // Closes once without a sound or a slot (bound to buttons that only dismiss).
    void OnClick_Hide_End();

    // The handlers pass their own slot to clicked() and return its answer; sender, touch and tag
    // are ignored.
    bool yesCallBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool noCallBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool okCallBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool OnClick_Hide(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void onKeyPressed(engine::KeyCode key, engine::Event* event) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    std::string typeNameForTests() const override { return "PopLayer"; }

    PopLayer();
    ~PopLayer() override;

    // A callback bound to an object. Both parts must be set for it to count as bound, so a target
    // without a function is skipped quietly.
    struct Slot {
        engine::Ref* target = nullptr;  // not retained
        SEL_PopLayerFunc func = nullptr;
        void run() const {
            if (target != nullptr && func != nullptr) (target->*func)();
        }
        bool isSet() const { return target != nullptr && func != nullptr; }
    };

    // The size last given to setPopSize(). The message and background methods read the panel's
    // content size instead.
    engine::Size m_popSize;
    engine::Sprite* m_backdrop;
    engine::NineSliceSprite* m_panel;
    TouchSprite* m_closeButton;
    // Set by the first closeOnce() and not cleared again in this class, so a closed popup cannot
    // be reused.
    bool m_bClosing;
    Slot m_yes;
    Slot m_no;
    Slot m_ok;
    Slot m_noClick;
    Slot m_hide;
    // May be null. A label put in by setMessageLabel() is neither added to the panel nor retained
    // here, so its owner must keep it alive while the message setters can reach it.
    engine::Label* m_messageLabel;

protected:
    void closeOnce();
    bool clicked(const Slot& slot, tagCLICK_EVENT_ID event, bool inside);
    TouchSprite* addButton(Slot& slot, SEL_ClickEvent handler, int z, const char* normal, const char* pressed,
                           bool fromFrames, float x, float y, engine::Ref* target, SEL_PopLayerFunc callback);
};
