package com.tovelan.util;

import com.tovelan.standin.Recorder;

/** Stand-in of the application's Java class: records every call and answers as scripted. */
public final class JniMethods {
    private JniMethods() {}

    public static void purchase(String a0, String a1, int a2) {
        Recorder.call(JniMethods.class, "purchase", a0, a1, a2);
    }

    public static String getPayment() {
        return Recorder.call(JniMethods.class, "getPayment");
    }

    public static void confirmPayment(int a0) {
        Recorder.call(JniMethods.class, "confirmPayment", a0);
    }

    public static void goWithMob() {
        Recorder.call(JniMethods.class, "goWithMob");
    }

    public static boolean checkSoundMode() {
        return Recorder.bool(Recorder.call(JniMethods.class, "checkSoundMode"));
    }

    public static void plusBtn_pos(float a0, float a1, float a2, float a3, float a4, float a5) {
        Recorder.call(JniMethods.class, "plusBtn_pos", a0, a1, a2, a3, a4, a5);
    }

    public static void vibrate(long a0) {
        Recorder.call(JniMethods.class, "vibrate", a0);
    }

    public static void vibrateWithPattern(long[] a0, int a1) {
        Recorder.call(JniMethods.class, "vibrateWithPattern", a0, a1);
    }

    public static void cancelVibrate() {
        Recorder.call(JniMethods.class, "cancelVibrate");
    }

    public static void createMidAd() {
        Recorder.call(JniMethods.class, "createMidAd");
    }

    public static int showMidAd(int a0) {
        return Recorder.integer(Recorder.call(JniMethods.class, "showMidAd", a0));
    }

    public static void hideMidAd() {
        Recorder.call(JniMethods.class, "hideMidAd");
    }

    public static void createFullAD() {
        Recorder.call(JniMethods.class, "createFullAD");
    }

    public static void showFullAd() {
        Recorder.call(JniMethods.class, "showFullAd");
    }

    public static void checkAgree() {
        Recorder.call(JniMethods.class, "checkAgree");
    }

    public static void goUpdate(int a0, String a1) {
        Recorder.call(JniMethods.class, "goUpdate", a0, a1);
    }

    public static void goMarketApp(int a0, String a1) {
        Recorder.call(JniMethods.class, "goMarketApp", a0, a1);
    }

    public static void goGoogleTovelan() {
        Recorder.call(JniMethods.class, "goGoogleTovelan");
    }

    public static void goTovelan(int a0) {
        Recorder.call(JniMethods.class, "goTovelan", a0);
    }

    public static void goTovelanYouTube() {
        Recorder.call(JniMethods.class, "goTovelanYouTube");
    }

    public static boolean checkNet() {
        return Recorder.bool(Recorder.call(JniMethods.class, "checkNet"));
    }

    public static void sendPaymentInfo(String a0, String a1, String a2, float a3, String a4) {
        Recorder.call(JniMethods.class, "sendPaymentInfo", a0, a1, a2, a3, a4);
    }

    public static void sendTrackerInfo(String a0, String a1, String a2, String a3, long a4) {
        Recorder.call(JniMethods.class, "sendTrackerInfo", a0, a1, a2, a3, a4);
    }

    public static void sendTrackerScreenInfo(String a0) {
        Recorder.call(JniMethods.class, "sendTrackerScreenInfo", a0);
    }

    public static void sendAnalytics(String a0, String a1) {
        Recorder.call(JniMethods.class, "sendAnalytics", a0, a1);
    }

    public static void sendAnalyticsFacebook(String a0, String a1) {
        Recorder.call(JniMethods.class, "sendAnalyticsFacebook", a0, a1);
    }

    public static void sendUserProperty(String a0, String a1) {
        Recorder.call(JniMethods.class, "sendUserProperty", a0, a1);
    }

    public static void sendScreenname(String a0) {
        Recorder.call(JniMethods.class, "sendScreenname", a0);
    }

    public static void setSubscribeTopic(String a0) {
        Recorder.call(JniMethods.class, "setSubscribeTopic", a0);
    }

    public static void setUnsubscribeTopic(String a0) {
        Recorder.call(JniMethods.class, "setUnsubscribeTopic", a0);
    }

    public static void openUrl(String a0) {
        Recorder.call(JniMethods.class, "openUrl", a0);
    }

    public static void kkoCSMailTo(String a0) {
        Recorder.call(JniMethods.class, "kkoCSMailTo", a0);
    }

    public static void showAd(int a0) {
        Recorder.call(JniMethods.class, "showAd", a0);
    }

    public static void hideAd() {
        Recorder.call(JniMethods.class, "hideAd");
    }

    public static void makeToast(String a0) {
        Recorder.call(JniMethods.class, "makeToast", a0);
    }

    public static void makeToastLong(String a0) {
        Recorder.call(JniMethods.class, "makeToastLong", a0);
    }

    public static String getCountry() {
        return Recorder.call(JniMethods.class, "getCountry");
    }

    public static String getLanguage() {
        return Recorder.call(JniMethods.class, "getLanguage");
    }

    public static String getDeviceId() {
        return Recorder.call(JniMethods.class, "getDeviceId");
    }

    public static String getDeviceUuid() {
        return Recorder.call(JniMethods.class, "getDeviceUuid");
    }

    public static String getPhoneNumber() {
        return Recorder.call(JniMethods.class, "getPhoneNumber");
    }

    public static void showHeap() {
        Recorder.call(JniMethods.class, "showHeap");
    }

    public static void goshare(int a0) {
        Recorder.call(JniMethods.class, "goshare", a0);
    }

    public static void showVideoAd() {
        Recorder.call(JniMethods.class, "showVideoAd");
    }

    public static boolean getAdmobRewardState() {
        return Recorder.bool(Recorder.call(JniMethods.class, "getAdmobRewardState"));
    }
}
