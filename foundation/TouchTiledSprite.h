// A button whose normal image shows one frame of a frame list, chosen by a tile index.
#pragma once

#include <vector>

#include "engine/SpriteFrame.h"
#include "foundation/TouchSprite.h"

// Shares the button's state and images with TouchSprite; the differences are its frame
// list, its creation from files only, and its touch handling (below).
class TouchTiledSprite : public TouchSprite {
public:
    static TouchTiledSprite* create(const char* normal, const char* selected, const char* disabled,
                                    engine::Ref* target, SEL_ClickEvent callback);
    static TouchSprite* createWithSpriteFrameName(const char*, const char*, const char*, engine::Ref*,
                                                  SEL_ClickEvent) = delete;

    bool initWithNormalImage(const char* normal, const char* selected, const char* disabled, engine::Ref* target,
                             SEL_ClickEvent callback) override;
    bool initWithNormalSprite(engine::Node* normal, engine::Node* selected, engine::Node* disabled,
                              engine::Ref* target, SEL_ClickEvent callback) override;

    void addFrame(engine::SpriteFrame* frame);
    void addFrame(engine::SpriteFrame* frame, int index);
    void removeFrame(int index);
    void removeFrame(engine::SpriteFrame* frame);
    void replaceFrame(engine::SpriteFrame* oldFrame, engine::SpriteFrame* newFrame);
    void setTileIndex(int index);
    int getTileIndex() const { return m_nTileIndex; }
    int getCount() const { return m_nCount; }

    void setNormalImage(engine::Node* image);
    void setSelectedImageAutoCreate();
    void setDisabledImageAutoCreate();

    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

    // Only the opacity reaches the images; visibility and colour are the sprite's own.
    void setVisible(bool visible) override;
    void setColor(const engine::Color3B& color) override;

    std::string typeNameForTests() const override { return "TouchTiledSprite"; }

    TouchTiledSprite();
    ~TouchTiledSprite() override;

    std::vector<engine::SpriteFrame*>* m_pFrames;  // each retained
    int m_nTileIndex;
    int m_nCount;

private:
    void showTile();
};
