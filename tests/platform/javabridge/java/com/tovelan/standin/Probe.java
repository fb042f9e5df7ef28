package com.tovelan.standin;

/** Test class: Java-side helpers and two natives bound to functions of the test program. */
public final class Probe {
    private Probe() {}

    public static native int ping(int v);

    public static native String native_echo(String s);

    public static String echo(String s) { return s; }

    public static int length(String s) { return s.length(); }
}
