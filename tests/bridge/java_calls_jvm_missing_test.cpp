// The Java calls inside a real Java virtual machine whose JniMethods declares no method and
// which has no AppActivity at all: every call is silent, neutral and leaves no exception
// pending (NoSuchMethodError and NoClassDefFoundError are cleared).
#include <gtest/gtest.h>

#include "JavaCallTable.h"
#include "javabridge/Jni.h"
#include "javabridge/jvm/JvmHarness.h"

namespace {

using namespace bridgetest;

class JavaCallsMissingJvm : public testing::TestWithParam<JavaCallCase> {
 protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(javabridge::jvm::start(MISSING_CLASSPATH, &error)) << error;
    }
    void SetUp() override { javabridge::jvm::takeOutput(); }
    // The machine's JNI checks print a warning for any misuse of JNI by the call.
    void TearDown() override {
        std::string out = javabridge::jvm::takeOutput();
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    }
};

TEST_P(JavaCallsMissingJvm, SilentAndNeutral) {
    const auto& c = GetParam();
    ASSERT_NE(javabridge::jvm::vm(), nullptr);
    EXPECT_EQ(c.call(), c.neutral);
    EXPECT_FALSE(javabridge::Jni::env()->ExceptionCheck());
    // Twice: a first failure must not disturb the next call.
    EXPECT_EQ(c.call(), c.neutral);
    EXPECT_FALSE(javabridge::Jni::env()->ExceptionCheck());
}

INSTANTIATE_TEST_SUITE_P(EveryCall, JavaCallsMissingJvm, testing::ValuesIn(javaCallCases()), caseName);

}  // namespace
