/*
 * Turns text into measured lines and a content size. A bitmap label looks up its .fnt, parses it
 * once into metrics cached by full path, and reads glyph advances from them; system and TrueType
 * labels derive every metric from the font size. The factories store the font data, limits and
 * text before relayout() runs, because it reads them all. Setters that affect measurement run it
 * again. It decodes the UTF-8, splits it at newlines, wraps each paragraph to the width limit and
 * sets the node's size.
 */
#include "engine/Label.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "engine/FileService.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Parsed fonts by full path; engine thread only.
std::unordered_map<std::string, std::shared_ptr<const BitmapFont>>& fontCache() {
    static std::unordered_map<std::string, std::shared_ptr<const BitmapFont>> cache;
    return cache;
}

// Keeps the source bytes next to the decoded value, so a line can be rebuilt exactly as it was
// written, even where a malformed byte is measured as U+FFFD.
struct CodePoint {
    uint32_t cp;
    std::string bytes;
};

// UTF-8 to code points. A malformed or cut-off sequence counts as one U+FFFD per byte, so
// text with a broken tail still measures.
std::vector<CodePoint> decodeUtf8(const std::string& s) {
    std::vector<CodePoint> out;
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // Stays 0 for a byte that cannot start a sequence, such as a stray continuation byte, and
        // so fails the check below.
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        }
        // The length test comes first so that a cut-off sequence is not read past the end. Each
        // continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            // Only one byte is consumed, so a valid character right after the bad byte is still
            // decoded.
            out.push_back({0xFFFD, s.substr(i, 1)});
            ++i;
            continue;
        }
        out.push_back({cp, s.substr(i, len)});
        i += len;
    }
    return out;
}

// Splits a record line into its type and key=value fields; quoted values may hold spaces.
bool splitRecord(const std::string& line, std::string& type, std::unordered_map<std::string, std::string>& fields) {
    // For example, "char id=65 xadvance=9" gives type "char" and the fields id=65 and xadvance=9.
    // A repeated key keeps its last value.
    size_t i = 0, n = line.size();
    auto skipSpace = [&] {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    };
    skipSpace();
    size_t start = i;
    while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    type = line.substr(start, i - start);
    // Blank lines end here; parseBitmapFont() skips a line for which this returns false.
    if (type.empty()) return false;
    while (true) {
        skipSpace();
        if (i >= n) break;
        size_t ks = i;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key = line.substr(ks, i - ks);
        // A bare word without "=" is kept as a key with an empty value, which readNumber() treats
        // as missing.
        if (i >= n || line[i] != '=') {
            fields[key] = "";
            continue;
        }
        ++i;  // '='
        std::string value;
        if (i < n && line[i] == '"') {
            // The value ends at the next quote, as there is no escape character. An unclosed quote
            // rejects the whole line.
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) return false;
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t vs = i;
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            value = line.substr(vs, i - vs);
        }
        fields[key] = value;
    }
    return true;
}

// Accepts a leading number and ignores what follows it, so "12px" reads as 12. False when the key
// is absent, its value is empty or no number starts it.
bool readNumber(const std::unordered_map<std::string, std::string>& f, const char* key, double& out) {
    auto it = f.find(key);
    if (it == f.end() || it->second.empty()) return false;
    char* end = nullptr;
    out = std::strtod(it->second.c_str(), &end);
    return end != it->second.c_str();
}

}  // namespace

float BitmapFont::advanceOf(uint32_t codePoint) const {
    auto it = advances.find(codePoint);
    if (it != advances.end()) return it->second;
    it = advances.find('?');
    return it != advances.end() ? it->second : 0.f;
}

std::shared_ptr<const BitmapFont> parseBitmapFont(const std::string& text) {
    auto font = std::make_shared<BitmapFont>();
    bool haveCommon = false;
    size_t pos = 0;
    // A position of size + 1 marks the end, so a last line without a newline is still read.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        std::string type;
        std::unordered_map<std::string, std::string> fields;
        if (!splitRecord(line, type, fields)) continue;
        double v = 0;
        if (type == "common") {
            // A missing or negative line height rejects the whole font, while a bad "char" line
            // below loses just that glyph.
            if (!readNumber(fields, "lineHeight", v) || v < 0) return nullptr;
            font->lineHeight = static_cast<float>(v);
            haveCommon = true;
        } else if (type == "char") {
            double id = 0, adv = 0;
            // The range check comes before the cast to an unsigned code point; ids such as -1 are
            // dropped.
            if (!readNumber(fields, "id", id) || id < 0 || id > 0x10FFFF) continue;
            // The glyph is still recorded with zero width, so advanceOf() returns 0 for it and not
            // the width of "?".
            if (!readNumber(fields, "xadvance", adv)) adv = 0;
            font->advances[static_cast<uint32_t>(id)] = static_cast<float>(adv);
        } else if (type == "page") {
            auto it = fields.find("file");
            if (it != fields.end() && !it->second.empty()) font->pages.push_back(it->second);
        }
    }
    if (!haveCommon) return nullptr;
    return font;
}

// Existing labels share ownership of their font and keep measuring with it; a later create parses
// the file again.
void Label::clearFontCache() { fontCache().clear(); }

Label::Label() { _anchorPoint = Vec2(0.5f, 0.5f); }

Label* Label::createWithBitmapFont(const std::string& fntFile, const std::string& text, TextHAlign hAlign,
                                   float maxLineWidth) {
    // Registered once, on the first call, since hooks stay in their list after running and each
    // further registration would add another entry.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        registerResetHook([] { Label::clearFontCache(); });
    }
    FileService* fs = FileService::getInstance();
    std::string full = fs->fullPath(fntFile);
    if (full.empty()) {
        diag("font", "bitmap font not found: %s", fntFile.c_str());
        return nullptr;
    }
    std::shared_ptr<const BitmapFont> font;
    // Keyed by the resolved path, so different names that lead to the same path share one parsed
    // font.
    auto cached = fontCache().find(full);
    if (cached != fontCache().end()) {
        font = cached->second;
    } else {
        // A font that fails to parse is not cached, so the next create reads the file again.
        font = parseBitmapFont(fs->readText(full));
        if (!font) {
            diag("font", "bitmap font does not parse: %s", fntFile.c_str());
            return nullptr;
        }
        // A missing page image is reported but does not stop the label, because measuring needs
        // just the advances. A cached font is not checked again.
        for (const auto& page : font->pages)
            if (fs->fullPath(FileService::directoryOf(full) + page).empty())
                diag("font", "page image %s of %s not found", page.c_str(), fntFile.c_str());
        fontCache()[full] = font;
    }
    auto* label = new Label();
    label->init();
    // Kind and font must be set before relayout(), as both choose where the advances come from.
    label->_kind = FontKind::BITMAP;
    label->_fontName = fntFile;
    label->_font = font;
    label->_hAlign = hAlign;
    label->_maxLineWidth = maxLineWidth;
    label->_text = text;
    label->relayout();
    label->autorelease();
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float size,
                                   const Size& dimensions, TextHAlign hAlign, TextVAlign vAlign) {
    auto* label = new Label();
    label->init();
    label->_kind = FontKind::SYSTEM;
    // The name is stored for getFontName() and has no effect on the metrics.
    label->_fontName = font;
    label->_fontSize = size;
    label->_dimensions = dimensions;
    label->_hAlign = hAlign;
    label->_vAlign = vAlign;
    label->_text = text;
    label->relayout();
    label->autorelease();
    return label;
}

Label* Label::createWithTrueType(const std::string& text, const std::string& fontFile, float size,
                                 const Size& dimensions, TextHAlign hAlign, TextVAlign vAlign) {
    // Only the presence of the file is checked; its glyph data is not used for measuring.
    if (FileService::getInstance()->fullPath(fontFile).empty()) {
        diag("font", "font file not found: %s", fontFile.c_str());
        return nullptr;
    }
    Label* label = createWithSystemFont(text, fontFile, size, dimensions, hAlign, vAlign);
    // Changing the kind after the layout is harmless because both non-bitmap kinds use the same
    // metrics. If they ever differ, relayout() must run again here.
    label->_kind = FontKind::TRUETYPE;
    return label;
}

void Label::setString(const std::string& text) {
    if (text == _text) return;
    _text = text;
    relayout();
}

void Label::setDimensions(float width, float height) {
    _dimensions = Size(width, height);
    relayout();
}

void Label::setMaxLineWidth(float width) {
    // Takes effect only while the width in _dimensions is not positive, since that width has
    // priority in relayout().
    _maxLineWidth = width;
    relayout();
}

void Label::setSystemFontSize(float size) {
    _fontSize = size;
    relayout();
}

float Label::getLineHeight() const {
    if (_kind == FontKind::BITMAP) return _font ? _font->lineHeight : 0.f;
    // Size 20 gives a line height of 24.
    return 1.2f * _fontSize;
}

float Label::advanceOf(uint32_t codePoint) const {
    if (_kind == FontKind::BITMAP) return _font ? _font->advanceOf(codePoint) : 0.f;
    // ASCII is narrower than the rest: at size 20 it advances 11 and any other code point 20.
    return (codePoint < 0x80 ? 0.55f : 1.0f) * _fontSize;
}

void Label::relayout() {
    _lines.clear();
    // The dimension width wins over the maximum line width; a limit of 0 turns wrapping off.
    float limit = _dimensions.width > 0 ? _dimensions.width : (_maxLineWidth > 0 ? _maxLineWidth : 0.f);
    float widest = 0.f;

    auto emit = [&](const std::vector<CodePoint>& cps, size_t from, size_t to) {
        std::string s;
        float w = 0.f;
        for (size_t k = from; k < to; ++k) {
            s += cps[k].bytes;
            w += advanceOf(cps[k].cp);
        }
        widest = std::max(widest, w);
        _lines.push_back(std::move(s));
    };

    if (!_text.empty()) {
        std::vector<CodePoint> all = decodeUtf8(_text);
        size_t paraStart = 0;
        // Runs one past the last code point so that the end of the text closes the final
        // paragraph. A trailing newline therefore adds an empty line, while an empty text has no
        // lines at all.
        for (size_t p = 0; p <= all.size(); ++p) {
            if (p < all.size() && all[p].cp != '\n') continue;
            // One paragraph: [paraStart, p).
            size_t lineStart = paraStart;
            float width = 0.f;
            // Index of the latest space in the current line, or -1 when there is none to break at.
            long lastSpace = -1;
            for (size_t k = paraStart; k < p; ++k) {
                float adv = advanceOf(all[k].cp);
                // Requiring k > lineStart puts at least one code point on each wrapped line, so a
                // glyph wider than the limit cannot loop forever. The small tolerance keeps
                // rounding from wrapping text that just fits.
                while (limit > 0 && k > lineStart && width + adv > limit + 1e-4f) {
                    if (all[k].cp == ' ') {
                        // The space at the limit ends the line and is dropped.
                        emit(all, lineStart, k);
                        lineStart = k + 1;
                        width = 0.f;
                        lastSpace = -1;
                        adv = -1.f;  // consumed
                        break;
                    }
                    if (lastSpace >= 0) {
                        // At size 10 and limit 20, "ab cd" reaches 16.5 after the space; "c" would
                        // make 22, so "ab" is emitted and "c" starts the next line.
                        emit(all, lineStart, static_cast<size_t>(lastSpace));
                        lineStart = static_cast<size_t>(lastSpace) + 1;
                        lastSpace = -1;
                        width = 0.f;
                        // The part of the word already passed moves to the new line, so its width
                        // is summed again before the loop retests the limit.
                        for (size_t q = lineStart; q < k; ++q) width += advanceOf(all[q].cp);
                    } else {
                        // A word longer than the line breaks inside.
                        emit(all, lineStart, k);
                        lineStart = k;
                        width = 0.f;
                    }
                }
                // A dropped space must add no width and must not become a break point of the new
                // line.
                if (adv < 0.f) continue;
                width += adv;
                if (all[k].cp == ' ') lastSpace = static_cast<long>(k);
            }
            emit(all, lineStart, p);
            paraStart = p + 1;
        }
    }

    float lineHeight = getLineHeight();
    // A full box fixes the content size whatever the text needs; otherwise the height follows the
    // line count.
    if (_dimensions.width > 0 && _dimensions.height > 0) {
        setContentSize(_dimensions);
    } else {
        float w = _dimensions.width > 0 ? _dimensions.width : widest;
        setContentSize(Size(w, static_cast<float>(_lines.size()) * lineHeight));
    }
}

}  // namespace engine
