// The registry environment as the bridge code meets it: lookups, failed lookups and their
// pending exceptions, every CallStatic form reading its arguments by signature, strings in
// modified UTF-8, local references per thread, and misuse reported instead of crashing.
#include <gtest/gtest.h>

#include <thread>

#include "engine/Log.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Jni.h"
#include "javabridge/RegistryEnv.h"

namespace {

using namespace javabridge;

constexpr const char* kCls = "com/example/Probe";

bool hasDiag(const std::string& part) {
    for (auto& d : engine::diagnostics("java"))
        if (d.message.find(part) != std::string::npos) return true;
    return false;
}

class RegistryEnv : public testing::Test {
 protected:
    void SetUp() override {
        JavaSide::instance().reset();
        engine::clearDiagnostics();
        env = registryEnv();
        ASSERT_EQ(localRefCount(), 0u);
    }
    void TearDown() override { EXPECT_EQ(localRefCount(), 0u); }
    JNIEnv* env = nullptr;
};

TEST_F(RegistryEnv, FailedLookupsLeaveAPendingExceptionThatFindStaticClears) {
    auto& side = JavaSide::instance();
    side.defineConst(kCls, "known", "()V", JValue{});

    // Raw JNI: null and a pending exception, as a virtual machine does.
    EXPECT_EQ(env->FindClass("com/example/Absent"), nullptr);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
    jclass cls = env->FindClass(kCls);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(env->GetStaticMethodID(cls, "absent", "()V"), nullptr);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
    env->DeleteLocalRef(cls);

    // The bridge helper: false, nothing pending, nothing held; each miss is in the log.
    side.clearCalls();
    StaticMethod m;
    EXPECT_FALSE(Jni::findStatic(m, "com/example/Absent", "known", "()V"));
    EXPECT_FALSE(Jni::findStatic(m, kCls, "absent", "()V"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(localRefCount(), 0u);
    auto calls = side.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].found);
    EXPECT_EQ(calls[0].cls, "com/example/Absent");
    EXPECT_FALSE(calls[1].found);
    EXPECT_EQ(calls[1].method, "absent");

    ASSERT_TRUE(Jni::findStatic(m, kCls, "known", "()V"));
    EXPECT_EQ(localRefCount(), 1u);  // the class, until released
    Jni::release(m);
}

TEST_F(RegistryEnv, StrictModeReportsAnotherSignatureAsError) {
    auto& side = JavaSide::instance();
    side.defineConst(kCls, "vibrate", "(J)V", JValue{});
    StaticMethod m;
    EXPECT_FALSE(Jni::findStatic(m, kCls, "vibrate", "(I)V"));
    EXPECT_TRUE(hasDiag("error: Java method com/example/Probe.vibrate looked up as (I)V but registered as (J)V"));
    engine::clearDiagnostics();
    side.setStrict(false);
    EXPECT_FALSE(Jni::findStatic(m, kCls, "vibrate", "(I)V"));
    EXPECT_FALSE(hasDiag("error:"));
    EXPECT_TRUE(hasDiag("not found"));
}

// Every CallStatic form reads the arguments by the method's signature: the variadic, the
// va_list and the jvalue-array forms agree.
TEST_F(RegistryEnv, CallFormsReadArgumentsBySignature) {
    auto& side = JavaSide::instance();
    const char* sig = "(ZBCSIJFDLjava/lang/String;[J)J";
    side.define(kCls, "mix", sig, [](const Args&) { return JValue(int64_t(1) << 40); });
    StaticMethod m;
    ASSERT_TRUE(Jni::findStatic(m, kCls, "mix", sig));
    jstring s = Jni::newString(env, "text");
    jlongArray arr = env->NewLongArray(3);
    jlong items[3] = {-1, 0, int64_t(1) << 50};
    env->SetLongArrayRegion(arr, 0, 3, items);
    Args expected = {true, int32_t(-5), int32_t(0x263A), int32_t(-300), int32_t(123456), int64_t(-(int64_t(1) << 40)),
                     2.5f, -0.125, jstr("text"), std::vector<int64_t>{-1, 0, int64_t(1) << 50}};

    jlong r1 = env->CallStaticLongMethod(m.cls, m.id, JNI_TRUE, jbyte(-5), jchar(0x263A), jshort(-300), jint(123456),
                                         jlong(-(int64_t(1) << 40)), 2.5f, -0.125, s, arr);
    jvalue v[10];
    v[0].z = JNI_TRUE; v[1].b = -5; v[2].c = 0x263A; v[3].s = -300; v[4].i = 123456;
    v[5].j = -(int64_t(1) << 40); v[6].f = 2.5f; v[7].d = -0.125; v[8].l = s; v[9].l = arr;
    jlong r2 = env->CallStaticLongMethodA(m.cls, m.id, v);
    EXPECT_EQ(r1, int64_t(1) << 40);
    EXPECT_EQ(r2, int64_t(1) << 40);
    auto calls = side.callsTo("mix");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, expected) << describe(calls[0].args);
    EXPECT_EQ(calls[1].args, expected) << describe(calls[1].args);
    EXPECT_EQ(calls[0].result, JValue(int64_t(1) << 40));
    env->DeleteLocalRef(arr);
    env->DeleteLocalRef(s);
    Jni::release(m);
}

TEST_F(RegistryEnv, AnswersComeBackInTheReturnKind) {
    auto& side = JavaSide::instance();
    side.defineConst(kCls, "flag", "()Z", int32_t(2));           // a number for a boolean: != 0
    side.defineConst(kCls, "count", "()I", jstr("7"));           // a text for an int: neutral and a diagnostic
    side.defineConst(kCls, "name", "()Ljava/lang/String;", jstr("\xED\x95\x9C"));
    StaticMethod m;
    ASSERT_TRUE(Jni::findStatic(m, kCls, "flag", "()Z"));
    EXPECT_EQ(env->CallStaticBooleanMethod(m.cls, m.id), JNI_TRUE);
    Jni::release(m);
    ASSERT_TRUE(Jni::findStatic(m, kCls, "count", "()I"));
    EXPECT_EQ(env->CallStaticIntMethod(m.cls, m.id), 0);
    EXPECT_TRUE(hasDiag("answered \"7\""));
    Jni::release(m);
    ASSERT_TRUE(Jni::findStatic(m, kCls, "name", "()Ljava/lang/String;"));
    auto s = static_cast<jstring>(env->CallStaticObjectMethod(m.cls, m.id));
    EXPECT_EQ(Jni::toUtf8(env, s), "\xED\x95\x9C");
    env->DeleteLocalRef(s);
    Jni::release(m);
}

TEST_F(RegistryEnv, WrongCallFormIsAnError) {
    JavaSide::instance().defineConst(kCls, "flag", "()Z", true);
    StaticMethod m;
    ASSERT_TRUE(Jni::findStatic(m, kCls, "flag", "()Z"));
    env->CallStaticIntMethod(m.cls, m.id);
    EXPECT_TRUE(hasDiag("called through the wrong CallStatic form"));
    Jni::release(m);
}

// Texts cross in modified UTF-8: NUL as C0 80 and a character above U+FFFF as two
// three-byte surrogates; toUtf8 and newString undo it.
TEST_F(RegistryEnv, StringsRoundTripThroughModifiedUtf8) {
    struct Case {
        std::string utf8;
        std::string modified;
        jsize javaLength;
    };
    const Case cases[] = {
        {"", "", 0},
        {"plain", "plain", 5},
        {"\xEC\x8B\x9C\xEA\xB0\x84", "\xEC\x8B\x9C\xEA\xB0\x84", 2},
        {"a\xF0\x9F\x98\x80", "a\xED\xA0\xBD\xED\xB8\x80", 3},
        {std::string("a\0b", 3), "a\xC0\x80" "b", 3},
    };
    for (const auto& c : cases) {
        jstring s = Jni::newString(env, c.utf8);
        ASSERT_NE(s, nullptr);
        const char* chars = env->GetStringUTFChars(s, nullptr);
        EXPECT_EQ(std::string(chars), c.modified);
        EXPECT_EQ(env->GetStringUTFLength(s), jsize(c.modified.size()));
        EXPECT_EQ(env->GetStringLength(s), c.javaLength);
        env->ReleaseStringUTFChars(s, chars);
        EXPECT_EQ(Jni::toUtf8(env, s), c.utf8);
        env->DeleteLocalRef(s);
    }
    EXPECT_EQ(Jni::toUtf8(env, nullptr), "");
    // Malformed UTF-8 from outside becomes U+FFFD rather than an invalid Java string.
    jstring bad = Jni::newString(env, "x\xFF\xC3");
    EXPECT_EQ(Jni::toUtf8(env, bad), "x\xEF\xBF\xBD\xEF\xBF\xBD");
    env->DeleteLocalRef(bad);
    EXPECT_EQ(pinnedStringCount(), 0u);
}

TEST_F(RegistryEnv, MisuseIsReportedNotFatal) {
    JavaSide::instance().defineConst(kCls, "known", "(Ljava/lang/String;)V", JValue{});
    jstring s = Jni::newString(env, "gone");
    env->DeleteLocalRef(s);
    env->DeleteLocalRef(s);  // twice
    EXPECT_TRUE(hasDiag("DeleteLocalRef of a reference this thread does not hold"));
    engine::clearDiagnostics();
    StaticMethod m;
    ASSERT_TRUE(Jni::findStatic(m, kCls, "known", "(Ljava/lang/String;)V"));
    env->CallStaticVoidMethod(m.cls, m.id, s);  // a released reference reads as null
    EXPECT_TRUE(hasDiag("released or foreign reference"));
    EXPECT_EQ(JavaSide::instance().callsTo("known").back().args[0], jnull());
    Jni::release(m);

    // Calling on with an exception pending is a bridge fault on a device.
    EXPECT_EQ(env->FindClass("com/example/Absent"), nullptr);
    engine::clearDiagnostics();
    jclass again = env->FindClass(kCls);
    EXPECT_TRUE(hasDiag("called with an exception pending"));
    env->ExceptionClear();
    env->DeleteLocalRef(again);

    // An entry the environment does not provide reports its slot.
    engine::clearDiagnostics();
    env->DeleteWeakGlobalRef(nullptr);
    EXPECT_TRUE(hasDiag("is not provided by the registry environment"));
}

TEST_F(RegistryEnv, LocalFramesReleaseWhatWasMadeInside) {
    jstring outer = Jni::newString(env, "outer");
    env->PushLocalFrame(4);
    Jni::newString(env, "inner 1");
    auto kept = static_cast<jstring>(env->PopLocalFrame(Jni::newString(env, "inner 2")));
    EXPECT_EQ(localRefCount(), 2u);  // outer and the survivor of the frame
    EXPECT_EQ(Jni::toUtf8(env, kept), "inner 2");
    env->DeleteLocalRef(kept);
    env->DeleteLocalRef(outer);
}

// Each thread has its own environment and its own local references; the calls it makes
// are logged with its id.
TEST_F(RegistryEnv, EachThreadHasItsOwnEnvironment) {
    JavaSide::instance().defineConst(kCls, "known", "()V", JValue{});
    jstring mine = Jni::newString(env, "main");
    JNIEnv* other = nullptr;
    size_t otherRefsBefore = 99, otherRefsAfter = 99;
    std::thread::id otherId;
    std::thread t([&] {
        other = Jni::env();
        otherId = std::this_thread::get_id();
        otherRefsBefore = localRefCount();
        StaticMethod m;
        if (Jni::findStatic(m, kCls, "known", "()V")) {
            m.env->CallStaticVoidMethod(m.cls, m.id);
            Jni::release(m);
        }
        otherRefsAfter = localRefCount();
    });
    t.join();
    EXPECT_NE(other, env);
    EXPECT_EQ(otherRefsBefore, 0u);
    EXPECT_EQ(otherRefsAfter, 0u);
    EXPECT_EQ(localRefCount(), 1u);
    auto calls = JavaSide::instance().callsTo("known");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].thread, otherId);
    env->DeleteLocalRef(mine);
}

TEST_F(RegistryEnv, HandlersRunOutsideTheRegistryLock) {
    auto& side = JavaSide::instance();
    // A handler that itself calls Java (as a Java method may call back) must not deadlock.
    side.defineConst(kCls, "inner", "()I", int32_t(4));
    side.define(kCls, "outer", "()I", [](const Args&) -> JValue {
        StaticMethod m;
        if (!Jni::findStatic(m, kCls, "inner", "()I")) return int32_t(-1);
        jint v = m.env->CallStaticIntMethod(m.cls, m.id);
        Jni::release(m);
        return int32_t(v * 10);
    });
    StaticMethod m;
    ASSERT_TRUE(Jni::findStatic(m, kCls, "outer", "()I"));
    EXPECT_EQ(env->CallStaticIntMethod(m.cls, m.id), 40);
    Jni::release(m);
}

}  // namespace
