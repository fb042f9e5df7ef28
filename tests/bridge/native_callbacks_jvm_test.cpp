// The exported callbacks inside a real Java virtual machine: the machine binds every native
// method of the stand-in classes to the game's exports by name, and Java code calls them on
// its own thread and on a second Java thread.
#include "../core/message_recorder.h"
#include "core/AppFlags.h"
#include "javabridge/Jni.h"
#include "javabridge/jvm/JvmHarness.h"
#include "photon_fixture.h"

namespace {

namespace recorder = javabridge::jvm::recorder;
using namespace phototest;

// JNI's form of a class name, with slashes in place of dots.
const char* kNativeMethods = "com/tovelan/util/NativeMethods";

class NativeCallbacksJvm : public PhotonTest {
protected:
    // The machine is started once for the whole suite. SetUp checks it again, so that each test
    // fails at once if the start did not succeed.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(javabridge::jvm::start(STANDIN_CLASSPATH, &error)) << error;
    }
    void SetUp() override {
        ASSERT_NE(javabridge::jvm::vm(), nullptr);
        PhotonTest::SetUp();
        // Drops what was printed during set-up, so TearDown judges only the output of the test
        // itself.
        javabridge::jvm::takeOutput();
    }
    void TearDown() override {
        std::string out = javabridge::jvm::takeOutput();
        // The machine's JNI checks print a warning when native code misuses JNI. The output is
        // taken before the base tear-down, whose own output is therefore not judged.
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        PhotonTest::TearDown();
    }
};

TEST_F(NativeCallbacksJvm, TheMachineBindsEveryDeclaredNativeMethod) {
    for (const char* cls : {kNativeMethods, "com/tovelan/payment/PaymentManager", "com/tovelan/util/AdmobReward"}) {
        // Guards the next line: a class with no declared natives would have nothing to bind and
        // would pass without proving anything. bindNatives returns the methods that found no
        // export.
        EXPECT_FALSE(javabridge::jvm::declaredNatives(cls).empty()) << cls;
        EXPECT_TRUE(javabridge::jvm::bindNatives(cls).empty()) << cls;
    }
}

TEST_F(NativeCallbacksJvm, GameMessagesFromJavaThreadsReachTheListeners) {
    ASSERT_TRUE(javabridge::jvm::bindNatives(kNativeMethods).empty());
    // rmsg is itself JSON text inside a JSON string, hence the double escaping.
    const std::string first = "{\"cmd\":\"onsetdata\",\"ret_code\":\"0\",\"rmsg\":\"{\\\"setdatacom\\\":\\\"java-1\\\"}\"}";
    const std::string second = "{\"cmd\":\"onsetdata\",\"ret_code\":\"0\",\"rmsg\":\"{\\\"setdatacom\\\":\\\"java-2\\\"}\"}";
    // Arguments and results cross as text, and a void method reads "null". The second message
    // comes from another Java thread, yet both are delivered only once the engine advances, in the
    // order they were sent.
    EXPECT_EQ(recorder::invoke(kNativeMethods, "NativeTnPlayGameMessageEnd", {first}), "null");
    EXPECT_EQ(recorder::invokeOnThread(kNativeMethods, "NativeTnPlayGameMessageEnd", {second}), "null");
    world->advance(0.2f);
    EXPECT_EQ(seen.records, (std::vector<std::string>{"java-1", "java-2"}));
}

TEST_F(NativeCallbacksJvm, FlagsAndTheCloudResetAnswerFromJava) {
    ASSERT_TRUE(javabridge::jvm::bindNatives(kNativeMethods).empty());
    // 1 sets the flag and 82 clears it. Both are checked without a step, so the write happens
    // inside the call.
    recorder::invokeOnThread(kNativeMethods, "NativeCountryCode", {"1"});
    EXPECT_TRUE(m_bIsKor);
    recorder::invoke(kNativeMethods, "NativeCountryCode", {"82"});
    EXPECT_FALSE(m_bIsKor);

    EXPECT_EQ(recorder::invokeOnThread(kNativeMethods, "NativeSetCloudReset", {"true"}), "null");
    // Read back before any step, whereas the manager's own value is checked only after stepping.
    EXPECT_EQ(recorder::invokeOnThread(kNativeMethods, "NativeGetCloudReset", {}), "true");
    world->step(2);
    EXPECT_TRUE(manager->getCloudRest());
    recorder::invoke(kNativeMethods, "NativeSetCloudReset", {"false"});
    EXPECT_EQ(recorder::invoke(kNativeMethods, "NativeGetCloudReset", {}), "false");
}

TEST_F(NativeCallbacksJvm, MuteFromASecondJavaThreadAppliesOnTheEngineThread) {
    ASSERT_TRUE(javabridge::jvm::bindNatives(kNativeMethods).empty());
    // The mute is dropped while this is false. It is a global that this fixture does not restore,
    // so the test clears it again at the end.
    g_bAppInitEnd = true;
    manager->setMusicOn(true);
    recorder::invokeOnThread(kNativeMethods, "NativeSetSoundMuteOn", {});
    world->step(2);
    EXPECT_FALSE(manager->getMusicOn());
    EXPECT_FALSE(manager->getSoundOn());
    g_bAppInitEnd = false;
}

}  // namespace
