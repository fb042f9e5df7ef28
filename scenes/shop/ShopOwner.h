// What a shop needs of the screen that shows it (the menu or a play scene): the screen is the
// layer that adds the shop with TnLayer::addLayer and removes it, and it hears when the shop
// has left. Kept here so that the shops never include the screens' headers.
#pragma once

class ShopOwner {
public:
    // The shop has left the stage; it has already resumed the actions and timers of the
    // owner's whole subtree.
    virtual void closeShop() = 0;

protected:
    ~ShopOwner() = default;
};
