// Text labels with deterministic metrics: bitmap fonts from .fnt advances, system and
// TrueType fonts from a fixed advance per code point. Nothing is rasterised.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"
#include "engine/Types.h"

namespace engine {

enum class TextHAlign { LEFT, CENTER, RIGHT };
enum class TextVAlign { TOP, CENTER, BOTTOM };

// What the label reads from a .fnt file.
struct BitmapFont {
    float lineHeight = 0.f;
    std::unordered_map<uint32_t, float> advances;  // code point -> xadvance
    std::vector<std::string> pages;                // page image files, relative to the .fnt
    // Advance of one code point: its glyph, else the glyph of "?", else 0.
    float advanceOf(uint32_t codePoint) const;
};

// Parses .fnt text; null when it has no "common" record with a line height.
std::shared_ptr<const BitmapFont> parseBitmapFont(const std::string& text);

class Label : public Node {
public:
    enum class FontKind { SYSTEM, TRUETYPE, BITMAP };

    // Null when the font file is missing or does not parse.
    static Label* createWithBitmapFont(const std::string& fntFile, const std::string& text,
                                       TextHAlign hAlign = TextHAlign::LEFT, float maxLineWidth = 0.f);
    // Any font name (also "") gives the system font.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float size,
                                       const Size& dimensions = Size(0.f, 0.f),
                                       TextHAlign hAlign = TextHAlign::LEFT, TextVAlign vAlign = TextVAlign::TOP);
    // Null when the font file is missing; metrics as the system font.
    static Label* createWithTrueType(const std::string& text, const std::string& fontFile, float size,
                                     const Size& dimensions = Size(0.f, 0.f),
                                     TextHAlign hAlign = TextHAlign::LEFT, TextVAlign vAlign = TextVAlign::TOP);

    void setString(const std::string& text);
    const std::string& getString() const { return _text; }

    void setDimensions(float width, float height);
    Size getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }

    void setAlignment(TextHAlign h) { _hAlign = h; }
    void setAlignment(TextHAlign h, TextVAlign v) {
        _hAlign = h;
        _vAlign = v;
    }
    void setHorizontalAlignment(TextHAlign h) { _hAlign = h; }
    void setVerticalAlignment(TextVAlign v) { _vAlign = v; }
    TextHAlign getHorizontalAlignment() const { return _hAlign; }
    TextVAlign getVerticalAlignment() const { return _vAlign; }

    void setTextColor(const Color4B& c) { _textColor = c; }
    const Color4B& getTextColor() const { return _textColor; }

    void setSystemFontSize(float size);
    float getSystemFontSize() const { return _fontSize; }

    int getStringNumLines() const { return static_cast<int>(_lines.size()); }
    // The text broken into lines as measured (test aid).
    const std::vector<std::string>& getLines() const { return _lines; }
    float getLineHeight() const;
    FontKind getFontKind() const { return _kind; }
    // The font file as given ("" for the system font) or the system font's name.
    const std::string& getFontName() const { return _fontName; }

    std::string typeNameForTests() const override { return "Label"; }
    std::string describeForTests() const override { return _text; }

    // Drops parsed fonts (tests, reset).
    static void clearFontCache();

    Label();

private:
    float advanceOf(uint32_t codePoint) const;
    void relayout();

    FontKind _kind = FontKind::SYSTEM;
    std::string _fontName;
    std::shared_ptr<const BitmapFont> _font;
    float _fontSize = 12.f;
    std::string _text;
    Size _dimensions;
    float _maxLineWidth = 0.f;
    TextHAlign _hAlign = TextHAlign::LEFT;
    TextVAlign _vAlign = TextVAlign::TOP;
    Color4B _textColor = Color4B::WHITE;
    std::vector<std::string> _lines;
};

}  // namespace engine
