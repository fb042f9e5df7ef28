package com.tovelan.util;

import com.tovelan.standin.Recorder;

/** Stand-in of the application's Java class: records every call and answers as scripted. */
public final class AgreeManager {
    private AgreeManager() {}

    public static String agm_getLanguage() {
        return Recorder.call(AgreeManager.class, "agm_getLanguage");
    }

    public static String agm_getPackage() {
        return Recorder.call(AgreeManager.class, "agm_getPackage");
    }

    public static void agm_openUrl(String a0) {
        Recorder.call(AgreeManager.class, "agm_openUrl", a0);
    }
}
