/*
 * Pins down the text and number helpers of tnutils, mostly through tables of input and expected
 * output. The text half covers comparison, replacement, case conversion, widening and splitting;
 * the number half covers separators, number bases, powers and floating-point output. Helpers with
 * similar jobs are run side by side, because some must agree while others differ on purpose-built
 * edge inputs such as empty pieces or a zero exponent.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/tnutils.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(TnText, CaseInsensitiveCompare) {
    EXPECT_TRUE(tnutils::iequals("OnMessage", "onmessage"));
    // A shared prefix is not enough; the lengths must match too.
    EXPECT_FALSE(tnutils::iequals("abc", "abcd"));
    EXPECT_TRUE(tnutils::iequals("", ""));
    EXPECT_FALSE(tnutils::iequals("abc", "abd"));
}

TEST(TnText, ReplaceEveryOccurrenceOnce) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"a|b||c", "|", "\n", "a\nb\n\nc"},
        {"xOAy", "OA", "00", "x00y"},
        {"aba", "a", "aa", "aabaa"},  // inserted text is not searched again
        {"abc", "", "x", "abc"},      // empty search text ends at once
        {"", "|", "\n", ""},
    };
    // Both functions edit their argument in place, so each gets its own copy, and both must give
    // the same text. For "aba" the search goes on behind the inserted "aa", giving aa, b, aa;
    // searching the insertion again would find "a" without end.
    for (const Case& c : cases) {
        std::string s = c.text;
        tnutils::ReplaceString(s, c.from, c.to);
        EXPECT_EQ(s, c.expected) << c.text;
        std::string t = c.text;
        tnutils::findAndReplace(t, c.from, c.to);
        EXPECT_EQ(t, c.expected) << c.text;
    }
}

TEST(TnText, CaseConversionInPlace) {
    // An array and not a pointer to a literal, because the conversions write into it. The returned
    // 6 is the whole length, counting the dash and the digit that stay unchanged.
    char country[] = "KR-Us9";
    EXPECT_EQ(tnutils::xstrlor(country), 6);
    EXPECT_STREQ(country, "kr-us9");
    EXPECT_EQ(tnutils::xstrupr(country), 6);
    EXPECT_STREQ(country, "KR-US9");

    // The byte 0xC3 is 195, and 195 - 256 = -61 as a signed char. Narrowing gives the same byte
    // again, so the round trip loses nothing.
    std::wstring w = tnutils::StringToWString(std::string("a\xC3", 2));
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], L'a');
    EXPECT_EQ(static_cast<int>(w[1]), -61);  // bytes are taken as signed
    EXPECT_EQ(tnutils::WStringToString(w), std::string("a\xC3", 2));
}

TEST(TnText, Splitting) {
    struct Case {
        const char* text;
        Pieces expected;
    } cases[] = {
        {"1,2,,3,", {"1", "2", "", "3"}},
        {"", {}},
        {"abc", {"abc"}},
        {",a", {"", "a"}},
    };
    for (const Case& c : cases) {
        // The entry already in the list shows that parse appends, while str_split returns a new
        // list. Both keep empty pieces at the front and in the middle, but a separator at the very
        // end adds none: "1,2,,3," gives four pieces, not five.
        Pieces out{"kept"};
        tnutils::parse(out, c.text, ',');
        Pieces expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.text;
        EXPECT_EQ(tnutils::str_split(c.text, ','), c.expected) << c.text;
    }

    char text[] = "a,,b";
    // Here the empty piece between the two commas is dropped, unlike with parse and str_split
    // above.
    EXPECT_EQ(tnutils::split(text, ","), (Pieces{"a", "b"}));
}

TEST(TnNumber, ThousandsSeparators) {
    struct Case {
        long long v;
        const char* expected;
    } cases[] = {
        {1234567, "1,234,567"}, {100, "100"}, {1000, "1,000"}, {-123456, "-123,456"}, {0, "0"},
        {999, "999"}, {-1000, "-1,000"}, {LLONG_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        // Exactly enough for the longest value, LLONG_MIN: 19 digits, 6 commas, the sign and the
        // terminator make 27.
        char out[27];
        EXPECT_EQ(tnutils::clarify_number(c.v, out), out);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(TnNumber, IntegerToText) {
    // Base 2 needs the most room: 64 digits, a sign and a terminator make 66.
    char buf[72];
    EXPECT_STREQ(tnutils::itoa(-255, buf, 16), "-ff");
    EXPECT_STREQ(tnutils::itoa(0, buf, 2), "0");
    // Digits 0-9 and a-z reach only to base 36, so base 37 gives empty text.
    EXPECT_STREQ(tnutils::itoa(5, buf, 37), "");
    EXPECT_STREQ(tnutils::itoa(35, buf, 36), "z");
    EXPECT_STREQ(tnutils::itoa(INT_MIN, buf, 10), "-2147483648");
    EXPECT_STREQ(tnutils::itoa(4294967295u, buf, 16), "ffffffff");
    EXPECT_STREQ(tnutils::ltoa(LLONG_MIN, buf, 10), "-9223372036854775808");
    EXPECT_STREQ(tnutils::ltoa(18446744073709551615ULL, buf, 10), "18446744073709551615");

    EXPECT_STREQ(tnutils::itoa(0, 10), "0");
    EXPECT_STREQ(tnutils::itoa(255, 16), "ff");
    EXPECT_STREQ(tnutils::itoa(12345u, 10), "12345");
    // The form without a buffer differs from the one above, which writes -255 in base 16 as "-ff".
    // It also gives empty text for base 20, so the two cannot be swapped freely.
    EXPECT_STREQ(tnutils::itoa(-1, 16), "ffffffff");  // negative converts as unsigned
    EXPECT_STREQ(tnutils::itoa(5, 20), "");

    EXPECT_EQ(tnutils::my_atoll(const_cast<char*>("1234567890123")), 1234567890123LL);
    EXPECT_EQ(tnutils::my_atoll(const_cast<char*>("")), 0);
    EXPECT_EQ(tnutils::result_Pow(3, 4), 81);
    EXPECT_EQ(tnutils::result_Pow(7, 0), 1);
    // For exponent 0 pow_ gives the base itself, where result_Pow gives 1.
    EXPECT_EQ(tnutils::pow_(7, 0), 7);
    EXPECT_EQ(tnutils::pow_(2, 10), 1024);
}

TEST(TnNumber, FloatingPointToText) {
    struct Case {
        double v;
        const char* expected;
    } cases[] = {
        {1.5, "1.5"},     {1234.5, "1234.5"}, {123, "123"},  {1e20, "1e+20"},
        {-1e10, "-1e+10"}, {0, "0"},          {-2.5, "-2.5"}, {2e-10, "2e-10"},
    };
    for (const Case& c : cases) {
        char out[40];
        EXPECT_STREQ(tnutils::dtoa(out, c.v), c.expected) << c.v;
    }
    char out[40];
    tnutils::dtoa(out, 4.9e-324);  // must end and stay inside the buffer
    // Strictly less, so that the terminator fits as well.
    EXPECT_LT(std::strlen(out), sizeof out);
    EXPECT_FALSE(tnutils::isinf__(HUGE_VAL));

    tnutils::ftoa(3.14159, 2, out);
    EXPECT_STREQ(out, "3.14");
    // Asking for 12 decimals yields four here, the last one rounded: 3.14159 becomes 3.1416.
    tnutils::ftoa(3.14159, 12, out);
    EXPECT_STREQ(out, "3.1416");
}

}  // namespace
