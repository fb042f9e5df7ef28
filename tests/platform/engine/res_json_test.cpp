// The one JSON reader under every JSON text of the game: nothing throws out of it, the depth
// has an explicit limit, comments only where the caller allows them.
#include <gtest/gtest.h>

#include <string>

#include "engine/JsonParse.h"
#include "tests/platform/engine/hostile_json.h"

namespace {

// nestedArrays(3) gives "[[[]]]": the argument is exactly the nesting depth, and the text is valid
// JSON, so only the depth limit can refuse it.
std::string nestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Runs each text with comments refused and allowed, since permitting comments must not open a way
// past the other checks.
TEST(SafeJson, HostileTextsAreRefusedWithoutThrowing) {
    for (const HostileJson& h : hostileJsonTexts()) {
        for (safejson::Comments c : {safejson::Comments::Refuse, safejson::Comments::Allow}) {
            SCOPED_TRACE(h.label);
            safejson::Options o;
            o.comments = c;
            // v and ok start with values a failure must overwrite, so a parse that leaves them
            // alone is caught.
            Json::Value v(123);
            std::string error;
            bool ok = true;
            EXPECT_NO_THROW(ok = safejson::parse(h.text, v, o, &error));
            EXPECT_FALSE(ok);
            EXPECT_TRUE(v.isNull());
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(SafeJson, DepthLimitIsExplicit) {
    Json::Value v;
    EXPECT_TRUE(safejson::parse(nestedArrays(safejson::kMaxDepth), v));
    EXPECT_FALSE(safejson::parse(nestedArrays(safejson::kMaxDepth + 1), v));
    std::string objects;
    // kMaxDepth - 1 objects around one empty array make exactly kMaxDepth levels, so objects and
    // arrays count towards the same limit. One more object around them is refused.
    for (int i = 0; i < safejson::kMaxDepth - 1; ++i) objects += "{\"k\":";
    objects += "[]" + std::string(safejson::kMaxDepth - 1, '}');
    EXPECT_TRUE(safejson::parse(objects, v));
    EXPECT_FALSE(safejson::parse("{\"k\":" + objects + "}", v));

    safejson::Options shallow;
    // Two objects and an array make three levels; the number inside adds none. The second array in
    // [[1]] is the fourth.
    shallow.maxDepth = 3;
    EXPECT_TRUE(safejson::parse("{\"a\":{\"b\":[1]}}", v, shallow));
    EXPECT_FALSE(safejson::parse("{\"a\":{\"b\":[[1]]}}", v, shallow));
}

TEST(SafeJson, CommentsOnlyWhereAllowed) {
    const char* commented[] = {
        "{\"cmd\":\"ping\"} // trailing",
        "/* head */ {\"cmd\":\"ping\"}",
        "{\"cmd\": /* inside */ \"ping\"}",
        "{\"cmd\":\"ping\" // line\r}",
    };
    // Each text fails with the default options and passes with fileText(). In the last one a lone
    // carriage return ends the line comment, so the closing brace after it still counts.
    for (const char* text : commented) {
        Json::Value v;
        EXPECT_FALSE(safejson::parse(text, v)) << text;
        EXPECT_TRUE(v.isNull());
        ASSERT_TRUE(safejson::parse(text, v, safejson::fileText())) << text;
        EXPECT_EQ(v["cmd"].asString(), "ping");
    }
    // Comment markers inside strings are text.
    Json::Value v;
    ASSERT_TRUE(safejson::parse("{\"cmd\":\"a // b /* c */\"}", v));
    EXPECT_EQ(v["cmd"].asString(), "a // b /* c */");
}

TEST(SafeJson, BrokenTextsAreClearFailures) {
    // The text with a zero byte is built with its length, 9, because a plain literal would be cut
    // at that byte.
    const std::string broken[] = {"", " ", "{", "{\"a\":", "[1,2", "{\"a\" 1}", "nul", "\"open", "{\"a\":1}}",
                                  std::string("{\"a\":\"\0\"}", 9), "\xff\xfe{}", "{\"a\":1e999999}"};
    for (const std::string& text : broken) {
        Json::Value v(5);
        std::string error;
        bool ok = true;
        EXPECT_NO_THROW(ok = safejson::parse(text, v, safejson::Options(), &error));
        // Any refusal must look the same to the caller: a null value and a message.
        if (!ok) {
            EXPECT_TRUE(v.isNull()) << text;
            EXPECT_FALSE(error.empty()) << text;
        }
    }
    Json::Value v;
    // A null range is refused like any other text that can't be parsed.
    EXPECT_FALSE(safejson::parse(nullptr, nullptr, v));
    // Values keep their meaning.
    ASSERT_TRUE(safejson::parse("{\"n\": 12, \"s\": \"x\", \"a\": [true, null]}", v));
    EXPECT_EQ(v["n"].asInt(), 12);
    // The null inside the array counts as an element.
    EXPECT_EQ(v["a"].size(), 2u);
}

}  // namespace
