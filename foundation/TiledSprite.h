// A sprite holding an ordered list of sprite frames and showing the one chosen by
// its tile index.
#pragma once

#include <vector>

#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"

class TiledSprite : public engine::Sprite {
public:
    // Null-terminated lists of atlas frame names or image files; entries that cannot be
    // found are skipped.
    static TiledSprite* createWithSpriteFrameName(const char* name, ...);
    static TiledSprite* create(const char* file, ...);

    void addFrame(engine::SpriteFrame* frame);
    // Out-of-range indexes show frame 0; nothing happens without frames.
    void setTileIndex(int index);
    int getTileIndex() const { return m_nTileIndex; }
    int getCount() const { return m_nCount; }
    engine::Rect rect();

    std::string typeNameForTests() const override { return "TiledSprite"; }

    TiledSprite();
    ~TiledSprite() override;

    std::vector<engine::SpriteFrame*>* m_pFrames;  // each retained
    int m_nTileIndex;
    int m_nCount;

protected:
    void showFirstFrame();
};
