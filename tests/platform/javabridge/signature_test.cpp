// Descriptors and exported-function names.
#include <gtest/gtest.h>

#include "javabridge/ModifiedUtf8.h"
#include "javabridge/Signature.h"

namespace {

using namespace javabridge;

// Runs a table of descriptors through parseSignature() and compares the parameter kinds and the
// return kind.
TEST(Signature, ReadsDescriptors) {
    struct Case {
        const char* d;
        bool valid;
        std::vector<Kind> params;
        Kind result;
    };
    // A one-dimensional long array has its own kind, while [[J, an array of strings and a plain
    // Object all come out as Kind::Object. The rejected rows cover a missing parenthesis, void as
    // a parameter, a class name without its semicolon, text after the return type and an unknown
    // letter.
    const Case cases[] = {
        {"()V", true, {}, Kind::Void},
        {"(Ljava/lang/String;Ljava/lang/String;I)V", true, {Kind::String, Kind::String, Kind::Int}, Kind::Void},
        {"([JI)V", true, {Kind::LongArray, Kind::Int}, Kind::Void},
        {"(FFFFFF)V", true, std::vector<Kind>(6, Kind::Float), Kind::Void},
        {"(Ljava/lang/String;)Ljava/lang/String;", true, {Kind::String}, Kind::String},
        {"([[J[Ljava/lang/String;Ljava/lang/Object;)[J", true, {Kind::Object, Kind::Object, Kind::Object},
         Kind::LongArray},
        {"(ZBCSJD)Z", true, {Kind::Boolean, Kind::Byte, Kind::Char, Kind::Short, Kind::Long, Kind::Double},
         Kind::Boolean},
        {"", false, {}, Kind::Void},
        {"V", false, {}, Kind::Void},
        {"(I", false, {}, Kind::Void},
        {"(V)V", false, {}, Kind::Void},
        {"(Ljava/lang/String)V", false, {}, Kind::Void},
        {"()VV", false, {}, Kind::Void},
        {"(Q)V", false, {}, Kind::Void},
    };
    for (const auto& c : cases) {
        Signature s = parseSignature(c.d);
        EXPECT_EQ(s.valid, c.valid) << c.d;
        // For a rejected descriptor only the valid flag counts; the kinds in those rows are
        // fillers.
        if (!c.valid) continue;
        EXPECT_EQ(s.params, c.params) << c.d;
        EXPECT_EQ(s.result, c.result) << c.d;
    }
}

TEST(Signature, ExportNamesFollowTheJniRule) {
    EXPECT_EQ(jniShortName("com/tovelan/util/NativeMethods", "NativeTnPlayGameMessageEnd"),
              "Java_com_tovelan_util_NativeMethods_NativeTnPlayGameMessageEnd");
    EXPECT_EQ(jniShortName("com/tovelan/payment/PaymentManager", "NativeonPurchasedEnd"),
              "Java_com_tovelan_payment_PaymentManager_NativeonPurchasedEnd");
    // An underscore in a name is written _1, because a bare underscore already stands for the
    // slash between packages.
    EXPECT_EQ(jniShortName("com/tovelan/util/JniMethods", "plusBtn_pos"), "Java_com_tovelan_util_JniMethods_plusBtn_1pos");
    EXPECT_EQ(jniShortName("a/b_c", "m"), "Java_a_b_1c_m");
    // A dollar sign is written as _0 and four hex digits, here 0024.
    EXPECT_EQ(jniShortName("a/B$C", "m"), "Java_a_B_00024C_m");
}

TEST(ModifiedUtf8, LoneSurrogatesAndBrokenSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(modifiedToUtf8("\xED\xA0\xBD"), "\xEF\xBF\xBD");        // high surrogate alone
    EXPECT_EQ(modifiedToUtf8("\xED\xB8\x80x"), "\xEF\xBF\xBDx");      // low surrogate alone
    EXPECT_EQ(modifiedToUtf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // cut short
    // C0 80 means NUL in modified UTF-8 only, so as standard input each of its two bytes is
    // replaced.
    EXPECT_EQ(utf8ToModified("\xC0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong in standard UTF-8
    // Three replacements, one per byte, whereas the lone surrogate in modified input above gives a
    // single one.
    EXPECT_EQ(utf8ToModified("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate in UTF-8
    EXPECT_EQ(modifiedToUtf8(utf8ToModified("\xF4\x8F\xBF\xBF")), "\xF4\x8F\xBF\xBF");  // U+10FFFF
}

}  // namespace
