// Value conversions, geometry and the clock.
#include <gtest/gtest.h>

#include "engine/engine.h"

using namespace engine;

// Truth is not derived from the integer form: 0.5 gives 0 as an int but is true, and "x" gives 0
// yet is true as well. 0.1f must print as "0.1", without the extra digits that show when a float
// is widened to double.
TEST(Value, ConvertsBetweenKinds) {
    struct Case {
        Value v;
        std::string s;
        int i;
        bool b;
    };
    const Case cases[] = {
        {Value(3), "3", 3, true},          {Value(0.5f), "0.5", 0, true},   {Value(2.25), "2.25", 2, true},
        {Value(true), "true", 1, true},    {Value(false), "false", 0, false}, {Value("42"), "42", 42, true},
        {Value("x"), "x", 0, true},        {Value(), "", 0, false},         {Value(0.1f), "0.1", 0, true},
        {Value(100u), "100", 100, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.asString(), c.s);
        EXPECT_EQ(c.v.asInt(), c.i) << c.s;
        EXPECT_EQ(c.v.asBool(), c.b) << c.s;
    }
    EXPECT_FLOAT_EQ(Value("1.5").asFloat(), 1.5f);
    ValueMap m;
    m["list"] = Value(ValueVector{Value(1), Value("two")});
    Value mv(m);
    Value copy = mv;
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().at(1).asString(), "two");
    // Equality goes by content, down through the nested list.
    EXPECT_TRUE(copy == mv);
    EXPECT_TRUE(Value(5).asValueMap().empty());  // wrong kind: empty, no crash
}

TEST(Geometry, RectsAndTransforms) {
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.containsPoint(Vec2(10, 10)));  // edges inside
    EXPECT_FALSE(r.containsPoint(Vec2(10.01f, 5)));
    // The two rectangles share only the corner (10, 10), and that counts as touching.
    EXPECT_TRUE(r.intersectsRect(Rect(10, 10, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(11, 0, 5, 5)));
    // The right-hand factor is applied first: (1, 1) is scaled to (2, 3) and then moved to (7, 3).
    // In the other order x would be (1 + 5) * 2 = 12.
    AffineTransform t = AffineTransform::translation(5, 0) * AffineTransform::scaling(2, 3);
    EXPECT_EQ(t.apply(Vec2(1, 1)), Vec2(7, 3));
    EXPECT_TRUE(t.inverted().apply(Vec2(7, 3)).fuzzyEquals(Vec2(1, 1), 1e-5));
    Rect bb = t.apply(Rect(0, 0, 1, 1));
    EXPECT_EQ(bb.origin, Vec2(5, 0));
    EXPECT_EQ(bb.size, Size(2, 3));
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.f);
    EXPECT_EQ(Color3B::GRAY, Color3B(166, 166, 166));
}

TEST(Clock, FixedAndAdvanced) {
    Clock::setFixed(1000.5);
    EXPECT_DOUBLE_EQ(Clock::nowSeconds(), 1000.5);
    EXPECT_EQ(Clock::nowMicros(), 1000500000);
    Clock::advance(86400);
    EXPECT_DOUBLE_EQ(Clock::nowSeconds(), 87400.5);
    // The fixed time is static state that would carry over into other tests, so real time is
    // restored here.
    Clock::reset();
    EXPECT_GT(Clock::nowSeconds(), 1.6e9);
}

TEST(Log, RecordsAndDiagnostics) {
    // There is no World in this test, so both stores are emptied by hand before anything is
    // counted.
    clearLog();
    clearDiagnostics();
    log(LogPriority::DEBUG, "main", "value %d", 7);
    diag("files", "missing %s", "a.png");
    // Still one record after the call to diag, so diagnostics do not end up in the log as well.
    ASSERT_EQ(logRecords().size(), 1u);
    EXPECT_EQ(logRecords()[0].message, "value 7");
    EXPECT_EQ(logRecords()[0].tag, "main");
    ASSERT_EQ(diagnostics("files").size(), 1u);
    EXPECT_EQ(diagnostics()[0].message, "missing a.png");
    resetForTests();
    EXPECT_TRUE(diagnostics().empty());
}
