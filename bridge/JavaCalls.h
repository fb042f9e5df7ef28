// The game's calls into the Android Java side: one free function per Java operation, each a
// static method of JniMethods or AppActivity. A missing class or method is silent: void
// calls do nothing, booleans answer false, ints 0, texts "".
#pragma once

#include <cstdint>
#include <string>

// The store purchase still held by the Java side, read from its '|'-separated reply.
struct PendingPayment {
    int64_t id = 0;  // 0 = nothing pending; else what confirmPayment acknowledges
    int64_t flag = 0;  // the gold is credited only when 0
    int64_t number = 0;
    int fields = 0;  // '|'-separated fields of the reply; the format has five (0: empty reply)
    std::string extra;
    std::string productId;
};

// Store.
void purchase(const char* payload, const char* productId, int price);
PendingPayment getPayment();
void confirmPayment(int id);

// Tracking and offer wall (AppActivity).
void igaworksendsession();
int checkTapjoy();
void engageTapjoy();
void openTapjoy();

void goWithMob();
void checkSoundMode();
void plusBtn_pos(float a, float b, float c, float d, float e, float f);

// Vibration.
void vibrateJNI(int64_t ms);
void vibrateWithPatternJNI(int64_t* pattern, int repeat);  // hands over pattern[0..7]
void cancelVibrateJNI();

// Ads.
void createMidAd();
int showMidAd(int n);
void hideMidAd();
void createFullAD();
void showFullAd();
void showAd(int n);
void hideAd();
void showRewardVideo();
bool getRewardVideoState();

// Pages and store links.
void checkAgree();
void goUpdate(int n, const std::string& text);
void goMarketApp(int n, const std::string& packageName);
void gomyapp();
void goGoogleTovelan();
void goTovelan(int n);
void goTovelanYouTube();
void openUrl(const std::string& url);
void kkoCSMailTo(const std::string& text);
void goshare(int n);

bool checkNet();

// Analytics.
void sendPaymentInfo(const std::string& a, const std::string& b, const std::string& c, float price,
                     const std::string& d);
void sendTrackerInfo(const std::string& category, const std::string& action, const std::string& label,
                     const std::string& item, int64_t value);
void sendTrackerScreenInfo(const std::string& screen);
void sendAnalytics(const std::string& event, const std::string& params);
void sendAnalyticsFacebook(const std::string& event, const std::string& params);
void sendUserProperty(const std::string& name, const std::string& value);
void sendScreenname(const std::string& screen);
void setSubscribeTopic(const std::string& topic);
void setUnsubscribeTopic(const std::string& topic);

// Notices.
void toast(const char* text);
void toastLong(const char* text);

// Device.
std::string getDeviceCountry();
std::string getDeviceLanguage();
std::string getDeviceId();
std::string getDeviceUuid();
std::string getPhoneNumber();
void showHeap();
