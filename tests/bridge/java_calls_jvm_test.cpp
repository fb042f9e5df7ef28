// The Java calls inside a real Java virtual machine with the stand-in classes: each reaches
// the method the class really declares (the descriptor is read back by reflection), with
// its arguments, and reads the answer back.
#include <gtest/gtest.h>

#include "JavaCallTable.h"
#include "javabridge/Jni.h"
#include "javabridge/jvm/JvmHarness.h"

namespace {

using namespace bridgetest;
namespace recorder = javabridge::jvm::recorder;

class JavaCallsJvm : public testing::TestWithParam<JavaCallCase> {
 protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(javabridge::jvm::start(STANDIN_CLASSPATH, &error)) << error;
    }
    void SetUp() override {
        ASSERT_NE(javabridge::jvm::vm(), nullptr);
        recorder::clear();
        javabridge::jvm::takeOutput();
    }
    // The machine's JNI checks print a warning for any misuse of JNI by the call.
    void TearDown() override {
        std::string out = javabridge::jvm::takeOutput();
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    }
};

TEST_P(JavaCallsJvm, ReachesTheDeclaredMethod) {
    const auto& c = GetParam();
    if (c.answer) recorder::answer(c.cls, c.method, std::string(c.answer));
    std::string result = c.call();
    auto calls = recorder::calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].cls, c.cls);
    EXPECT_EQ(calls[0].method, c.method);
    EXPECT_EQ(calls[0].sig, c.sig) << "the Java class declares another signature";
    ASSERT_EQ(calls[0].args.size(), c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(calls[0].args[i], javaText(c.args[i])) << "argument " << i;
    EXPECT_EQ(result, c.answered);
    EXPECT_FALSE(javabridge::Jni::env()->ExceptionCheck());
}

// Unscripted, the stand-ins answer null, false or 0: the neutral result.
TEST_P(JavaCallsJvm, UnsetAnswerReadsNeutral) {
    const auto& c = GetParam();
    EXPECT_EQ(c.call(), c.neutral);
}

// A method that throws leaves no exception behind and reads as the neutral result.
TEST_P(JavaCallsJvm, ThrowingMethodReadsNeutral) {
    const auto& c = GetParam();
    recorder::answer(c.cls, c.method, std::string("!throw"));
    EXPECT_EQ(c.call(), c.neutral);
    EXPECT_FALSE(javabridge::Jni::env()->ExceptionCheck());
    EXPECT_EQ(recorder::calls().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, JavaCallsJvm, testing::ValuesIn(javaCallCases()), caseName);

}  // namespace
