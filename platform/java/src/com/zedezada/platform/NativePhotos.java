package com.zedezada.platform;

/**
 * The host's photo decoder: HEIC/HEIF and WebP besides JPEG and PNG, the EXIF turn applied, 16-bit
 * and CMYK pictures converted. The desktop host registers it after the VM starts; without a host
 * (tests of this layer alone) ImageIO's formats are all there is.
 */
final class NativePhotos {
    static final String FORMATS = "JPEG, PNG, HEIC/HEIF or WebP";

    private NativePhotos() {}

    /** The picture as an upright RGB JPEG, or null when it is none of the formats. */
    private static native byte[] uprightJpeg(byte[] data);

    private static volatile boolean known;
    private static volatile boolean registered;

    /** Whether the host's decoder is there (asked once it could be: the host registers it after the start). */
    static boolean available() {
        if (known) return registered;
        try {
            uprightJpeg(new byte[0]);
            registered = true;
        } catch (UnsatisfiedLinkError e) {
            registered = false;
        }
        known = true;
        return registered;
    }

    static byte[] toUprightJpeg(byte[] data) {
        return uprightJpeg(data);
    }
}
