package com.tovelan.payment;

/** Stand-in of the store class; declares the purchase-result callback. */
public final class PaymentManager {
    private PaymentManager() {}

    public static native void NativeonPurchasedEnd(String a0);
}
