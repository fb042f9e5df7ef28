// The registry and its desktop answers: profiles, host overrides, the scripted services and
// the Java side's own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/Log.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Jni.h"
#include "javabridge/RegistryEnv.h"
#include "probe_exports.h"
#include "javabridge/Signature.h"
#include "standin_rows.h"

namespace {

using namespace javabridge;

// Drives the simulated Java side through ordinary JNI calls, as the game would, and checks its
// answers, its overrides and its delayed replies. Small helpers look up a static method, call it
// and release what they took. Delayed replies run on a separate Java thread, but only once
// runFrames() has released their frame, so each expected arrival can be worked out from frame
// numbers. All tests share one JavaSide instance, which the fixture resets before and after each
// test.
constexpr const char* S = "()Ljava/lang/String;";

// The two marker texts keep a failed lookup and a null result apart from each other and from a
// real answer. The returned string is a local reference owned by the caller, so it is deleted
// here, before the class is released.
std::string callString(const char* cls, const char* method) {
    StaticMethod m;
    if (!Jni::findStatic(m, cls, method, S)) return "<missing>";
    auto s = static_cast<jstring>(m.env->CallStaticObjectMethod(m.cls, m.id));
    std::string out = s ? Jni::toUtf8(m.env, s) : "<null>";
    if (s) m.env->DeleteLocalRef(s);
    Jni::release(m);
    return out;
}

bool callBool(const char* cls, const char* method) {
    StaticMethod m;
    // An unresolved method reads the same as a false answer.
    if (!Jni::findStatic(m, cls, method, "()Z")) return false;
    bool b = m.env->CallStaticBooleanMethod(m.cls, m.id);
    Jni::release(m);
    return b;
}

// The arguments after `sig` go on to JNI unchanged and are not checked against it, so the caller
// must pass exactly the types that the signature names.
void callVoid(const char* cls, const char* method, const char* sig, ...) {
    StaticMethod m;
    if (!Jni::findStatic(m, cls, method, sig)) return;
    va_list ap;
    va_start(ap, sig);
    m.env->CallStaticVoidMethodV(m.cls, m.id, ap);
    va_end(ap);
    Jni::release(m);
}

// `cmd` is placed in the JSON without escaping, so it must not contain quotes or backslashes. The
// returned text is the immediate answer; a later reply arrives through the probe.
std::string message(const std::string& cmd) {
    StaticMethod m;
    if (!Jni::findStatic(m, kAppActivityClass, "tnPlayGameMessage", "(Ljava/lang/String;)Ljava/lang/String;"))
        return "<missing>";
    jstring arg = Jni::newString(m.env, "{\"cmd\":\"" + cmd + "\"}");
    auto s = static_cast<jstring>(m.env->CallStaticObjectMethod(m.cls, m.id, arg));
    std::string out = Jni::toUtf8(m.env, s);
    m.env->DeleteLocalRef(s);
    m.env->DeleteLocalRef(arg);
    Jni::release(m);
    return out;
}

class JavaSideTest : public testing::Test {
 protected:
    void SetUp() override {
        JavaSide::instance().reset();
        engine::clearDiagnostics();
        probe::clear();
    }
    // Each test must delete the local references it made, or the count here is not 0 and the test
    // fails.
    void TearDown() override {
        JavaSide::instance().reset();
        EXPECT_EQ(localRefCount(), 0u);
    }
    // Steps simulated frames the way the host does and lets released replies run.
    void runFrames(uint64_t from, uint64_t to) {
        // Frames are released one by one, then the wait blocks until the released jobs have run,
        // so the caller may read the probe at once. Ranges within a test follow on from one
        // another, such as 1 to 10 and then 11 to 39.
        for (uint64_t f = from; f <= to; ++f) JavaSide::instance().javaThread().releaseDue(f);
        JavaSide::instance().javaThread().waitIdle();
    }
};

TEST_F(JavaSideTest, ProfilesAnswerLanguageAndCountry) {
    struct Case {
        Profile p;
        const char* language;
        const char* country;
    };
    for (const Case& c : {Case{Profile::En, "en", "US"}, Case{Profile::Ko, "ko_KR", "KR"},
                          Case{Profile::Eu, "de_DE", "DE"}}) {
        JavaSide::instance().loadProfile(c.p);
        EXPECT_EQ(callString(kJniMethodsClass, "getLanguage"), c.language);
        EXPECT_EQ(callString(kAgreeManagerClass, "agm_getLanguage"), c.language);
        EXPECT_EQ(callString(kGdprManagerClass, "gdpr_getLanguage"), c.language);
        EXPECT_EQ(callString(kJniMethodsClass, "getCountry"), c.country);
        EXPECT_EQ(callString(kGdprManagerClass, "gdpr_getCountry"), c.country);
        EXPECT_EQ(callString(kAgreeManagerClass, "agm_getPackage"), "com.tovelan.lorentavium2");
        EXPECT_EQ(callString(kJniMethodsClass, "getPayment"), "");
        EXPECT_TRUE(callBool(kJniMethodsClass, "checkNet"));
        EXPECT_FALSE(callBool(kJniMethodsClass, "getAdmobRewardState"));
        // Of the three profiles only Eu has consent switched on.
        EXPECT_EQ(callBool(kGdprManagerClass, "getConsentOn"), c.p == Profile::Eu);
    }
    Profile p;
    EXPECT_TRUE(profileFromName("ko", p));
    EXPECT_EQ(p, Profile::Ko);
    EXPECT_FALSE(profileFromName("fr", p));
}

// The default profile answers every method the game calls, each in its own return kind.
TEST_F(JavaSideTest, DefaultProfileAnswersEveryMethod) {
    JavaSide::instance().loadProfile(Profile::En);
    JNIEnv* env = registryEnv();
    for (const auto& r : rows::all()) {
        StaticMethod m;
        ASSERT_TRUE(Jni::findStatic(m, r.cls, r.method, r.sig)) << r.method;
        // The A variants of the JNI calls read one jvalue for each parameter, so one zeroed array
        // serves every signature of up to eight parameters. A longer signature in the rows would
        // need a larger array.
        jvalue args[8] = {};  // zeros and null references
        std::string answer;
        // JNI requires the call that matches the return kind, so the kind is parsed from the row's
        // signature. A void method leaves `answer` untouched, and its row must expect that.
        switch (parseSignature(r.sig).result) {
            case Kind::Void: env->CallStaticVoidMethodA(m.cls, m.id, args); break;
            case Kind::Boolean: answer = env->CallStaticBooleanMethodA(m.cls, m.id, args) ? "true" : "false"; break;
            case Kind::Int: answer = std::to_string(env->CallStaticIntMethodA(m.cls, m.id, args)); break;
            default: {
                auto s = static_cast<jstring>(env->CallStaticObjectMethodA(m.cls, m.id, args));
                answer = Jni::toUtf8(env, s);
                if (s) env->DeleteLocalRef(s);
            }
        }
        EXPECT_EQ(answer, r.enDefault) << r.method;
        Jni::release(m);
    }
    // A method may give the right answer and still report a problem, so each diagnostic counts as
    // a failure of its own.
    for (auto& d : engine::diagnostics("java")) ADD_FAILURE() << d.message;
}

TEST_F(JavaSideTest, EuConsentProcessEndsOnTheThirdQueryAfterTheRequest) {
    JavaSide::instance().loadProfile(Profile::Eu);
    // Queries made before the request do not count towards the three: after these two, the
    // sequence below still starts with two false answers.
    EXPECT_FALSE(callBool(kGdprManagerClass, "getConsentProcessEnd"));
    EXPECT_FALSE(callBool(kGdprManagerClass, "getConsentProcessEnd"));
    callVoid(kGdprManagerClass, "consentRequest", "()V");
    std::vector<bool> answers;
    // The fourth query shows that the answer stays true once the process has ended.
    for (int i = 0; i < 4; ++i) answers.push_back(callBool(kGdprManagerClass, "getConsentProcessEnd"));
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, true}));
    // Without the Eu profile the process counts as ended from the start, with no request made.
    JavaSide::instance().loadProfile(Profile::En);
    EXPECT_TRUE(callBool(kGdprManagerClass, "getConsentProcessEnd"));
}

TEST_F(JavaSideTest, OverridesReplaceAnswersOrChangeNothing) {
    auto& side = JavaSide::instance();
    side.loadProfile(Profile::En);
    // A key is the class, the method and the full signature run together, and the type of the
    // value must suit the return type.
    EXPECT_TRUE(side.applyOverrides(R"({"com/tovelan/util/JniMethods.getLanguage()Ljava/lang/String;": "fr_FR",
                                        "com/tovelan/util/GdprManager.getConsentOn()Z": true})"));
    EXPECT_EQ(callString(kJniMethodsClass, "getLanguage"), "fr_FR");
    EXPECT_TRUE(callBool(kGdprManagerClass, "getConsentOn"));
    const char* rejected[] = {
        "not json",
        "[1, 2]",
        R"({"com/tovelan/util/JniMethods.getLanguage": "xx"})",                  // no signature
        R"({"com/tovelan/util/JniMethods.getLanguage()Ljava/lang/String;": 5})",  // wrong type
        R"({"store": "yes"})",
        R"({"com/tovelan/util/JniMethods.getCountry()Ljava/lang/String;": "XX", "signin": 1})",  // all or nothing
    };
    for (const char* text : rejected) EXPECT_FALSE(side.applyOverrides(text)) << text;
    // The earlier override has survived all the rejected texts. The country is still US although
    // the last text held a valid entry for it, because the wrong "signin" value beside it rejected
    // the whole text.
    EXPECT_EQ(callString(kJniMethodsClass, "getLanguage"), "fr_FR");
    EXPECT_EQ(callString(kJniMethodsClass, "getCountry"), "US");
}

TEST_F(JavaSideTest, SignInReplyArrivesOnTheJavaThreadAfterThirtyFrames) {
    auto& side = JavaSide::instance();
    side.loadProfile(Profile::En);
    runFrames(1, 10);
    // Sent at frame 10, so the reply is due at 10 + 30 = 40: nothing may arrive up to 39, and one
    // message at 40.
    EXPECT_EQ(message("googlelogin"), "{\"ret_code\":\"0\"}");
    EXPECT_EQ(message("achievements"), "{\"ret_code\":\"0\"}");  // no later reply
    runFrames(11, 39);
    EXPECT_TRUE(probe::messages().empty());
    runFrames(40, 40);
    auto got = probe::messages();
    ASSERT_EQ(got.size(), 1u);
    // Without the "signin" override the late reply carries ret_code 1, though the immediate answer
    // was 0.
    EXPECT_EQ(got[0].text, "{\"cmd\":\"googlelogin\",\"ret_code\":\"1\",\"rmsg\":\"\"}");
    EXPECT_NE(got[0].thread, std::this_thread::get_id());

    probe::clear();
    ASSERT_TRUE(side.applyOverrides(R"({"signin": true})"));
    // The command is matched without regard to case, and the reply names it in lower case.
    EXPECT_EQ(message("GoogleLogin"), "{\"ret_code\":\"0\"}");
    EXPECT_EQ(message("googlelogout"), "{\"ret_code\":\"0\"}");
    // The clock now stands at 40, so both replies fall due at 70, the last frame of this range,
    // and come in the order of the requests.
    runFrames(41, 70);
    got = probe::messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "{\"cmd\":\"googlelogin\",\"ret_code\":\"0\",\"rmsg\":\"\"}");
    EXPECT_EQ(got[1].text, "{\"cmd\":\"googlelogout\",\"ret_code\":\"0\",\"rmsg\":\"\"}");
}

TEST_F(JavaSideTest, ScriptedStoreKeepsPaymentsUntilConfirmed) {
    auto& side = JavaSide::instance();
    side.loadProfile(Profile::En);
    ASSERT_TRUE(side.applyOverrides(R"({"store": true})"));
    JNIEnv* env = registryEnv();
    jstring empty = Jni::newString(env, ""), pid = Jni::newString(env, "lorentavium2_golds_5000");
    callVoid(kJniMethodsClass, "purchase", "(Ljava/lang/String;Ljava/lang/String;I)V", empty, pid, jint(3));
    callVoid(kJniMethodsClass, "purchase", "(Ljava/lang/String;Ljava/lang/String;I)V", empty, pid, jint(3));
    // The references may go before the payment is read, since the store must keep the product's
    // name for itself.
    env->DeleteLocalRef(empty);
    env->DeleteLocalRef(pid);
    // Two purchases of the same product are two payments, numbered 1 and 2. getPayment() shows the
    // oldest one until confirmPayment() is called with its number, and only then moves on.
    EXPECT_EQ(callString(kJniMethodsClass, "getPayment"), "1|x|lorentavium2_golds_5000|0|0");
    callVoid(kJniMethodsClass, "confirmPayment", "(I)V", jint(1));
    EXPECT_EQ(callString(kJniMethodsClass, "getPayment"), "2|x|lorentavium2_golds_5000|0|0");
    callVoid(kJniMethodsClass, "confirmPayment", "(I)V", jint(2));
    EXPECT_EQ(callString(kJniMethodsClass, "getPayment"), "");
    runFrames(1, 100);
    EXPECT_TRUE(probe::purchases().empty());  // the poll credits; no callback
}

TEST_F(JavaSideTest, StoreCallbackReportsEachPurchaseOnce) {
    auto& side = JavaSide::instance();
    side.loadProfile(Profile::En);
    ASSERT_TRUE(side.applyOverrides(R"({"storeCallback": true})"));
    runFrames(1, 5);
    JNIEnv* env = registryEnv();
    jstring empty = Jni::newString(env, ""), pid = Jni::newString(env, "lorentavium2_golds_1000");
    callVoid(kJniMethodsClass, "purchase", "(Ljava/lang/String;Ljava/lang/String;I)V", empty, pid, jint(1));
    env->DeleteLocalRef(empty);
    env->DeleteLocalRef(pid);
    EXPECT_EQ(callString(kJniMethodsClass, "getPayment"), "1|x|lorentavium2_golds_1000|1|0");  // flag 1: not credited by the poll
    // The purchase was made at frame 5 and its callback is due 60 frames later, so 64 is the last
    // silent frame and 65 delivers it.
    runFrames(6, 64);
    EXPECT_TRUE(probe::purchases().empty());
    runFrames(65, 65);
    EXPECT_EQ(probe::purchases(), std::vector<std::string>{"{\"pid\":\"lorentavium2_golds_1000\",\"result\":\"success\"}"});
}

TEST_F(JavaSideTest, RewardedVideoRewardsThenReportsAvailability) {
    auto& side = JavaSide::instance();
    side.loadProfile(Profile::En);
    ASSERT_TRUE(side.applyOverrides(R"({"rewardedVideo": true})"));
    EXPECT_TRUE(callBool(kJniMethodsClass, "getAdmobRewardState"));
    callVoid(kJniMethodsClass, "showVideoAd", "()V");
    // Frames count from 0 after the reset, so no video event may come sooner than 120 frames after
    // the call.
    runFrames(1, 119);
    EXPECT_TRUE(probe::videoEvents().empty());
    runFrames(120, 180);
    EXPECT_EQ(probe::videoEvents(), (std::vector<std::string>{"reward 1", "set true"}));
}

TEST_F(JavaSideTest, JavaThreadRunsDueJobsInOrderAndCancels) {
    JavaThread& t = JavaSide::instance().javaThread();
    std::mutex m;
    std::vector<int> order;
    // `v` is copied because the job runs after add() has returned, while the mutex and the list
    // are captured by reference. The jobs run on the Java thread, hence the lock.
    auto add = [&](int v) { return [&, v] { std::lock_guard<std::mutex> l(m); order.push_back(v); }; };
    t.post(5, add(3));
    t.post(2, add(1));
    t.post(2, add(2));
    t.post(50, add(99));
    // One release five frames ahead makes three jobs due at once. They must run by due frame, and
    // those with the same frame in the order of posting: 1 and 2 at delay 2, then 3 at delay 5.
    t.releaseDue(t.currentFrame() + 5);
    t.waitIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(t.pendingCount(), 1u);
    // The job with delay 50 still refers to this test's local variables, so it has to be dropped
    // before they go out of scope.
    t.cancelAll();
    EXPECT_EQ(t.pendingCount(), 0u);
}

TEST_F(JavaSideTest, CallLogIsSafeFromManyThreads) {
    auto& side = JavaSide::instance();
    side.defineConst("com/example/Probe", "tick", "()I", int32_t(1));
    std::vector<std::thread> threads;
    std::atomic<int> sum{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k) {
                StaticMethod mm;
                // A failed lookup skips its call, so it shows up as a sum below 4 * 50 = 200.
                if (!Jni::findStatic(mm, "com/example/Probe", "tick", "()I")) continue;
                sum += mm.env->CallStaticIntMethod(mm.cls, mm.id);
                Jni::release(mm);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(sum.load(), 200);
    auto calls = side.callsTo("tick");
    ASSERT_EQ(calls.size(), 200u);
    // Strictly rising numbers show that no two calls got the same one and that the log is kept in
    // their order.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_LT(calls[i - 1].seq, calls[i].seq);
}

}  // namespace
