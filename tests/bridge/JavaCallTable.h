// Every Java call of the game with sample arguments, the Java method and signature it must
// reach, the arguments the Java side must see, a scripted answer and the neutral result.
// Shared by the registry-environment test and the real-JVM test.
#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/JavaCalls.h"
#include "javabridge/JValue.h"

namespace bridgetest {

using javabridge::Args;
using javabridge::jstr;

// Each row pairs a closure that runs one wrapper with the values to compare it against. The
// closure flattens the wrapper's result through the text overloads, and the expected results are
// stored in the same text form, so one string comparison serves bool, int, string and record
// results alike. Arguments stay typed in the row, and javaText turns them into the text the Java
// side would print. The table is built once and handed out by reference, and the two helpers at
// the end let the test framework print and name the rows.
struct JavaCallCase {
    // Also serves as the test name through caseName, so it must be unique in the table. It can
    // differ from the Java method: engageTapjoy reaches engagementTapjoy, and gomyapp reaches
    // goMarketApp.
    const char* wrapper;
    const char* cls;
    const char* method;
    // JNI descriptor. It must agree with args in count and type: "(J)V" goes with one int64_t,
    // "(I)V" with one int32_t.
    const char* sig;
    // Runs the wrapper anew on each invocation; building the table only stores the closure and
    // calls nothing.
    std::function<std::string()> call;  // the wrapper's result as text ("" for void)
    // What arrives in Java, which can differ from what the closure passes: gomyapp takes no
    // arguments, yet its row expects 4 and a package name. Integer width counts too, so
    // sendTrackerInfo is called with a plain 1 but listed as int64_t(1) to match the J in its
    // signature.
    Args args;
    // Whether this is null follows the Java return type, not the wrapper's: checkSoundMode drops
    // its result, but its method returns Z, so the row still scripts "true". An empty string would
    // be a real answer, not a void marker.
    const char* answer;   // scripted answer as the Java side gives it; nullptr: void method
    const char* answered; // the wrapper's result for that answer
    // The zero value of the result type in text form: "0", "false" or "". For getPayment it is
    // "0|||0|0", a record with zero numbers and two empty strings.
    const char* neutral;  // the wrapper's result when the method is missing
};

// Joins the fields in the order of the scripted getPayment answer, so
// "12|x|lorentavium2_golds_5000|0|3" must come back unchanged once it has been parsed into a
// record. The flag is written as a number, not as true or false.
inline std::string text(const PendingPayment& p) {
    return std::to_string(p.id) + "|" + p.extra + "|" + p.productId + "|" + std::to_string(p.flag) + "|" +
           std::to_string(p.number);
}
// Without this overload a bool would promote to int and print as 1 or 0, which would not match the
// "true" and "false" in the rows.
inline std::string text(bool b) { return b ? "true" : "false"; }
inline std::string text(int v) { return std::to_string(v); }

// Java's String.valueOf of an argument.
inline std::string javaText(const javabridge::JValue& v) {
    // Visitor with one overload per kind of value. std::visit needs a viable overload for every
    // alternative and the same return type from each, so a new alternative that nothing here
    // accepts fails to compile.
    struct V {
        std::string operator()(std::monostate) const { return "void"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return fmt(double(f)); }
        std::string operator()(double d) const { return fmt(d); }
        // An empty optional stands for a Java null and prints as "null", while an empty string
        // prints as nothing, so the two stay distinct.
        std::string operator()(const std::optional<std::string>& s) const { return s ? *s : "null"; }
        // Uses the layout of Java's Arrays.toString, because String.valueOf on a long[] gives an
        // identity hash instead of the elements. {0, 100, 200} becomes "[0, 100, 200]" and an
        // empty array "[]".
        std::string operator()(const std::vector<int64_t>& a) const {
            std::string r = "[";
            for (size_t i = 0; i < a.size(); ++i) r += (i ? ", " : "") + std::to_string(a[i]);
            return r + "]";
        }
        // Matches Java's text for values such as 2.5 or -6.5. A row with 2.25 would be rounded to
        // one decimal here while Java prints "2.25", so new float arguments must keep to one
        // decimal.
        static std::string fmt(double d) {  // the table's values have one decimal
            char b[32];
            std::snprintf(b, sizeof b, "%.1f", d);
            return b;
        }
    };
    return std::visit(V{}, v);
}

// The table is a function-local static, built on the first call and alive until the program ends.
// The reference therefore stays valid, and the table is ready even when tests are registered
// during static initialization.
inline const std::vector<JavaCallCase>& javaCallCases() {
    // Static storage lets the vibrateWithPatternJNI closure use the array without capturing it,
    // long after this function has returned. The call passes no length, and the row expects eight
    // elements in Java, so the size and values here must stay in step with that row's args.
    static int64_t pattern[8] = {0, 100, 200, 300, 400, 500, 600, 700};
    const char* J = "com/tovelan/util/JniMethods";
    // Receives igaworksendsession and the Tapjoy calls; the other rows go to the class in J.
    const char* A = "com/tovelan/lorentavium2/AppActivity";
    using V = std::vector<int64_t>;
    // Adapts a call with no result to the string-returning closure a row needs: it runs f, then
    // yields "". The inner lambda holds its own copy of f, so the row does not depend on this
    // local helper. It also wraps checkSoundMode, whose answer is dropped.
    auto none = [](std::function<void()> f) { return [f] { f(); return std::string(); }; };
    // For a row with a result, such as checkTapjoy, the scripted "5" comes back as the int 5 and
    // text gives "5"; with the method missing the wrapper yields 0, hence "0". Void rows carry a
    // null answer and "" for both results, so for them the method reached and its arguments are
    // what can be checked. The explicit int32_t, int64_t and jstr wrappers pick the exact argument
    // kind.
    static const std::vector<JavaCallCase> cases = {
        {"purchase", J, "purchase", "(Ljava/lang/String;Ljava/lang/String;I)V",
         none([] { purchase("", "lorentavium2_golds_5000", 3); }), {jstr(""), jstr("lorentavium2_golds_5000"), int32_t(3)},
         nullptr, "", ""},
        {"getPayment", J, "getPayment", "()Ljava/lang/String;", [] { return text(getPayment()); }, {},
         "12|x|lorentavium2_golds_5000|0|3", "12|x|lorentavium2_golds_5000|0|3", "0|||0|0"},
        {"confirmPayment", J, "confirmPayment", "(I)V", none([] { confirmPayment(12); }), {int32_t(12)}, nullptr, "", ""},
        {"igaworksendsession", A, "igaworksendsession", "()V", none([] { igaworksendsession(); }), {}, nullptr, "", ""},
        {"checkTapjoy", A, "checkTapjoy", "()I", [] { return text(checkTapjoy()); }, {}, "5", "5", "0"},
        {"engageTapjoy", A, "engagementTapjoy", "()V", none([] { engageTapjoy(); }), {}, nullptr, "", ""},
        {"openTapjoy", A, "openTapjoy", "()V", none([] { openTapjoy(); }), {}, nullptr, "", ""},
        {"goWithMob", J, "goWithMob", "()V", none([] { goWithMob(); }), {}, nullptr, "", ""},
        {"checkSoundMode", J, "checkSoundMode", "()Z", none([] { checkSoundMode(); }), {}, "true", "", ""},
        {"plusBtn_pos", J, "plusBtn_pos", "(FFFFFF)V", none([] { plusBtn_pos(1.5f, 2.5f, 3.5f, 4.5f, 5.5f, -6.5f); }),
         {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, -6.5f}, nullptr, "", ""},
        {"vibrateJNI", J, "vibrate", "(J)V", none([] { vibrateJNI(5000000000LL); }), {int64_t(5000000000LL)}, nullptr, "",
         ""},
        {"vibrateWithPatternJNI", J, "vibrateWithPattern", "([JI)V", none([] { vibrateWithPatternJNI(pattern, -1); }),
         {V{0, 100, 200, 300, 400, 500, 600, 700}, int32_t(-1)}, nullptr, "", ""},
        {"cancelVibrateJNI", J, "cancelVibrate", "()V", none([] { cancelVibrateJNI(); }), {}, nullptr, "", ""},
        {"createMidAd", J, "createMidAd", "()V", none([] { createMidAd(); }), {}, nullptr, "", ""},
        {"showMidAd", J, "showMidAd", "(I)I", [] { return text(showMidAd(0)); }, {int32_t(0)}, "3", "3", "0"},
        {"hideMidAd", J, "hideMidAd", "()V", none([] { hideMidAd(); }), {}, nullptr, "", ""},
        {"createFullAD", J, "createFullAD", "()V", none([] { createFullAD(); }), {}, nullptr, "", ""},
        {"showFullAd", J, "showFullAd", "()V", none([] { showFullAd(); }), {}, nullptr, "", ""},
        {"checkAgree", J, "checkAgree", "()V", none([] { checkAgree(); }), {}, nullptr, "", ""},
        {"goUpdate", J, "goUpdate", "(ILjava/lang/String;)V", none([] { goUpdate(2, "1.0.5"); }),
         {int32_t(2), jstr("1.0.5")}, nullptr, "", ""},
        {"goMarketApp", J, "goMarketApp", "(ILjava/lang/String;)V", none([] { goMarketApp(3, "com.example.other"); }),
         {int32_t(3), jstr("com.example.other")}, nullptr, "", ""},
        {"goGoogleTovelan", J, "goGoogleTovelan", "()V", none([] { goGoogleTovelan(); }), {}, nullptr, "", ""},
        {"goTovelan", J, "goTovelan", "(I)V", none([] { goTovelan(2); }), {int32_t(2)}, nullptr, "", ""},
        {"goTovelanYouTube", J, "goTovelanYouTube", "()V", none([] { goTovelanYouTube(); }), {}, nullptr, "", ""},
        {"checkNet", J, "checkNet", "()Z", [] { return text(checkNet()); }, {}, "true", "true", "false"},
        {"sendPaymentInfo", J, "sendPaymentInfo",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;FLjava/lang/String;)V",
         none([] { sendPaymentInfo("a", "b", "c", 2.5f, "d"); }), {jstr("a"), jstr("b"), jstr("c"), 2.5f, jstr("d")},
         nullptr, "", ""},
        {"sendTrackerInfo", J, "sendTrackerInfo",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V",
         none([] { sendTrackerInfo("MENU", "GOLD", "BUY", "lorentavium2_golds_5000", 1); }),
         {jstr("MENU"), jstr("GOLD"), jstr("BUY"), jstr("lorentavium2_golds_5000"), int64_t(1)}, nullptr, "", ""},
        {"sendTrackerScreenInfo", J, "sendTrackerScreenInfo", "(Ljava/lang/String;)V",
         none([] { sendTrackerScreenInfo("MENU"); }), {jstr("MENU")}, nullptr, "", ""},
        {"sendAnalytics", J, "sendAnalytics", "(Ljava/lang/String;Ljava/lang/String;)V",
         none([] { sendAnalytics("stage_clear", "{\"stage\":3}"); }), {jstr("stage_clear"), jstr("{\"stage\":3}")},
         nullptr, "", ""},
        {"sendAnalyticsFacebook", J, "sendAnalyticsFacebook", "(Ljava/lang/String;Ljava/lang/String;)V",
         none([] { sendAnalyticsFacebook("stage_clear", "{\"stage\":3}"); }),
         {jstr("stage_clear"), jstr("{\"stage\":3}")}, nullptr, "", ""},
        {"sendUserProperty", J, "sendUserProperty", "(Ljava/lang/String;Ljava/lang/String;)V",
         none([] { sendUserProperty("level", "7"); }), {jstr("level"), jstr("7")}, nullptr, "", ""},
        {"sendScreenname", J, "sendScreenname", "(Ljava/lang/String;)V", none([] { sendScreenname("PLAY_STAGE"); }),
         {jstr("PLAY_STAGE")}, nullptr, "", ""},
        {"setSubscribeTopic", J, "setSubscribeTopic", "(Ljava/lang/String;)V", none([] { setSubscribeTopic("news"); }),
         {jstr("news")}, nullptr, "", ""},
        {"setUnsubscribeTopic", J, "setUnsubscribeTopic", "(Ljava/lang/String;)V",
         none([] { setUnsubscribeTopic("news"); }), {jstr("news")}, nullptr, "", ""},
        {"openUrl", J, "openUrl", "(Ljava/lang/String;)V", none([] { openUrl("https://example.com/help?a=1&b=2"); }),
         {jstr("https://example.com/help?a=1&b=2")}, nullptr, "", ""},
        {"kkoCSMailTo", J, "kkoCSMailTo", "(Ljava/lang/String;)V", none([] { kkoCSMailTo("help"); }), {jstr("help")},
         nullptr, "", ""},
        {"showAd", J, "showAd", "(I)V", none([] { showAd(0); }), {int32_t(0)}, nullptr, "", ""},
        {"hideAd", J, "hideAd", "()V", none([] { hideAd(); }), {}, nullptr, "", ""},
        // Hangul, an emoji (a surrogate pair in Java) and a quote: the text arrives unchanged.
        {"toast", J, "makeToast", "(Ljava/lang/String;)V",
         none([] { toast("\xEC\x8B\x9C\xEA\xB0\x84 \xF0\x9F\x98\x80 \"ok\""); }),
         {jstr("\xEC\x8B\x9C\xEA\xB0\x84 \xF0\x9F\x98\x80 \"ok\"")}, nullptr, "", ""},
        {"toastLong", J, "makeToastLong", "(Ljava/lang/String;)V", none([] { toastLong("long notice"); }),
         {jstr("long notice")}, nullptr, "", ""},
        {"getDeviceCountry", J, "getCountry", "()Ljava/lang/String;", [] { return getDeviceCountry(); }, {}, "KR", "KR",
         ""},
        {"getDeviceLanguage", J, "getLanguage", "()Ljava/lang/String;", [] { return getDeviceLanguage(); }, {},
         "ko_KR", "ko_KR", ""},
        {"getDeviceId", J, "getDeviceId", "()Ljava/lang/String;", [] { return getDeviceId(); }, {}, "device-7",
         "device-7", ""},
        {"getDeviceUuid", J, "getDeviceUuid", "()Ljava/lang/String;", [] { return getDeviceUuid(); }, {},
         "8d3c2a10-0000-4000-8000-00000000002a", "8d3c2a10-0000-4000-8000-00000000002a", ""},
        {"getPhoneNumber", J, "getPhoneNumber", "()Ljava/lang/String;", [] { return getPhoneNumber(); }, {},
         "\xF0\x9F\x93\x9E 010", "\xF0\x9F\x93\x9E 010", ""},
        {"showHeap", J, "showHeap", "()V", none([] { showHeap(); }), {}, nullptr, "", ""},
        {"gomyapp", J, "goMarketApp", "(ILjava/lang/String;)V", none([] { gomyapp(); }),
         {int32_t(4), jstr("com.tovelan.lorentavium2")}, nullptr, "", ""},
        {"goshare", J, "goshare", "(I)V", none([] { goshare(4); }), {int32_t(4)}, nullptr, "", ""},
        {"showRewardVideo", J, "showVideoAd", "()V", none([] { showRewardVideo(); }), {}, nullptr, "", ""},
        {"getRewardVideoState", J, "getAdmobRewardState", "()Z", [] { return text(getRewardVideoState()); }, {},
         "true", "true", "false"},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// JavaCallCase. Without it a failing case would be shown as a dump of the struct's bytes.
inline void PrintTo(const JavaCallCase& c, std::ostream* os) { *os << c.wrapper; }

// Name generator for a parameterized suite. GoogleTest accepts only letters, digits and
// underscores here and rejects duplicates, which limits what a row may use as its wrapper text.
inline std::string caseName(const testing::TestParamInfo<JavaCallCase>& info) { return info.param.wrapper; }

}  // namespace bridgetest
