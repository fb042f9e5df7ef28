package com.tovelan.util;

/** A Java side that offers none of the game's methods. */
public final class JniMethods {
    private JniMethods() {}
}
