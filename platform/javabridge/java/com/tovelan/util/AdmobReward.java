package com.tovelan.util;

/** Stand-in of the rewarded-video class; declares its two callbacks. */
public final class AdmobReward {
    private AdmobReward() {}

    public static native void NativeVideoSet(boolean a0);
    public static native void NativeVideoReward(int a0);
}
