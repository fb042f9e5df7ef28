package com.tovelan.lorentavium2;

import com.tovelan.standin.Recorder;

/** Stand-in of the application's Java class: records every call and answers as scripted. */
public final class AppActivity {
    private AppActivity() {}

    public static void igaworksendsession() {
        Recorder.call(AppActivity.class, "igaworksendsession");
    }

    public static int checkTapjoy() {
        return Recorder.integer(Recorder.call(AppActivity.class, "checkTapjoy"));
    }

    public static void engagementTapjoy() {
        Recorder.call(AppActivity.class, "engagementTapjoy");
    }

    public static void openTapjoy() {
        Recorder.call(AppActivity.class, "openTapjoy");
    }

    public static String tnPlayGameMessage(String a0) {
        return Recorder.call(AppActivity.class, "tnPlayGameMessage", a0);
    }
}
