/*
 * Turns touches into item activations. A touch that begins on an enabled, visible item is tracked
 * by its id, moves shift the selection to the item under it, and its end activates the selected
 * item if the touch still lies there. Selection runs through virtual hooks, which the image item
 * uses to choose which child image is visible. One touch is tracked at a time, and leaving the
 * scene drops it.
 */
#include "engine/Menu.h"

#include <cstdarg>

#include "engine/Director.h"

namespace engine {

namespace {

// The node and every ancestor visible.
bool shownInTree(const Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

}  // namespace

// ---- MenuItem ----

MenuItem::MenuItem() {
    _anchorPoint = Vec2(0.5f, 0.5f);
    _cascadeOpacity = true;
    _cascadeColor = true;
}

MenuItem* MenuItem::create(Callback callback) {
    auto* item = new MenuItem();
    item->init();
    item->_callback = std::move(callback);
    item->autorelease();
    return item;
}

void MenuItem::activate() {
    if (!_enabled || !_callback) return;
    // The callback may remove this item; keep it alive until it returns.
    retain();
    // Run a copy, since the callback may call setCallback and so replace the function object being
    // executed.
    Callback cb = _callback;
    cb(this);
    release();
}

// ---- SpriteMenuItem ----

SpriteMenuItem::SpriteMenuItem() = default;

SpriteMenuItem* SpriteMenuItem::create(Node* normal, Node* selected, Node* disabled, Callback callback) {
    auto* item = new SpriteMenuItem();
    if (!item->initWithImages(normal, selected, disabled, std::move(callback))) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

SpriteMenuItem* SpriteMenuItem::create(Node* normal, Node* selected, Callback callback) {
    return create(normal, selected, nullptr, std::move(callback));
}

// The images are attached only after all of them have been checked, so a failed call leaves none
// attached and create can simply delete the item. Only the normal image is required.
bool SpriteMenuItem::initWithImages(Node* normal, Node* selected, Node* disabled, Callback callback) {
    if (!normal || !init()) return false;
    _callback = std::move(callback);
    Node* images[3] = {normal, selected, disabled};
    for (Node* img : images) {
        if (!img) continue;
        if (img->getParent()) return false;  // an image already shown elsewhere
    }
    _normal = normal;
    _selectedImage = selected;
    _disabled = disabled;
    for (Node* img : images) {
        if (!img) continue;
        img->setAnchorPoint(Vec2(0.f, 0.f));
        img->setPosition(Vec2(0.f, 0.f));
        addChild(img);
    }
    // The normal image fixes the touch area for all states; a larger selected image does not widen
    // it.
    setContentSize(normal->getContentSize());
    updateImages();
    return true;
}

Node* SpriteMenuItem::getShownImage() const {
    // Disabled wins over selected: a selected item that is disabled without a disabled image shows
    // the normal one, because the next test needs _enabled.
    if (!_enabled && _disabled) return _disabled;
    if (_enabled && _selected && _selectedImage) return _selectedImage;
    return _normal;
}

void SpriteMenuItem::updateImages() {
    Node* shown = getShownImage();
    for (Node* img : {_normal, _selectedImage, _disabled})
        if (img) img->setVisible(img == shown);
}

void SpriteMenuItem::setEnabled(bool on) {
    // The base call comes first because updateImages reads the flag it sets.
    MenuItem::setEnabled(on);
    updateImages();
}

void SpriteMenuItem::selected() {
    MenuItem::selected();
    updateImages();
}

void SpriteMenuItem::unselected() {
    MenuItem::unselected();
    updateImages();
}

std::string SpriteMenuItem::describeForTests() const {
    Node* shown = getShownImage();
    return shown ? shown->describeForTests() : std::string();
}

// ---- Menu ----

Menu::Menu() {
    _cascadeOpacity = true;
    _cascadeColor = true;
}

Menu::~Menu() {
    if (_selectedItem) _selectedItem->release();
    if (_listener) _listener->release();
}

bool Menu::init() { return Layer::init(); }

Menu* Menu::create() {
    auto* m = new Menu();
    if (!m->init()) {
        delete m;
        return nullptr;
    }
    m->autorelease();
    return m;
}

Menu* Menu::create(MenuItem* item, ...) {
    Menu* m = create();
    if (!m) return nullptr;
    va_list args;
    va_start(args, item);
    // va_arg cannot tell where the arguments end, so the list must close with a null pointer; a
    // null first item gives an empty menu.
    for (MenuItem* it = item; it; it = va_arg(args, MenuItem*)) m->addChild(it);
    va_end(args);
    return m;
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    Menu* m = create();
    if (!m) return nullptr;
    for (MenuItem* it : items) m->addChild(it);
    return m;
}

void Menu::onEnter() {
    Layer::onEnter();
    // The listener is made once and kept by the retain, so a menu that leaves and enters again
    // registers the same one.
    if (!_listener) {
        _listener = TouchListenerOneByOne::create();
        _listener->retain();
        _listener->setSwallowTouches(true);
        _listener->onTouchBegan = [this](Touch* t, Event* e) { return touchBegan(t, e); };
        _listener->onTouchMoved = [this](Touch* t, Event* e) { touchMoved(t, e); };
        _listener->onTouchEnded = [this](Touch* t, Event* e) { touchEnded(t, e); };
        _listener->onTouchCancelled = [this](Touch* t, Event* e) { touchCancelled(t, e); };
    }
    Director::getInstance()->getEventDispatcher()->addListenerForNode(_listener, this);
}

void Menu::onExit() {
    if (_listener) Director::getInstance()->getEventDispatcher()->removeListener(_listener);
    // Forget the touch along with the listener; a leftover id would make touchBegan refuse new
    // touches after the menu enters again.
    setSelected(nullptr);
    _touchId = -1;
    Layer::onExit();
}

MenuItem* Menu::itemAt(const Vec2& world) {
    // Sorted order puts the topmost child last, so the walk runs backwards: with z 0, 0 and 5 the
    // child at 5 is tried first. Disabled or hidden items are passed over and do not shield an
    // item below.
    sortAllChildren();
    const auto& kids = getChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isEnabled() || !shownInTree(item)) continue;
        if (item->getWorldBoundingBox().containsPoint(world)) return item;
    }
    return nullptr;
}

void Menu::setSelected(MenuItem* item) {
    if (item == _selectedItem) return;
    if (item) item->retain();
    MenuItem* old = _selectedItem;
    _selectedItem = item;
    if (old) {
        old->unselected();
        old->release();
    }
    if (item) item->selected();
}

bool Menu::touchBegan(Touch* touch, Event*) {
    // A held id refuses a second finger. Since -1 means idle, touch ids must be 0 or more.
    if (!_enabled || _touchId >= 0 || !shownInTree(this)) return false;
    MenuItem* item = itemAt(touch->getLocation());
    if (!item) return false;
    _touchId = touch->getID();
    setSelected(item);
    return true;
}

void Menu::touchMoved(Touch* touch, Event*) {
    if (touch->getID() != _touchId) return;
    // Off every item this selects null, so lifting there activates nothing; sliding back on
    // selects again.
    setSelected(itemAt(touch->getLocation()));
}

void Menu::touchEnded(Touch* touch, Event*) {
    if (touch->getID() != _touchId) return;
    _touchId = -1;
    MenuItem* item = _selectedItem;
    if (!item) return;
    // setSelected(nullptr) gives up the menu's own retain, so this one carries the item through
    // activate.
    item->retain();
    setSelected(nullptr);
    // Activate only when the touch still lies on the item it selected.
    if (item->getParent() == this && itemAt(touch->getLocation()) == item) item->activate();
    item->release();
}

void Menu::touchCancelled(Touch* touch, Event*) {
    if (touch->getID() != _touchId) return;
    _touchId = -1;
    setSelected(nullptr);
}

}  // namespace engine
