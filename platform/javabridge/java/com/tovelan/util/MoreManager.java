package com.tovelan.util;

/** Stand-in of the more-games class; declares its two callbacks. */
public final class MoreManager {
    private MoreManager() {}

    public static native int NativeMoreSet(String a0, String a1, String a2, String a3, String a4, int a5, int a6);
    public static native void NativeInstallPackage(String a0);
}
