// Menus of tappable items: an item is activated by a touch that ends on it.
#pragma once

#include <functional>

#include "engine/Events.h"
#include "engine/Layer.h"
#include "engine/Node.h"

namespace engine {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref*)>;

    static MenuItem* create(Callback callback = nullptr);

    virtual void setEnabled(bool on) { _enabled = on; }
    bool isEnabled() const { return _enabled; }
    virtual void selected() { _selected = true; }
    virtual void unselected() { _selected = false; }
    bool isSelected() const { return _selected; }
    // Calls the callback with the item as sender (nothing when disabled).
    virtual void activate();
    void setCallback(Callback callback) { _callback = std::move(callback); }

    std::string typeNameForTests() const override { return "MenuItem"; }

    MenuItem();

protected:
    Callback _callback;
    bool _enabled = true;
    bool _selected = false;
};

// Shows the normal, selected or disabled image as the state asks; a missing selected or
// disabled image falls back to the normal one.
class SpriteMenuItem : public MenuItem {
public:
    static SpriteMenuItem* create(Node* normal, Node* selected, Node* disabled, Callback callback);
    static SpriteMenuItem* create(Node* normal, Node* selected, Callback callback);

    void setEnabled(bool on) override;
    void selected() override;
    void unselected() override;

    Node* getNormalImage() const { return _normal; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabled; }
    // The image shown now.
    Node* getShownImage() const;

    std::string typeNameForTests() const override { return "SpriteMenuItem"; }
    std::string describeForTests() const override;

    SpriteMenuItem();

private:
    bool initWithImages(Node* normal, Node* selected, Node* disabled, Callback callback);
    void updateImages();

    Node* _normal = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabled = nullptr;
};

class Menu : public Layer {
public:
    static Menu* create();
    // Null-terminated list of items.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    bool init() override;
    void setEnabled(bool on) { _enabled = on; }
    bool isEnabled() const { return _enabled; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

    void onEnter() override;
    void onExit() override;

    std::string typeNameForTests() const override { return "Menu"; }

    Menu();
    ~Menu() override;

private:
    bool touchBegan(Touch* touch, Event* event);
    void touchMoved(Touch* touch, Event* event);
    void touchEnded(Touch* touch, Event* event);
    void touchCancelled(Touch* touch, Event* event);
    MenuItem* itemAt(const Vec2& world);
    void setSelected(MenuItem* item);

    bool _enabled = true;
    TouchListenerOneByOne* _listener = nullptr;
    MenuItem* _selectedItem = nullptr;  // retained while a touch is tracked
    int _touchId = -1;
};

}  // namespace engine
