package com.zedezada.platform;

/**
 * The answers of the platform layer, implemented natively by the core. They may be called on any
 * thread: the core copies the arguments and hands them to its main thread.
 */
public final class DeviceBridge {
    private DeviceBridge() {}

    public static native void didSelectPicture(boolean success);
    public static native void didTakePicture(boolean success);
    public static native void didSendEmail(boolean success, String message);
    public static native void didFTPFile(boolean success, String path);
    public static native void didGetShippingCost(int id, float price, String name);
    public static native void didVerifyAddress(boolean valid, String street1, String street2, String city,
                                               String state, String zip);
    public static native void didGetCCNonce(String nonce);
    public static native void didSubmitGootenOrder(boolean success);
    public static native void didGetContacts(String[] names, String[] emails, String[] details);

    /** A line for the engine's log. */
    public static native void log(int level, String line);
}
