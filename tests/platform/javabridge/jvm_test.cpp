// The bridge helper and the export binding inside a real Java virtual machine: lookups and
// cleared failures, strings through Java, threads attached on first use, and every exported
// callback of the game declared by the stand-in classes, bound by name and called from Java
// (also from a second Java thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "javabridge/Jni.h"
#include "javabridge/jvm/JvmHarness.h"
#include "probe_exports.h"
#include "standin_rows.h"

using javabridge::Jni;
using javabridge::StaticMethod;
namespace jvm = javabridge::jvm;

namespace {
// Runs the JNI helper and the exported callbacks inside a real Java virtual machine, with calls
// going both from native code into Java and from Java into native code. The machine is started
// once for the whole suite, and its output is captured so that a warning from its JNI checks fails
// the test that caused it. Native methods must be bound with bindNatives() before Java can call
// them. These two globals carry what the ping export saw back to the test.
std::thread::id g_pingThread;
bool g_pingEnvMatches = false;
}  // namespace

extern "C" {
// The function's name is what binds it: Java_, then package, class and method joined by
// underscores. Renaming any part breaks the binding.
JNIEXPORT jint JNICALL Java_com_tovelan_standin_Probe_ping(JNIEnv* env, jclass, jint v) {
    g_pingThread = std::this_thread::get_id();
    g_pingEnvMatches = env == Jni::env();
    return v + 1;
}
// In a JNI name _1 stands for an underscore within the Java name, so this binds to native_echo.
JNIEXPORT jstring JNICALL Java_com_tovelan_standin_Probe_native_1echo(JNIEnv* env, jclass, jstring s) {
    return Jni::newString(env, Jni::toUtf8(env, s) + "!");
}
}

namespace {

constexpr const char* kProbe = "com/tovelan/standin/Probe";

class Jvm : public testing::Test {
 protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(jvm::start(STANDIN_CLASSPATH, &error)) << error;
    }
    void SetUp() override {
        // A failed start leaves no machine to call into, so each test stops here and does not go
        // on to use a null pointer.
        ASSERT_NE(jvm::vm(), nullptr);
        probe::clear();
        // Output left from before is thrown away, so that TearDown judges only what this test
        // caused.
        jvm::takeOutput();
    }
    void TearDown() override {
        std::string out = jvm::takeOutput();
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    }
};

// The machine's JNI checks report misuse, and the fixture sees it: a call made while a
// possible exception was not checked.
TEST_F(Jvm, JniMisuseIsSeen) {
    StaticMethod m;
    ASSERT_TRUE(Jni::findStatic(m, kProbe, "length", "(Ljava/lang/String;)I"));
    jstring s = Jni::newString(m.env, "x");
    m.env->CallStaticIntMethod(m.cls, m.id, s);
    m.env->DeleteLocalRef(s);
    // JNI does not unwind native code when Java throws: the exception stays pending, and most JNI
    // functions may not be called until it is checked or cleared.
    m.env->CallStaticIntMethod(m.cls, m.id, nullptr);  // throws: null text
    jstring t = m.env->NewStringUTF("y");  // no exception check before this call
    m.env->ExceptionClear();
    if (t) m.env->DeleteLocalRef(t);
    Jni::release(m);
    // Taking the output here also empties it, so the warning provoked on purpose does not fail the
    // test in TearDown.
    std::string out = jvm::takeOutput();
    EXPECT_NE(out.find("WARNING in native method"), std::string::npos) << out;
}

TEST_F(Jvm, MissingClassOrMethodIsClearedAndFalse) {
    StaticMethod m;
    EXPECT_FALSE(Jni::findStatic(m, "com/example/Absent", "f", "()V"));
    // A failed lookup raises a Java exception, and left pending it would spoil the next JNI call,
    // even one that has nothing to do with it.
    EXPECT_FALSE(Jni::env()->ExceptionCheck());
    EXPECT_FALSE(Jni::findStatic(m, kProbe, "echo", "(I)V"));  // right name, other signature
    EXPECT_FALSE(Jni::env()->ExceptionCheck());
    ASSERT_TRUE(Jni::findStatic(m, kProbe, "echo", "(Ljava/lang/String;)Ljava/lang/String;"));
    Jni::release(m);
}

// Java sees the text with its real length in UTF-16 units and hands it back unchanged.
TEST_F(Jvm, StringsCrossIntact) {
    struct Case {
        std::string text;
        int javaLength;
    };
    // Lengths are in UTF-16 units, not bytes: the six bytes of the third text are two characters,
    // and the four-byte character after "a" takes a surrogate pair, giving 1 + 2 = 3. The last
    // text needs its explicit length to keep the zero byte.
    const Case cases[] = {{"", 0}, {"plain", 5}, {"\xEC\x8B\x9C\xEA\xB0\x84", 2}, {"a\xF0\x9F\x98\x80", 3},
                          {std::string("a\0b", 3), 3}};
    StaticMethod echo, length;
    ASSERT_TRUE(Jni::findStatic(echo, kProbe, "echo", "(Ljava/lang/String;)Ljava/lang/String;"));
    ASSERT_TRUE(Jni::findStatic(length, kProbe, "length", "(Ljava/lang/String;)I"));
    JNIEnv* env = echo.env;
    for (const auto& c : cases) {
        jstring s = Jni::newString(env, c.text);
        EXPECT_EQ(env->CallStaticIntMethod(length.cls, length.id, s), c.javaLength);
        // Besides showing that nothing was thrown, this is the exception check that JNI wants
        // after a call into Java; leaving it out would produce the warning that TearDown looks
        // for.
        EXPECT_FALSE(Jni::clearException(env));
        auto back = static_cast<jstring>(env->CallStaticObjectMethod(echo.cls, echo.id, s));
        EXPECT_FALSE(Jni::clearException(env));
        EXPECT_EQ(Jni::toUtf8(env, back), c.text);
        // Local references made in this loop are not freed at the end of a pass, so each pass
        // deletes its own two.
        env->DeleteLocalRef(back);
        env->DeleteLocalRef(s);
    }
    // Malformed UTF-8 from outside reaches Java as U+FFFD, never as an invalid string.
    jstring bad = Jni::newString(env, "x\xFF");
    // The "x" stays and the stray byte becomes one replacement character, hence two units.
    EXPECT_EQ(env->CallStaticIntMethod(length.cls, length.id, bad), 2);
    EXPECT_FALSE(Jni::clearException(env));
    auto badBack = static_cast<jstring>(env->CallStaticObjectMethod(echo.cls, echo.id, bad));
    EXPECT_FALSE(Jni::clearException(env));
    EXPECT_EQ(Jni::toUtf8(env, badBack), "x\xEF\xBF\xBD");
    env->DeleteLocalRef(badBack);
    env->DeleteLocalRef(bad);
    auto null = static_cast<jstring>(env->CallStaticObjectMethod(echo.cls, echo.id, nullptr));
    EXPECT_FALSE(Jni::clearException(env));
    EXPECT_EQ(Jni::toUtf8(env, null), "");
    Jni::release(echo);
    Jni::release(length);
}

TEST_F(Jvm, AThreadIsAttachedOnFirstUse) {
    jint before = -1, after = -1;
    bool found = false;
    std::thread t([&] {
        JNIEnv* e = nullptr;
        // GetEnv() only asks and never attaches, so it can show the state on both sides of the
        // lookup without changing it.
        before = jvm::vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
        StaticMethod m;
        found = Jni::findStatic(m, kProbe, "length", "(Ljava/lang/String;)I");
        if (found) Jni::release(m);
        // The thread is still attached after release(), which gives up what the lookup took but
        // not the attachment.
        after = jvm::vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    });
    // The results are compared only after the join, when the thread can no longer write them.
    t.join();
    EXPECT_EQ(before, JNI_EDETACHED);
    EXPECT_TRUE(found);
    EXPECT_EQ(after, JNI_OK);
}

TEST_F(Jvm, NativesBindByNameAndRunOnJavaThreads) {
    // bindNatives() returns the methods it could not bind, so an empty list means success.
    EXPECT_TRUE(jvm::bindNatives(kProbe).empty());
    // Arguments and results pass through the recorder as text: "41" is parsed for the int
    // parameter and ping adds one.
    EXPECT_EQ(jvm::recorder::invoke(kProbe, "ping", {"41"}), "42");
    EXPECT_EQ(g_pingThread, std::this_thread::get_id());
    EXPECT_EQ(jvm::recorder::invokeOnThread(kProbe, "ping", {"1"}), "2");
    EXPECT_NE(g_pingThread, std::this_thread::get_id());
    EXPECT_TRUE(g_pingEnvMatches);  // the bridge hands out the Java thread's own environment
    EXPECT_EQ(jvm::recorder::invokeOnThread(kProbe, "native_echo", {"\xF0\x9F\x98\x80"}), "\xF0\x9F\x98\x80!");
}

// The stand-in classes declare every method the game calls, with its signature.
TEST_F(Jvm, StandInClassesDeclareEveryCalledMethod) {
    for (const auto& r : rows::all()) {
        StaticMethod m;
        EXPECT_TRUE(Jni::findStatic(m, r.cls, r.method, r.sig)) << r.cls << "." << r.method << r.sig;
        // Because the lookup is only an EXPECT, one run reports all missing methods, and release()
        // is also reached after a failed lookup.
        Jni::release(m);
    }
}

struct Declared {
    const char* cls;
    std::vector<std::string> natives;
};

// The stand-in classes declare exactly the game's exported callbacks, with their signatures.
TEST_F(Jvm, StandInClassesDeclareEveryExport) {
    // Each entry is the method's name, a space and its signature. The lists must stay in sorted
    // order, since they are compared whole with a sorted result; a surplus method fails as surely
    // as an absent one.
    const Declared expected[] = {
        {"com/tovelan/util/NativeMethods",
         {"NativeContinueGame (Z)V", "NativeCountryCode (I)V", "NativeGetCloudReset ()Z", "NativeGoEnd ()V",
          "NativeSetCloudReset (Z)V", "NativeSetPause ()V", "NativeSetSoundMuteOff ()V", "NativeSetSoundMuteOn ()V",
          "NativeSetSoundResume ()V", "NativeTnPlayGameMessageEnd (Ljava/lang/String;)V"}},
        {"com/tovelan/payment/PaymentManager", {"NativeonPurchasedEnd (Ljava/lang/String;)V"}},
        {"com/tovelan/util/AdmobReward", {"NativeVideoReward (I)V", "NativeVideoSet (Z)V"}},
        {"com/tovelan/util/MoreManager",
         {"NativeInstallPackage (Ljava/lang/String;)V",
          "NativeMoreSet (Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
          "Ljava/lang/String;II)I"}},
        {"com/tovelan/util/CrossManager",
         {"NativeCrossSet (Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;"
          "Ljava/lang/String;)I"}},
    };
    for (const auto& d : expected) {
        auto got = jvm::declaredNatives(d.cls);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, d.natives) << d.cls;
        EXPECT_TRUE(jvm::bindNatives(d.cls).empty()) << d.cls;
    }
}

// `args` and `result` are text as the recorder takes and gives it, with "null" as the result of a
// void method. `recorded` is what the probe must have noted, with the arguments joined by |.
struct FromJava {
    const char* cls;
    const char* method;
    std::vector<std::string> args;
    const char* result;
    const char* recorded;
};

// Every export called by Java itself, on the calling thread and on a second Java thread.
TEST_F(Jvm, EveryExportIsCalledFromJava) {
    // The classes are bound here again, so the test does not depend on another one having run
    // first. A class left unbound would make its calls fail inside Java, so the test stops at
    // once.
    for (const char* cls : {"com/tovelan/util/NativeMethods", "com/tovelan/payment/PaymentManager",
                            "com/tovelan/util/AdmobReward", "com/tovelan/util/MoreManager",
                            "com/tovelan/util/CrossManager"})
        ASSERT_TRUE(jvm::bindNatives(cls).empty()) << cls;
    const char* NM = "com/tovelan/util/NativeMethods";
    const FromJava cases[] = {
        {NM, "NativeTnPlayGameMessageEnd", {"{\"cmd\":\"googlelogin\"}"}, "null", "{\"cmd\":\"googlelogin\"}"},
        {NM, "NativeContinueGame", {"true"}, "null", "true"},
        {NM, "NativeSetSoundMuteOn", {}, "null", ""},
        {NM, "NativeSetSoundMuteOff", {}, "null", ""},
        {NM, "NativeSetSoundResume", {}, "null", ""},
        {NM, "NativeGoEnd", {}, "null", ""},
        {NM, "NativeCountryCode", {"1"}, "null", "1"},
        {NM, "NativeSetCloudReset", {"false"}, "null", "false"},
        {NM, "NativeGetCloudReset", {}, "false", ""},
        {NM, "NativeSetPause", {}, "null", ""},
        {"com/tovelan/payment/PaymentManager", "NativeonPurchasedEnd", {"{\"result\":\"success\"}"}, "null",
         "{\"result\":\"success\"}"},
        {"com/tovelan/util/AdmobReward", "NativeVideoSet", {"true"}, "null", "true"},
        {"com/tovelan/util/AdmobReward", "NativeVideoReward", {"30"}, "null", "30"},
        {"com/tovelan/util/MoreManager", "NativeMoreSet", {"a", "b", "c", "d", "e", "1", "2"}, "0", "a|b|c|d|e|1|2"},
        {"com/tovelan/util/MoreManager", "NativeInstallPackage", {"com.example"}, "null", "com.example"},
        {"com/tovelan/util/CrossManager", "NativeCrossSet", {"a", "b", "c", "4", "e", "f"}, "0", "a|b|c|4|e|f"},
    };
    for (bool onThread : {false, true}) {
        for (const auto& c : cases) {
            // Clearing before each call lets the single arrival below be tied to this call.
            probe::clear();
            std::string r = onThread ? jvm::recorder::invokeOnThread(c.cls, c.method, c.args)
                                     : jvm::recorder::invoke(c.cls, c.method, c.args);
            EXPECT_EQ(r, c.result) << c.method;
            auto a = probe::arrivals();
            ASSERT_EQ(a.size(), 1u) << c.method;
            EXPECT_EQ(a[0].name, c.method);
            EXPECT_EQ(a[0].args, c.recorded);
            // Two truth values are compared: the thread must be the test's own when called
            // directly, and must differ when a Java thread made the call.
            EXPECT_EQ(a[0].thread == std::this_thread::get_id(), !onThread) << c.method;
        }
    }
}

}  // namespace
