package com.tovelan.util;

import com.tovelan.standin.Recorder;

/** Stand-in of the application's Java class: records every call and answers as scripted. */
public final class CrossManager {
    private CrossManager() {}

    public static void cross_goMarketApp(int a0, String a1) {
        Recorder.call(CrossManager.class, "cross_goMarketApp", a0, a1);
    }

    public static String cross_getCountry() {
        return Recorder.call(CrossManager.class, "cross_getCountry");
    }

    public static String cross_getLanguage() {
        return Recorder.call(CrossManager.class, "cross_getLanguage");
    }

    public static void cross_setSubscribeTopic(String a0) {
        Recorder.call(CrossManager.class, "cross_setSubscribeTopic", a0);
    }

    public static void cross_setUnsubscribeTopic(String a0) {
        Recorder.call(CrossManager.class, "cross_setUnsubscribeTopic", a0);
    }

    public static void cross_makeToast(String a0) {
        Recorder.call(CrossManager.class, "cross_makeToast", a0);
    }

    public static void cross_sendAnalytics(String a0, String a1) {
        Recorder.call(CrossManager.class, "cross_sendAnalytics", a0, a1);
    }

    public static native int NativeCrossSet(String a0, String a1, String a2, int a3, String a4, String a5);
}
