// Sprite frames (a region of a texture) and the process-wide sprite-frame cache of sheets.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Texture;

class SpriteFrame : public Ref {
public:
    // The texture file goes through the texture cache; null when it cannot be loaded.
    static SpriteFrame* createFromFile(const std::string& textureFile, const Rect& rect);
    static SpriteFrame* createFromTexture(Texture* texture, const Rect& rect);
    static SpriteFrame* createFromTexture(Texture* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);
    ~SpriteFrame() override;

    Texture* getTexture() const { return _texture; }
    // Region in the texture as drawn (width and height of the unrotated image).
    const Rect& getRect() const { return _rect; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    // The cache name it was added under ("" when it was never added).
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

private:
    SpriteFrame() = default;
    Texture* _texture = nullptr;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
    std::string _name;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void resetForTests();

    // Reads a sheet (format 2). Its texture is the sheet's metadata texture file next to the
    // sheet, else the sheet name with ".plist" replaced by ".png". A missing sheet or texture
    // adds nothing. True when frames were added.
    bool addSheet(const std::string& plist);
    bool addSheet(const std::string& plist, const std::string& textureFile);
    bool addSheet(const std::string& plist, Texture* texture);
    bool isSheetLoaded(const std::string& plist) const;

    SpriteFrame* getFrame(const std::string& name) const;
    // An existing name is replaced (the last one added wins).
    void addFrame(SpriteFrame* frame, const std::string& name);
    void removeFrame(const std::string& name);
    // Removes every name the sheet lists (also when another sheet replaced the frame since).
    void removeSheet(const std::string& plist);
    void removeFramesOfTexture(Texture* texture);
    // Drops frames that only the cache holds.
    void removeUnusedFrames();
    void removeAll();
    size_t getFrameCount() const { return _frames.size(); }

private:
    SpriteFrameCache() = default;
    bool readSheet(const std::string& plist, const std::string& fullPlist, Texture* texture);

    Map<std::string, SpriteFrame*> _frames;
    // Sheet (as named by the caller) -> the frame names it listed.
    std::unordered_map<std::string, std::vector<std::string>> _sheets;
};

// "{x,y}" / "{w,h}" / "{{x,y},{w,h}}" as written in sheets; false when the text does not fit.
bool parseVec2Text(const std::string& text, Vec2& out);
bool parseSizeText(const std::string& text, Size& out);
bool parseRectText(const std::string& text, Rect& out);

}  // namespace engine
