package com.tovelan.util;

/** Stand-in of the application class that declares the game's exported callbacks. */
public final class NativeMethods {
    private NativeMethods() {}

    public static native void NativeTnPlayGameMessageEnd(String a0);
    public static native void NativeContinueGame(boolean a0);
    public static native void NativeSetSoundMuteOn();
    public static native void NativeSetSoundMuteOff();
    public static native void NativeSetSoundResume();
    public static native void NativeGoEnd();
    public static native void NativeCountryCode(int a0);
    public static native void NativeSetCloudReset(boolean a0);
    public static native boolean NativeGetCloudReset();
    public static native void NativeSetPause();
}
