// Every static method the game calls on the Java side, with its signature and the answer
// of the default desktop profile ("" for void methods).
#pragma once

#include <vector>

namespace rows {

// One static Java method. The pointers refer to string literals, so rows can be copied freely and
// nothing has to be freed.
struct Row {
    // Class name with slashes, the form FindClass expects, not the dotted form of Java source.
    const char* cls;
    const char* method;
    // JNI descriptor. The part after the closing parenthesis gives the return type and so tells
    // how to read enDefault.
    const char* sig;
    // Text whatever the return type is: "0" goes with an int method and "false" with a boolean
    // one, so a user of the table has to convert it by the return type in sig.
    const char* enDefault;
};

// Joined to its neighbours as adjacent string literals: "(" S S "I)V" becomes
// "(Ljava/lang/String;Ljava/lang/String;I)V". It is undefined again after the table, so that such
// a short macro name does not reach the files that include this header.
#define S "Ljava/lang/String;"
// Being inline, the function can be included in several source files and they still share one
// table.
inline const std::vector<Row>& all() {
    // Short names for the classes, used to keep the rows readable. The rows copy the pointer to
    // the literal, so it does not matter that these locals end with the call.
    const char* J = "com/tovelan/util/JniMethods";
    const char* A = "com/tovelan/lorentavium2/AppActivity";
    const char* AG = "com/tovelan/util/AgreeManager";
    const char* GD = "com/tovelan/util/GdprManager";
    const char* CR = "com/tovelan/util/CrossManager";
    // Built on the first call and kept until the program ends, which is why a reference to it can
    // be returned. Initialisation of a local static is thread-safe, so first calls from two
    // threads do not clash.
    static const std::vector<Row> r = {
        {J, "purchase", "(" S S "I)V", ""},
        {J, "getPayment", "()" S, ""},
        {J, "confirmPayment", "(I)V", ""},
        {A, "igaworksendsession", "()V", ""},
        {A, "checkTapjoy", "()I", "0"},
        {A, "engagementTapjoy", "()V", ""},
        {A, "openTapjoy", "()V", ""},
        {J, "goWithMob", "()V", ""},
        {J, "checkSoundMode", "()Z", "false"},
        {J, "plusBtn_pos", "(FFFFFF)V", ""},
        {J, "vibrate", "(J)V", ""},
        {J, "vibrateWithPattern", "([JI)V", ""},
        {J, "cancelVibrate", "()V", ""},
        {J, "createMidAd", "()V", ""},
        {J, "showMidAd", "(I)I", "0"},
        {J, "hideMidAd", "()V", ""},
        {J, "createFullAD", "()V", ""},
        {J, "showFullAd", "()V", ""},
        {J, "checkAgree", "()V", ""},
        {J, "goUpdate", "(I" S ")V", ""},
        {J, "goMarketApp", "(I" S ")V", ""},
        {J, "goGoogleTovelan", "()V", ""},
        {J, "goTovelan", "(I)V", ""},
        {J, "goTovelanYouTube", "()V", ""},
        {J, "checkNet", "()Z", "true"},
        {J, "sendPaymentInfo", "(" S S S "F" S ")V", ""},
        {J, "sendTrackerInfo", "(" S S S S "J)V", ""},
        {J, "sendTrackerScreenInfo", "(" S ")V", ""},
        {J, "sendAnalytics", "(" S S ")V", ""},
        {J, "sendAnalyticsFacebook", "(" S S ")V", ""},
        {J, "sendUserProperty", "(" S S ")V", ""},
        {J, "sendScreenname", "(" S ")V", ""},
        {J, "setSubscribeTopic", "(" S ")V", ""},
        {J, "setUnsubscribeTopic", "(" S ")V", ""},
        {J, "openUrl", "(" S ")V", ""},
        {J, "kkoCSMailTo", "(" S ")V", ""},
        {J, "showAd", "(I)V", ""},
        {J, "hideAd", "()V", ""},
        {J, "makeToast", "(" S ")V", ""},
        {J, "makeToastLong", "(" S ")V", ""},
        {J, "getCountry", "()" S, "US"},
        {J, "getLanguage", "()" S, "en"},
        {J, "getDeviceId", "()" S, "desktop"},
        {J, "getDeviceUuid", "()" S, "00000000-0000-4000-8000-000000000001"},
        {J, "getPhoneNumber", "()" S, ""},
        {J, "showHeap", "()V", ""},
        {J, "goshare", "(I)V", ""},
        {J, "showVideoAd", "()V", ""},
        {J, "getAdmobRewardState", "()Z", "false"},
        {A, "tnPlayGameMessage", "(" S ")" S, "{\"ret_code\":\"0\"}"},
        {AG, "agm_getLanguage", "()" S, "en"},
        {AG, "agm_getPackage", "()" S, "com.tovelan.lorentavium2"},
        {AG, "agm_openUrl", "(" S ")V", ""},
        {GD, "gdpr_getCountry", "()" S, "US"},
        {GD, "gdpr_getLanguage", "()" S, "en"},
        {GD, "gdpr_openUrl", "(" S ")V", ""},
        {GD, "getConsentOn", "()Z", "false"},
        {GD, "getConsentProcessEnd", "()Z", "true"},
        {GD, "consentRequest", "()V", ""},
        {GD, "showPrivacyOptions", "()V", ""},
        {CR, "cross_goMarketApp", "(I" S ")V", ""},
        {CR, "cross_getCountry", "()" S, "US"},
        {CR, "cross_getLanguage", "()" S, "en"},
        {CR, "cross_setSubscribeTopic", "(" S ")V", ""},
        {CR, "cross_setUnsubscribeTopic", "(" S ")V", ""},
        {CR, "cross_makeToast", "(" S ")V", ""},
        {CR, "cross_sendAnalytics", "(" S S ")V", ""},
    };
    return r;
}
#undef S

}  // namespace rows
