#include "bridge/JavaCalls.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "foundation/tnutils.h"
#include "javabridge/Jni.h"

namespace {

using javabridge::Jni;
using javabridge::StaticMethod;

constexpr const char* kJniMethods = "com/tovelan/util/JniMethods";
constexpr const char* kAppActivity = "com/tovelan/lorentavium2/AppActivity";

// One static call: looks the method up, owns every local reference made for it and
// releases them all when it goes out of scope. A Java exception reads as the neutral result.
class JavaCall {
 public:
    JavaCall(const char* cls, const char* method, const char* sig) { m_ok = Jni::findStatic(m_m, cls, method, sig); }
    ~JavaCall() {
        for (jobject r : m_refs)
            if (r) m_m.env->DeleteLocalRef(r);
        Jni::release(m_m);
    }
    JavaCall(const JavaCall&) = delete;
    JavaCall& operator=(const JavaCall&) = delete;

    bool ok() const { return m_ok; }

    jstring str(const std::string& s) { return keep(Jni::newString(m_m.env, s)); }
    jstring str(const char* s) { return str(std::string(s ? s : "")); }
    jlongArray longs(const int64_t* v, jsize n) {
        jlongArray a = keep(m_m.env->NewLongArray(n));
        if (a) {
            std::vector<jlong> buf(v, v + n);
            m_m.env->SetLongArrayRegion(a, 0, n, buf.data());
        }
        return a;
    }

    template <typename... A>
    void callVoid(A... a) {
        if (!m_ok) return;
        m_m.env->CallStaticVoidMethod(m_m.cls, m_m.id, a...);
        Jni::clearException(m_m.env);
    }
    template <typename... A>
    bool callBool(A... a) {
        if (!m_ok) return false;
        jboolean r = m_m.env->CallStaticBooleanMethod(m_m.cls, m_m.id, a...);
        return !Jni::clearException(m_m.env) && r != JNI_FALSE;
    }
    template <typename... A>
    int callInt(A... a) {
        if (!m_ok) return 0;
        jint r = m_m.env->CallStaticIntMethod(m_m.cls, m_m.id, a...);
        return Jni::clearException(m_m.env) ? 0 : int(r);
    }
    template <typename... A>
    std::string callString(A... a) {
        if (!m_ok) return "";
        auto r = static_cast<jstring>(m_m.env->CallStaticObjectMethod(m_m.cls, m_m.id, a...));
        if (Jni::clearException(m_m.env)) return "";
        keep(r);
        return Jni::toUtf8(m_m.env, r);
    }

 private:
    template <typename T>
    T keep(T ref) {
        if (!ref) Jni::clearException(m_m.env);
        m_refs.push_back(ref);
        return ref;
    }

    StaticMethod m_m;
    bool m_ok = false;
    std::vector<jobject> m_refs;
};

void callVoid(const char* cls, const char* method, const char* sig) { JavaCall(cls, method, sig).callVoid(); }

void callStringArg(const char* cls, const char* method, const std::string& text) {
    JavaCall c(cls, method, "(Ljava/lang/String;)V");
    if (c.ok()) c.callVoid(c.str(text));
}

void callTwoStrings(const char* method, const std::string& a, const std::string& b) {
    JavaCall c(kJniMethods, method, "(Ljava/lang/String;Ljava/lang/String;)V");
    if (c.ok()) c.callVoid(c.str(a), c.str(b));
}

void callInt(const char* method, int n) {
    JavaCall c(kJniMethods, method, "(I)V");
    if (c.ok()) c.callVoid(jint(n));
}

void callIntString(const char* method, int n, const std::string& text) {
    JavaCall c(kJniMethods, method, "(ILjava/lang/String;)V");
    if (c.ok()) c.callVoid(jint(n), c.str(text));
}

std::string callText(const char* method) {
    return JavaCall(kJniMethods, method, "()Ljava/lang/String;").callString();
}

// A signed decimal from the start of the text: blanks skipped, reading stops at the first
// other character, 0 without digits, clamped at the 64-bit range.
int64_t leadingDecimal(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        unsigned d = unsigned(s[i] - '0');
        v = (v > (limit - d) / 10) ? limit : v * 10 + d;
    }
    if (negative) return v == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(v);
    return int64_t(v);
}

}  // namespace

void purchase(const char* payload, const char* productId, int price) {
    JavaCall c(kJniMethods, "purchase", "(Ljava/lang/String;Ljava/lang/String;I)V");
    if (c.ok()) c.callVoid(c.str(payload), c.str(productId), jint(price));
}

PendingPayment getPayment() {
    PendingPayment p;
    std::string reply = callText("getPayment");
    if (reply.empty()) return p;
    std::vector<std::string> v;
    tnutils::parse(v, reply, '|');
    p.fields = static_cast<int>(std::count(reply.begin(), reply.end(), '|')) + 1;
    auto piece = [&](size_t i) { return i < v.size() ? v[i] : std::string(); };
    p.id = leadingDecimal(piece(0));
    p.extra = piece(1);
    p.productId = piece(2);
    p.flag = leadingDecimal(piece(3));
    p.number = leadingDecimal(piece(4));
    return p;
}

void confirmPayment(int id) { callInt("confirmPayment", id); }

void igaworksendsession() { callVoid(kAppActivity, "igaworksendsession", "()V"); }
int checkTapjoy() { return JavaCall(kAppActivity, "checkTapjoy", "()I").callInt(); }
void engageTapjoy() { callVoid(kAppActivity, "engagementTapjoy", "()V"); }
void openTapjoy() { callVoid(kAppActivity, "openTapjoy", "()V"); }

void goWithMob() { callVoid(kJniMethods, "goWithMob", "()V"); }
void checkSoundMode() { JavaCall(kJniMethods, "checkSoundMode", "()Z").callBool(); }

void plusBtn_pos(float a, float b, float c, float d, float e, float f) {
    // Floats travel through the variadic call promoted to double, as the JNI functions read them.
    JavaCall call(kJniMethods, "plusBtn_pos", "(FFFFFF)V");
    call.callVoid(double(a), double(b), double(c), double(d), double(e), double(f));
}

void vibrateJNI(int64_t ms) {
    JavaCall c(kJniMethods, "vibrate", "(J)V");
    c.callVoid(jlong(ms));
}

void vibrateWithPatternJNI(int64_t* pattern, int repeat) {
    if (!pattern) return;  // no pattern to copy: nothing to vibrate
    JavaCall c(kJniMethods, "vibrateWithPattern", "([JI)V");
    if (!c.ok()) return;
    jlongArray a = c.longs(pattern, 8);
    if (a) c.callVoid(a, jint(repeat));
}

void cancelVibrateJNI() { callVoid(kJniMethods, "cancelVibrate", "()V"); }

void createMidAd() { callVoid(kJniMethods, "createMidAd", "()V"); }
int showMidAd(int n) { return JavaCall(kJniMethods, "showMidAd", "(I)I").callInt(jint(n)); }
void hideMidAd() { callVoid(kJniMethods, "hideMidAd", "()V"); }
void createFullAD() { callVoid(kJniMethods, "createFullAD", "()V"); }
void showFullAd() { callVoid(kJniMethods, "showFullAd", "()V"); }
void showAd(int n) { callInt("showAd", n); }
void hideAd() { callVoid(kJniMethods, "hideAd", "()V"); }
void showRewardVideo() { callVoid(kJniMethods, "showVideoAd", "()V"); }
bool getRewardVideoState() { return JavaCall(kJniMethods, "getAdmobRewardState", "()Z").callBool(); }

void checkAgree() { callVoid(kJniMethods, "checkAgree", "()V"); }
void goUpdate(int n, const std::string& text) { callIntString("goUpdate", n, text); }
void goMarketApp(int n, const std::string& packageName) { callIntString("goMarketApp", n, packageName); }
void gomyapp() { callIntString("goMarketApp", 4, "com.tovelan.lorentavium2"); }
void goGoogleTovelan() { callVoid(kJniMethods, "goGoogleTovelan", "()V"); }
void goTovelan(int n) { callInt("goTovelan", n); }
void goTovelanYouTube() { callVoid(kJniMethods, "goTovelanYouTube", "()V"); }
void openUrl(const std::string& url) { callStringArg(kJniMethods, "openUrl", url); }
void kkoCSMailTo(const std::string& text) { callStringArg(kJniMethods, "kkoCSMailTo", text); }
void goshare(int n) { callInt("goshare", n); }

bool checkNet() { return JavaCall(kJniMethods, "checkNet", "()Z").callBool(); }

void sendPaymentInfo(const std::string& a, const std::string& b, const std::string& c, float price,
                     const std::string& d) {
    JavaCall call(kJniMethods, "sendPaymentInfo",
                  "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;FLjava/lang/String;)V");
    if (call.ok()) call.callVoid(call.str(a), call.str(b), call.str(c), double(price), call.str(d));
}

void sendTrackerInfo(const std::string& category, const std::string& action, const std::string& label,
                     const std::string& item, int64_t value) {
    JavaCall c(kJniMethods, "sendTrackerInfo",
               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V");
    if (c.ok()) c.callVoid(c.str(category), c.str(action), c.str(label), c.str(item), jlong(value));
}

void sendTrackerScreenInfo(const std::string& screen) { callStringArg(kJniMethods, "sendTrackerScreenInfo", screen); }
void sendAnalytics(const std::string& event, const std::string& params) {
    callTwoStrings("sendAnalytics", event, params);
}
void sendAnalyticsFacebook(const std::string& event, const std::string& params) {
    callTwoStrings("sendAnalyticsFacebook", event, params);
}
void sendUserProperty(const std::string& name, const std::string& value) {
    callTwoStrings("sendUserProperty", name, value);
}
void sendScreenname(const std::string& screen) { callStringArg(kJniMethods, "sendScreenname", screen); }
void setSubscribeTopic(const std::string& topic) { callStringArg(kJniMethods, "setSubscribeTopic", topic); }
void setUnsubscribeTopic(const std::string& topic) { callStringArg(kJniMethods, "setUnsubscribeTopic", topic); }

void toast(const char* text) { callStringArg(kJniMethods, "makeToast", text ? text : ""); }
void toastLong(const char* text) { callStringArg(kJniMethods, "makeToastLong", text ? text : ""); }

std::string getDeviceCountry() { return callText("getCountry"); }
std::string getDeviceLanguage() { return callText("getLanguage"); }
std::string getDeviceId() { return callText("getDeviceId"); }
std::string getDeviceUuid() { return callText("getDeviceUuid"); }
std::string getPhoneNumber() { return callText("getPhoneNumber"); }
void showHeap() { callVoid(kJniMethods, "showHeap", "()V"); }
