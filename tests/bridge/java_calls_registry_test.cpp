// The Java calls over the registry environment: each reaches its Java method with its exact
// signature and arguments, answers what the Java side answers, is silent when the method or
// its whole class is missing, and releases every local reference it made.
#include <gtest/gtest.h>

#include "JavaCallTable.h"
#include "engine/Log.h"
#include "javabridge/JavaSide.h"
#include "javabridge/RegistryEnv.h"
#include "javabridge/Signature.h"

namespace {

using namespace bridgetest;
using javabridge::JavaSide;
using javabridge::JValue;

// Turns the table's answer text into the type the signature returns, so the table need not state
// the type twice. No answer gives the empty value. For a boolean only the exact text "true" is
// true; for an int the text must start with a number, as "42" gives 42, because std::stoi throws
// otherwise.
JValue answerValue(const JavaCallCase& c) {
    if (!c.answer) return std::monostate{};
    switch (javabridge::parseSignature(c.sig).result) {
        case javabridge::Kind::Boolean: return std::string(c.answer) == "true";
        case javabridge::Kind::Int: return int32_t(std::stoi(c.answer));
        default: return jstr(c.answer);
    }
}

std::vector<engine::Diagnostic> errors() {
    std::vector<engine::Diagnostic> out;
    for (auto& d : engine::diagnostics("java"))
        if (d.message.rfind("error:", 0) == 0 || d.message.rfind("JNI:", 0) == 0) out.push_back(d);
    return out;
}

class JavaCallsRegistry : public testing::TestWithParam<JavaCallCase> {
 protected:
    // The order matters: the profile is loaded after the reset, and the diagnostics are cleared
    // last so that nothing logged during set-up is held against the call. The count is asserted
    // here because references left by an earlier test would otherwise be blamed on this one.
    void SetUp() override {
        JavaSide::instance().reset();
        JavaSide::instance().loadProfile(javabridge::Profile::En);
        engine::clearDiagnostics();
        ASSERT_EQ(javabridge::localRefCount(), 0u);
    }
    // Each parameterised test calls this as its last step. A pending exception matters beyond the
    // call that raised it, since JNI allows very few functions while one is pending.
    void expectClean() {
        EXPECT_EQ(javabridge::localRefCount(), 0u) << "local references left";
        EXPECT_EQ(javabridge::pinnedStringCount(), 0u) << "string texts not released";
        EXPECT_FALSE(javabridge::registryEnv()->ExceptionCheck()) << "exception left pending";
        for (auto& d : errors()) ADD_FAILURE() << d.message;
    }
};

TEST_P(JavaCallsRegistry, ReachesItsMethodWithItsArguments) {
    const auto& c = GetParam();
    auto& side = JavaSide::instance();
    side.defineConst(c.cls, c.method, c.sig, answerValue(c));
    // Cleared just before the call, so the log holds this call alone and the size check below
    // proves that the wrapper reached Java exactly once.
    side.clearCalls();
    std::string result = c.call();
    auto calls = side.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].found);
    EXPECT_EQ(calls[0].cls, c.cls);
    EXPECT_EQ(calls[0].method, c.method);
    EXPECT_EQ(calls[0].sig, c.sig);
    EXPECT_EQ(calls[0].args, c.args) << javabridge::describe(calls[0].args);
    EXPECT_EQ(result, c.answered);
    expectClean();
}

TEST_P(JavaCallsRegistry, MissingMethodIsSilentAndNeutral) {
    const auto& c = GetParam();
    auto& side = JavaSide::instance();
    // The rest of the profile stays, so the class is found and only the method lookup fails. The
    // attempt is still logged, with found false, which lets the test check the name and signature
    // that were asked for.
    side.undefine(c.cls, c.method, c.sig);
    side.clearCalls();
    EXPECT_EQ(c.call(), c.neutral);
    auto calls = side.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].found);
    EXPECT_EQ(calls[0].method, c.method);
    EXPECT_EQ(calls[0].sig, c.sig);
    expectClean();
}

TEST_P(JavaCallsRegistry, MissingClassIsSilentAndNeutral) {
    const auto& c = GetParam();
    // Unlike undefine, this leaves no class to find. The wrapper must stop after one failed
    // attempt and still return its neutral value.
    JavaSide::instance().clear();
    EXPECT_EQ(c.call(), c.neutral);
    auto calls = JavaSide::instance().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].found);
    EXPECT_EQ(calls[0].cls, c.cls);
    expectClean();
}

INSTANTIATE_TEST_SUITE_P(EveryCall, JavaCallsRegistry, testing::ValuesIn(javaCallCases()), caseName);

// A Java method that answers a null string reads as empty.
TEST(JavaCallsNullAnswer, ReadsNeutral) {
    for (const auto& c : javaCallCases()) {
        // Only string results can be null here; booleans and ints have no null to return.
        if (javabridge::parseSignature(c.sig).result != javabridge::Kind::String) continue;
        // One test covers many wrappers, so each round starts from a reset registry and the
        // wrapper's name is printed with a failure.
        JavaSide::instance().reset();
        JavaSide::instance().defineConst(c.cls, c.method, c.sig, javabridge::jnull());
        EXPECT_EQ(c.call(), c.neutral) << c.wrapper;
        EXPECT_EQ(javabridge::localRefCount(), 0u) << c.wrapper;
    }
}

// The first text is what Java returns; the second is the parsed payment written back with the same
// separators.
class PendingPaymentReply : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(PendingPaymentReply, ReadsPieces) {
    JavaSide::instance().reset();
    JavaSide::instance().defineConst("com/tovelan/util/JniMethods", "getPayment", "()Ljava/lang/String;",
                                     jstr(GetParam().first));
    EXPECT_EQ(text(getPayment()), GetParam().second);
}

// The reply is cut at each bar into a number, two texts and two numbers. "7||pid|1|" gives 7, an
// empty text, pid, 1 and an empty last piece; an empty number reads 0, hence "7||pid|1|0". In "
// 42abc" the blanks are skipped and reading stops at the a, leaving 42. The id 3000000000 is above
// the 32-bit maximum of 2147483647 and must survive whole.
INSTANTIATE_TEST_SUITE_P(
    Replies, PendingPaymentReply,
    testing::Values(std::make_pair("12|x|lorentavium2_golds_5000|0|3", "12|x|lorentavium2_golds_5000|0|3"),
                    std::make_pair("12", "12|||0|0"),                       // missing pieces read empty
                    std::make_pair("", "0|||0|0"),                          // nothing pending
                    std::make_pair("7||pid|1|", "7||pid|1|0"),              // empty pieces keep their place
                    std::make_pair("  42abc|e|p| -3x|+9", "42|e|p|-3|9"),   // blanks, sign, trailing junk
                    std::make_pair("abc|e|p|0|0", "0|e|p|0|0"),             // no digits: 0
                    std::make_pair("99999999999999999999|e|p|0|0", "9223372036854775807|e|p|0|0"),  // clamped
                    std::make_pair("3000000000|e|p|0|0", "3000000000|e|p|0|0"),  // 64-bit id
                    std::make_pair("5|e|p|0|0|extra", "5|e|p|0|0")));             // extra pieces ignored

TEST(VibratePattern, HandsOverExactlyEightElements) {
    auto& side = JavaSide::instance();
    side.reset();
    side.loadProfile(javabridge::Profile::En);
    // Two elements more than are handed over, so a copy that ran too far would show 9 and 10.
    // Callers must pass at least eight readable elements or null.
    int64_t pattern[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    vibrateWithPatternJNI(pattern, 2);
    auto calls = side.callsTo("vibrateWithPattern");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], JValue(std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Without this the earlier call would still be in the log and the check for no call would
    // fail.
    side.clearCalls();
    vibrateWithPatternJNI(nullptr, 0);  // nothing to copy: no call
    EXPECT_TRUE(side.calls().empty());
    EXPECT_EQ(javabridge::localRefCount(), 0u);
}

}  // namespace
