// Sprites (a texture region or a sheet frame) and nine-slice sprites.
#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/Types.h"

namespace engine {

class Texture;
class SpriteFrame;
class ShaderProgram;
class ProgramState;
class Renderer;

class Sprite : public Node {
public:
    // No texture, content size (0, 0); setTextureRect then makes a solid quad of that size.
    static Sprite* create();
    // Through the file service (absolute paths allowed); null when missing or not decodable.
    static Sprite* createFromFile(const std::string& file);
    static Sprite* createFromFile(const std::string& file, const Rect& rect);
    // Null when the frame is absent.
    static Sprite* createFromFrameName(const std::string& name);
    static Sprite* createFromFrame(SpriteFrame* frame);
    static Sprite* createFromTexture(Texture* texture);
    static Sprite* createFromTexture(Texture* texture, const Rect& rect);

    bool init() override;
    bool initWithTexture(Texture* texture, const Rect& rect);
    bool initWithFrame(SpriteFrame* frame);

    // Content size becomes the frame's original size. A null or unknown frame changes nothing.
    void setFrame(SpriteFrame* frame);
    void setFrame(const std::string& name);
    // The frame shown; for a file or texture sprite a frame made from its texture and rect.
    SpriteFrame* getFrame();

    void setTexture(Texture* texture);
    Texture* getTexture() const { return _texture; }
    // Content size becomes the rect's size (or the untrimmed size).
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmed);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }

    void setFlippedX(bool on) { _flippedX = on; }
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool on) { _flippedY = on; }
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& f) { _blend = f; }
    const BlendFunc& getBlendFunc() const { return _blend; }

    void setProgram(ShaderProgram* program);
    ShaderProgram* getProgram() const { return _program; }
    void setProgramState(ProgramState* state);
    ProgramState* getProgramState() const { return _programState; }

    // Test aid: the cache name of the frame shown, or the file path the sprite came from.
    std::string getFrameName() const;

    std::string typeNameForTests() const override { return "Sprite"; }
    std::string describeForTests() const override;

    // Only a render texture rasterises; elsewhere the renderer just records the draw.
    void draw(Renderer* renderer, const AffineTransform& world) override;

    Sprite();
    ~Sprite() override;

private:
    void setTextureInternal(Texture* texture);
    void setFrameInternal(SpriteFrame* frame);

    Texture* _texture = nullptr;
    SpriteFrame* _frame = nullptr;
    Rect _rect;
    bool _rectRotated = false;
    bool _flippedX = false;
    bool _flippedY = false;
    BlendFunc _blend = BlendFunc::ALPHA_PREMULTIPLIED;
    ShaderProgram* _program = nullptr;
    ProgramState* _programState = nullptr;
    std::string _fileName;
};

// Records its cap insets and preferred size; the slicing itself is not computed.
class NineSliceSprite : public Node {
public:
    static NineSliceSprite* createFromFrameName(const std::string& name, const Rect& capInsets);
    static NineSliceSprite* createFromFile(const std::string& file, const Rect& capInsets);

    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    const Rect& getCapInsets() const { return _capInsets; }
    void setCapInsets(const Rect& insets) { _capInsets = insets; }
    SpriteFrame* getFrame() const { return _frame; }
    // The frame's cache name, or the file path.
    std::string getFrameName() const;

    std::string typeNameForTests() const override { return "NineSliceSprite"; }
    std::string describeForTests() const override { return getFrameName(); }

    NineSliceSprite();
    ~NineSliceSprite() override;

private:
    bool initWithFrame(SpriteFrame* frame, const Rect& capInsets);

    SpriteFrame* _frame = nullptr;
    Rect _capInsets;
    std::string _fileName;
};

}  // namespace engine
