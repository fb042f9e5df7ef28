// The Shisen-sho shop: gold packs, Shisen-sho items and the six tile skins, shown over the
// menu (owner kind 0) or the Shisen-sho play scene (1). Its goods live in the Shisen-sho
// progress and prices; the gold is the shared gold.
#pragma once

#include "scenes/shop/ShopBase.h"

class ShopScene : public ShopBase {
public:
    static ShopScene* create();
    // An engine scene holding a fresh shop; nothing calls it.
    static engine::Scene* scene();

    std::string typeNameForTests() const override { return "ShopScene"; }

protected:
    ShopScene();

    int progressValue(int main, int sub) override;
    void setProgressValue(int main, int sub, int value) override;
    int itemPrice(int tag) override;
    int itemCount(int tag) override;
    int tilePrice(int tag) override;
};
