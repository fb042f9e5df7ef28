// The desktop answers of the Java side: every static method the game calls, per profile,
// and the scripted services (sign-in replies, store, rewarded videos) of the host.
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/JsonParse.h"

#include "javabridge/Diag.h"
#include "javabridge/JavaSide.h"
#include "javabridge/Natives.h"
#include "javabridge/Signature.h"

namespace javabridge {

namespace {

// Shortens the signatures of the table and the two constants below, and is undefined after them;
// later code spells the descriptor out.
#define S "Ljava/lang/String;"

constexpr const char* J = kJniMethodsClass;
constexpr const char* A = kAppActivityClass;
constexpr const char* AG = kAgreeManagerClass;
constexpr const char* GD = kGdprManagerClass;
constexpr const char* CR = kCrossManagerClass;

// Holds only pointers to literals. The answer is not stored, because loadProfile derives it from
// the return type in sig.
struct Row {
    const char* cls;
    const char* method;
    const char* sig;
};

// Methods answered with their neutral value (void ones are only recorded).
const Row kNeutralRows[] = {
    {J, "purchase", "(" S S "I)V"},
    {J, "confirmPayment", "(I)V"},
    {A, "igaworksendsession", "()V"},
    {A, "checkTapjoy", "()I"},
    {A, "engagementTapjoy", "()V"},
    {A, "openTapjoy", "()V"},
    {J, "goWithMob", "()V"},
    {J, "checkSoundMode", "()Z"},
    {J, "plusBtn_pos", "(FFFFFF)V"},
    {J, "vibrate", "(J)V"},
    {J, "vibrateWithPattern", "([JI)V"},
    {J, "cancelVibrate", "()V"},
    {J, "createMidAd", "()V"},
    {J, "showMidAd", "(I)I"},
    {J, "hideMidAd", "()V"},
    {J, "createFullAD", "()V"},
    {J, "showFullAd", "()V"},
    {J, "checkAgree", "()V"},
    {J, "goUpdate", "(I" S ")V"},
    {J, "goMarketApp", "(I" S ")V"},
    {J, "goGoogleTovelan", "()V"},
    {J, "goTovelan", "(I)V"},
    {J, "goTovelanYouTube", "()V"},
    {J, "sendPaymentInfo", "(" S S S "F" S ")V"},
    {J, "sendTrackerInfo", "(" S S S S "J)V"},
    {J, "sendTrackerScreenInfo", "(" S ")V"},
    {J, "sendAnalytics", "(" S S ")V"},
    {J, "sendAnalyticsFacebook", "(" S S ")V"},
    {J, "sendUserProperty", "(" S S ")V"},
    {J, "sendScreenname", "(" S ")V"},
    {J, "setSubscribeTopic", "(" S ")V"},
    {J, "setUnsubscribeTopic", "(" S ")V"},
    {J, "openUrl", "(" S ")V"},
    {J, "kkoCSMailTo", "(" S ")V"},
    {J, "showAd", "(I)V"},
    {J, "hideAd", "()V"},
    {J, "makeToast", "(" S ")V"},
    {J, "makeToastLong", "(" S ")V"},
    {J, "showHeap", "()V"},
    {J, "goshare", "(I)V"},
    {J, "showVideoAd", "()V"},
    {J, "getAdmobRewardState", "()Z"},
    {AG, "agm_openUrl", "(" S ")V"},
    {GD, "gdpr_openUrl", "(" S ")V"},
    {GD, "getConsentOn", "()Z"},
    {GD, "showPrivacyOptions", "()V"},
    {CR, "cross_goMarketApp", "(I" S ")V"},
    {CR, "cross_setSubscribeTopic", "(" S ")V"},
    {CR, "cross_setUnsubscribeTopic", "(" S ")V"},
    {CR, "cross_makeToast", "(" S ")V"},
    {CR, "cross_sendAnalytics", "(" S S ")V"},
};

constexpr const char* kStringSig = "()" S;
constexpr const char* kMessageSig = "(" S ")" S;

#undef S

// Filled while applyOverrides reads the document and acted on only after every key has passed.
struct Switches {
    bool signin = false;
    bool store = false;
    bool storeCallback = false;
    bool rewardedVideo = false;
};

// The pending payments of the scripted store, as the Java side keeps them until confirmed.
struct Store {
    std::mutex mutex;
    // Ids start at 1 and are not reused. intArg answers 0 for a missing argument, so such a
    // confirmation matches no payment.
    int next = 1;
    struct Payment {
        int id;
        std::string text;
    };
    // In order of purchase; the front one is reported until it is confirmed.
    std::vector<Payment> pending;
};

// A missing argument, one of another type and a null Java string all read as empty text.
std::string stringArg(const Args& a, size_t i) {
    if (i < a.size())
        if (auto p = std::get_if<std::optional<std::string>>(&a[i]); p && *p) return **p;
    return "";
}

// Accepts exactly an int32_t; an int64_t in that place reads as 0.
int32_t intArg(const Args& a, size_t i) {
    if (i < a.size())
        if (auto p = std::get_if<int32_t>(&a[i])) return *p;
    return 0;
}

std::string lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// An empty indentation makes JsonCpp write the value on one line without padding.
std::string compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

// Answers each message at once with ret_code 0 and, for sign-in and sign-out, posts a second reply
// to the Java thread. loadProfile registers it with signin false; applyOverrides registers it
// again under the same key with true. The handler keeps a reference to side, which must therefore
// outlive it.
void defineGameMessage(JavaSide& side, bool signin) {
    side.define(A, "tnPlayGameMessage", kMessageSig, [&side, signin](const Args& a) -> JValue {
        Json::Value cmd;
        std::string text = stringArg(a, 0);
        std::string name;
        // isObject has to be tested before the member lookup, which JsonCpp rejects on values such
        // as numbers or arrays. Text that fails any of these tests leaves name empty and gets just
        // the immediate answer.
        if (safejson::parse(text, cmd, safejson::fileText()) && cmd.isObject() &&
            cmd["cmd"].isString())
            name = lower(cmd["cmd"].asString());
        if (name == "googlelogin" || name == "googlelogout") {
            Json::Value reply(Json::objectValue);
            reply["cmd"] = name;
            // Sign-out always succeeds. For "GoogleLogin", lowered to "googlelogin", the code is
            // "1" with signin false and "0" with signin true.
            reply["ret_code"] = (name == "googlelogout" || signin) ? "0" : "1";
            reply["rmsg"] = "";
            std::string replyText = compact(reply);
            // The lambda owns a copy of the text, since the locals here are gone once the handler
            // has returned.
            side.javaThread().post(30, [replyText] { natives::tnPlayGameMessageEnd(replyText); });
        }
        return jstr("{\"ret_code\":\"0\"}");
    });
}

// Registers the three payment methods under the keys loadProfile gave constant answers, so it has
// to run after the profile is loaded. The handlers share one Store through the shared_ptr, which
// keeps it alive as long as one of them exists.
void defineStore(JavaSide& side, bool callback) {
    auto store = std::make_shared<Store>();
    side.define(J, "purchase", "(Ljava/lang/String;Ljava/lang/String;I)V", [&side, store, callback](const Args& a) {
        // Argument 1 is taken as the product id; the other two arguments are not used.
        std::string pid = stringArg(a, 1);
        int id;
        {
            std::lock_guard<std::mutex> lock(store->mutex);
            id = store->next++;
            // The first purchase of "gem" is stored as "1|x|gem|1|0" with callback and as
            // "1|x|gem|0|0" without.
            store->pending.push_back({id, std::to_string(id) + "|x|" + pid + "|" + (callback ? "1" : "0") + "|0"});
        }
        // The payment is listed before the notice is posted, so a getPayment made in response to
        // purchasedEnd finds it. Without callback the game learns of it only by asking getPayment.
        if (callback) {
            Json::Value result(Json::objectValue);
            result["result"] = "success";
            result["pid"] = pid;
            std::string text = compact(result);
            side.javaThread().post(60, [text] { natives::purchasedEnd(text); });
        }
        return JValue{};
    });
    side.define(J, "getPayment", kStringSig, [store](const Args&) {
        std::lock_guard<std::mutex> lock(store->mutex);
        // Reads the front payment without removing it, so repeated calls give the same text until
        // confirmPayment. With nothing pending the answer is an empty string, not null.
        return jstr(store->pending.empty() ? "" : store->pending.front().text);
    });
    side.define(J, "confirmPayment", "(I)V", [store](const Args& a) {
        std::lock_guard<std::mutex> lock(store->mutex);
        int id = intArg(a, 0);
        // An id that is not pending leaves the list unchanged.
        store->pending.erase(std::remove_if(store->pending.begin(), store->pending.end(),
                                            [id](const Store::Payment& p) { return p.id == id; }),
                             store->pending.end());
        return JValue{};
    });
}

void defineRewardedVideo(JavaSide& side) {
    side.defineConst(J, "getAdmobRewardState", "()Z", true);
    side.define(J, "showVideoAd", "()V", [&side](const Args&) {
        // The reward is posted with the smaller delay, ahead of the notice that a video is
        // available again.
        side.javaThread().post(120, [] { natives::videoReward(1); });
        side.javaThread().post(180, [] { natives::videoSet(true); });
        return JValue{};
    });
}

// EU devices: the consent process ends a little after the consent request.
void defineEuConsent(JavaSide& side) {
    // Shared by the two handlers below and atomic, because they may be called from different
    // threads.
    struct Consent {
        std::atomic<bool> requested{false};
        std::atomic<int> queriesAfter{0};
    };
    auto consent = std::make_shared<Consent>();
    side.define(GD, "consentRequest", "()V", [consent](const Args&) {
        consent->requested = true;
        return JValue{};
    });
    side.define(GD, "getConsentProcessEnd", "()Z", [consent](const Args&) -> JValue {
        // Queries before the request answer false and are not counted. After it the first two
        // answer false, and the third and later ones true.
        if (!consent->requested) return false;
        return ++consent->queriesAfter >= 3;
    });
    side.defineConst(GD, "getConsentOn", "()Z", true);
}

// Splits "a/B.run(I)V" into class "a/B", method "run" and signature "(I)V". The dot is searched
// backwards from the parenthesis, so the last one before it separates class from method. The
// outputs may already be written when the signature turns out invalid, so use them only on true.
bool splitOverrideKey(const std::string& key, std::string& cls, std::string& method, std::string& sig) {
    size_t paren = key.find('(');
    if (paren == std::string::npos) return false;
    size_t dot = key.rfind('.', paren);
    // Rejects an empty class, as in ".run()V", and an empty method, as in "a/B.()V".
    if (dot == std::string::npos || dot == 0 || dot + 1 == paren) return false;
    cls = key.substr(0, dot);
    method = key.substr(dot + 1, paren - dot - 1);
    sig = key.substr(paren);
    return parseSignature(sig).valid;
}

}  // namespace

// The match is exact and case-sensitive; out keeps its value when the name is unknown.
bool profileFromName(const std::string& name, Profile& out) {
    if (name == "en") out = Profile::En;
    else if (name == "ko") out = Profile::Ko;
    else if (name == "eu") out = Profile::Eu;
    else return false;
    return true;
}

// Registers general answers first and specific ones later. The order matters for the EU profile,
// whose consent handlers use keys that were given constants just before, and for applyOverrides,
// which is meant to run on top of a loaded profile.
void JavaSide::loadProfile(Profile p) {
    const char* language = p == Profile::Ko ? "ko_KR" : p == Profile::Eu ? "de_DE" : "en";
    const char* country = p == Profile::Ko ? "KR" : p == Profile::Eu ? "DE" : "US";
    for (const Row& r : kNeutralRows) {
        // The neutral value follows from the return kind, so a new table row needs only a correct
        // signature.
        Signature sig = parseSignature(r.sig);
        defineConst(r.cls, r.method, r.sig, neutralValue(sig.result));
    }
    defineConst(J, "getPayment", kStringSig, jstr(""));
    defineConst(J, "checkNet", "()Z", true);
    defineConst(J, "getCountry", kStringSig, jstr(country));
    defineConst(J, "getLanguage", kStringSig, jstr(language));
    defineConst(J, "getDeviceId", kStringSig, jstr("desktop"));
    defineConst(J, "getDeviceUuid", kStringSig, jstr("00000000-0000-4000-8000-000000000001"));
    defineConst(J, "getPhoneNumber", kStringSig, jstr(""));
    defineConst(AG, "agm_getLanguage", kStringSig, jstr(language));
    defineConst(AG, "agm_getPackage", kStringSig, jstr("com.tovelan.lorentavium2"));
    defineConst(GD, "gdpr_getCountry", kStringSig, jstr(country));
    defineConst(GD, "gdpr_getLanguage", kStringSig, jstr(language));
    defineConst(GD, "consentRequest", "()V", JValue{});
    defineConst(GD, "getConsentProcessEnd", "()Z", true);
    defineConst(CR, "cross_getCountry", kStringSig, jstr(country));
    defineConst(CR, "cross_getLanguage", kStringSig, jstr(language));
    if (p == Profile::Eu) defineEuConsent(*this);
    defineGameMessage(*this, false);
}

// Works in two passes: it first checks every key and collects the results, then registers them. A
// bad key therefore returns false with nothing registered.
bool JavaSide::applyOverrides(const std::string& jsonText) {
    Json::Value root;
    if (!safejson::parse(jsonText, root, safejson::fileText()) || !root.isObject()) {
        diagnostic("Java-side overrides are not a JSON object");
        return false;
    }
    struct Constant {
        std::string cls, method, sig;
        JValue value;
    };
    std::vector<Constant> constants;
    Switches sw;
    for (const std::string& key : root.getMemberNames()) {
        const Json::Value& v = root[key];
        // Switch names contain no parenthesis, so they cannot collide with a
        // class.method(signature) key.
        bool* flag = key == "signin" ? &sw.signin : key == "store" ? &sw.store
                   : key == "storeCallback" ? &sw.storeCallback : key == "rewardedVideo" ? &sw.rewardedVideo
                   : nullptr;
        if (flag) {
            if (!v.isBool()) {
                diagnostic("Java-side override " + key + " must be true or false");
                return false;
            }
            *flag = v.asBool();
            continue;
        }
        Constant c;
        if (!splitOverrideKey(key, c.cls, c.method, c.sig)) {
            diagnostic("Java-side override key is not class.method(signature): " + key);
            return false;
        }
        Kind result = parseSignature(c.sig).result;
        JValue given;
        // Integers are tested before doubles because JsonCpp's isDouble also accepts integers: 3
        // becomes an int64_t and 3.5 a double. An array or object leaves given as monostate for
        // the check below.
        if (v.isString()) given = jstr(v.asString());
        else if (v.isBool()) given = v.asBool();
        else if (v.isInt64()) given = int64_t(v.asInt64());
        else if (v.isDouble()) given = v.asDouble();
        else if (v.isNull()) given = jnull();
        // For a void method only JSON null is accepted, whatever coerceTo says.
        if (!coerceTo(result, given, c.value) || (result == Kind::Void && !v.isNull())) {
            diagnostic("Java-side override " + key + " does not fit its return type");
            return false;
        }
        constants.push_back(std::move(c));
    }
    // Constants go first and the scripted services after them, so with store on, the scripted
    // getPayment is registered later than a constant for the same method.
    for (auto& c : constants) defineConst(c.cls, c.method, c.sig, c.value);
    if (sw.signin) defineGameMessage(*this, true);
    // storeCallback alone is enough to switch the store on.
    if (sw.store || sw.storeCallback) defineStore(*this, sw.storeCallback);
    if (sw.rewardedVideo) defineRewardedVideo(*this);
    return true;
}

}  // namespace javabridge
