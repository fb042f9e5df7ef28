// The Mahjong shop: gold packs, Mahjong items and the eight tile sets, shown over the menu
// (owner kind 0) or the Mahjong play scene (1).
#pragma once

#include "scenes/shop/ShopBase.h"

class ShopScene_mh : public ShopBase {
public:
    static ShopScene_mh* create();
    // An engine scene holding a fresh shop; nothing calls it.
    static engine::Scene* scene();

    std::string typeNameForTests() const override { return "ShopScene_mh"; }

protected:
    ShopScene_mh();

    int progressValue(int main, int sub) override;
    void setProgressValue(int main, int sub, int value) override;
    int itemPrice(int tag) override;
    int itemCount(int tag) override;
    int tilePrice(int tag) override;
};
