package com.tovelan.util;

import com.tovelan.standin.Recorder;

/** Stand-in of the application's Java class: records every call and answers as scripted. */
public final class GdprManager {
    private GdprManager() {}

    public static String gdpr_getCountry() {
        return Recorder.call(GdprManager.class, "gdpr_getCountry");
    }

    public static String gdpr_getLanguage() {
        return Recorder.call(GdprManager.class, "gdpr_getLanguage");
    }

    public static void gdpr_openUrl(String a0) {
        Recorder.call(GdprManager.class, "gdpr_openUrl", a0);
    }

    public static boolean getConsentOn() {
        return Recorder.bool(Recorder.call(GdprManager.class, "getConsentOn"));
    }

    public static boolean getConsentProcessEnd() {
        return Recorder.bool(Recorder.call(GdprManager.class, "getConsentProcessEnd"));
    }

    public static void consentRequest() {
        Recorder.call(GdprManager.class, "consentRequest");
    }

    public static void showPrivacyOptions() {
        Recorder.call(GdprManager.class, "showPrivacyOptions");
    }
}
