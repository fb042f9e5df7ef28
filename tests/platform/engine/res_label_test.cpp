// Label metrics: bitmap-font advances, the fixed system-font model, line breaks and wrapping.
#include "engine/Label.h"
#include "res_support.h"

using engine::Label;
using engine::Size;
using engine::TextHAlign;

namespace {

// Measures labels without drawing them. Bitmap-font labels add up advances read from fixture
// fonts, while system and TrueType labels use fixed factors of the font size, so the expected
// sizes can be worked out by hand.
class LabelTest : public restest::ResTest {};

// digits.fnt: line height 20; digits advance 10, space 5, "?" 7, "W" 12, U+AC00 16.
TEST_F(LabelTest, BitmapFontSumsAdvancesPerLine) {
    struct Case { const char* text; float width; int lines; };
    // The width is that of the widest line: "1\n22" has lines of 10 and 20, so it measures 20 by
    // 40. The literal with the three-byte character is split before "0" because the digit would
    // otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"0123", 40, 1},
        {"1 2", 25, 1},
        {"W?", 19, 1},
        {"AB", 14, 1},                  // missing glyphs use "?"
        {"\xEA\xB0\x80" "0", 26, 1},    // a glyph beyond ASCII
        {"1\n22", 20, 2},
        {"12\n\n3", 20, 3},             // an empty line still counts
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        Label* l = Label::createWithBitmapFont("fonts/digits.fnt", c.text);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getContentSize(), Size(c.width, 20.f * c.lines)) << c.text;
        EXPECT_EQ(l->getStringNumLines(), c.lines) << c.text;
    }
    Label* l = Label::createWithBitmapFont("fonts/digits.fnt", "1", TextHAlign::CENTER);
    EXPECT_EQ(l->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(l->getHorizontalAlignment(), TextHAlign::CENTER);
    // A new text is measured at once: five digits of 10 make 50.
    l->setString("12345");
    EXPECT_EQ(l->getContentSize(), Size(50, 20));
    EXPECT_EQ(l->describeForTests(), "12345");
    // Falling back to "?" for a missing glyph is ordinary behaviour and must not be reported.
    EXPECT_TRUE(engine::diagnostics().empty());
}

TEST_F(LabelTest, WrapsAtTheLastSpaceOrInsideALongWord) {
    struct Case { const char* text; float limit; std::vector<std::string> lines; float width; };
    // The limit is inclusive: "11 22" is 20 + 5 + 20 = 45 and fits into 45. A space is preferred
    // even if more would fit: at 35, "1 23" fits exactly, yet the break comes after "1", and only
    // the long word is cut into pieces of 30. The space at a break belongs to neither line.
    const Case cases[] = {
        {"11 22 33", 25, {"11", "22", "33"}, 20},
        {"11 22 33", 45, {"11 22", "33"}, 45},
        {"11 22 33", 80, {"11 22 33"}, 70},
        {"1234567", 25, {"12", "34", "56", "7"}, 20},
        {"1 234567", 35, {"1", "234", "567"}, 30},
        {"11 22\n3 4", 25, {"11", "22", "3 4"}, 25},
    };
    for (const Case& c : cases) {
        Label* l = Label::createWithBitmapFont("fonts/digits.fnt", c.text, TextHAlign::LEFT, c.limit);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getLines(), c.lines) << c.text << " @ " << c.limit;
        // The width is that of the widest line, not the limit: "1234567" at 25 breaks into pairs
        // of digits and measures 20.
        EXPECT_EQ(l->getContentSize(), Size(c.width, 20.f * c.lines.size())) << c.text << " @ " << c.limit;
    }
}

TEST_F(LabelTest, SystemFontModelAndDimensions) {
    Label* l = Label::createWithSystemFont("abc", "", 20);
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->getContentSize().width, 33.f);  // 0.55 x size per ASCII code point
    EXPECT_FLOAT_EQ(l->getContentSize().height, 24.f);  // 1.2 x size per line
    l->setString("\xEA\xB0\x80\xEB\x82\x98" "a");       // 1.0 x size beyond ASCII
    // Two wide characters of 20 and one ASCII letter of 11 make 51.
    EXPECT_FLOAT_EQ(l->getContentSize().width, 51.f);
    l->setSystemFontSize(10);
    // Changing the size measures the same text again: 10 + 10 + 5.5.
    EXPECT_FLOAT_EQ(l->getContentSize().width, 25.5f);

    // Both dimensions set: the content size is the box; only a width: it wraps and grows.
    Label* box = Label::createWithSystemFont("aaaa aaaa", "Arial", 10, Size(300, 100));
    EXPECT_EQ(box->getContentSize(), Size(300, 100));
    // Nine characters of 5.5 make 49.5, well within 300, so the text stays on one line.
    EXPECT_EQ(box->getStringNumLines(), 1);
    // Height 0 leaves the height open. The whole text needs 49.5 and breaks at the space; each
    // word needs 22. The width stays at the 30 asked for, and the height becomes 2 x 12 = 24.
    box->setDimensions(30, 0);
    EXPECT_EQ(box->getLines(), (std::vector<std::string>{"aaaa", "aaaa"}));
    EXPECT_FLOAT_EQ(box->getContentSize().width, 30.f);
    EXPECT_FLOAT_EQ(box->getContentSize().height, 24.f);

    // A cut-off UTF-8 tail measures as replacement characters instead of failing.
    Label* cut = Label::createWithSystemFont("ab\xE3\x81", "", 10);
    ASSERT_NE(cut, nullptr);
    EXPECT_FLOAT_EQ(cut->getContentSize().width, 2 * 5.5f + 2 * 10.f);
    // Replacement affects only the measuring; the stored string keeps its original bytes.
    EXPECT_EQ(cut->getString(), "ab\xE3\x81");
}

TEST_F(LabelTest, MissingOrBrokenFontsGiveNull) {
    EXPECT_EQ(Label::createWithBitmapFont("fonts/none.fnt", "1"), nullptr);
    EXPECT_TRUE(restest::hasDiag("font", "fonts/none.fnt"));
    EXPECT_EQ(Label::createWithBitmapFont("fonts/broken.fnt", "1"), nullptr);  // no common record
    EXPECT_TRUE(restest::hasDiag("font", "fonts/broken.fnt"));
    EXPECT_EQ(Label::createWithTrueType("x", "fonts/none.ttf", 12), nullptr);

    // A missing page image is reported but the font still measures.
    engine::clearDiagnostics();
    // Diagnostics were cleared just before, so the message checked below comes from this label.
    Label* l = Label::createWithBitmapFont("fonts/nopage.fnt", "AA");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getContentSize(), Size(12, 9));
    EXPECT_TRUE(restest::hasDiag("font", "missing_page.png"));

    Label* ttf = Label::createWithTrueType("ab", "fonts/digits.fnt", 10);  // any existing file
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getFontKind(), Label::FontKind::TRUETYPE);
    // The same factor as for system fonts: 2 x 0.55 x 10. The glyph data isn't used, which is why
    // a file that is no TrueType font will do here.
    EXPECT_FLOAT_EQ(ttf->getContentSize().width, 11.f);
}

TEST(BitmapFontParse, QuotedValuesAndOddRecords) {
    // Covers CRLF line ends, a quoted value with a space in it, and char records without a usable
    // id.
    auto font = engine::parseBitmapFont(
        "info face=\"two words\" size=8\r\n"
        "common lineHeight=11 base=9\r\n"
        "page id=0 file=\"my page.png\"\r\n"
        "char id=65 xadvance=6\r\n"
        "char id=-3 xadvance=9\r\n"
        "char xadvance=9\r\n"
        "kerning first=65 second=65 amount=-1\r\n");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->lineHeight, 11.f);
    EXPECT_EQ(font->pages, std::vector<std::string>{"my page.png"});
    // Only id 65 is kept; the negative id and the record without an id are skipped without failing
    // the whole font.
    EXPECT_EQ(font->advances.size(), 1u);
    EXPECT_EQ(font->advanceOf('A'), 6.f);
    EXPECT_EQ(font->advanceOf('B'), 0.f);  // no glyph and no "?"
    EXPECT_EQ(engine::parseBitmapFont(""), nullptr);
    // A line height that isn't a number makes the font unusable, just as an empty text does.
    EXPECT_EQ(engine::parseBitmapFont("common lineHeight=abc\n"), nullptr);
}

}  // namespace
