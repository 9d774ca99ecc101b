package com.zedezada.platform;

import java.awt.GraphicsEnvironment;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Where the platform layer keeps its files and what it may do, read from the system properties the
 * host sets when it creates the JVM ("zedezada.*"). The automation driver changes the mutable parts.
 */
final class PlatformConfig {
    private static volatile Boolean networkAvailable;
    private static volatile String nextPhoto;
    private static volatile String contactsFile;
    private static volatile String[] cardDetails;

    private PlatformConfig() {}

    static String property(String key, String fallback) {
        String value = System.getProperty("zedezada." + key);
        return value == null || value.isEmpty() ? fallback : value;
    }

    /** The engine's writable folder: pictures, caches and pending uploads live here. */
    static Path writableDir() {
        return Paths.get(property("writableDir", System.getProperty("user.dir")));
    }

    /** The data folder (address book file); the writable folder unless set. */
    static Path dataDir() {
        String dir = property("dataDir", null);
        return dir == null ? writableDir() : Paths.get(dir);
    }

    static Path outboxDir() {
        String dir = property("outboxDir", null);
        return dir == null ? writableDir().resolve("outbox") : Paths.get(dir);
    }

    static Path sharedDir() {
        String dir = property("sharedDir", null);
        return dir == null ? writableDir().resolve("shared") : Paths.get(dir);
    }

    /** Folder the camera and picker take pictures from when the driver named none; may be unset. */
    static Path photoDir() {
        String dir = property("photoDir", null);
        return dir == null ? null : Paths.get(dir);
    }

    static Path crashLogFile() {
        String file = property("crashLog", null);
        return file == null ? writableDir().resolve("CrashReportLog.txt") : Paths.get(file);
    }

    /** Service base address ending in "mem/svcs/"; the print partner lives under it. */
    static String serviceUrl() {
        String url = property("serviceUrl", "");
        return url.isEmpty() || url.endsWith("/") ? url : url + "/";
    }

    static boolean headless() {
        String value = property("headless", null);
        if (value != null) return Boolean.parseBoolean(value);
        return GraphicsEnvironment.isHeadless();
    }

    static boolean recordCalls() { return Boolean.parseBoolean(property("recordCalls", "false")); }

    static boolean networkAvailable() {
        Boolean value = networkAvailable;
        if (value != null) return value;
        return !"off".equalsIgnoreCase(property("network", "on"));
    }

    static void setNetworkAvailable(boolean available) { networkAvailable = available; }

    /** The picture the next camera or picker answer delivers; used once. */
    static String takeNextPhoto() {
        synchronized (PlatformConfig.class) {
            String photo = nextPhoto;
            nextPhoto = null;
            return photo;
        }
    }

    static void setNextPhoto(String path) {
        synchronized (PlatformConfig.class) {
            nextPhoto = path == null || path.isEmpty() ? null : path;
        }
    }

    static Path contactsFile() {
        String file = contactsFile;
        if (file != null) return Paths.get(file);
        return dataDir().resolve(property("contactsFile", "contacts.vcf"));
    }

    static void setContactsFile(String path) { contactsFile = path == null || path.isEmpty() ? null : path; }

    /** Card entered without a form (headless runs): name, number, month, year, CVC, zip. */
    static String[] cardDetails() {
        String[] card = cardDetails;
        if (card != null) return card.clone();
        String value = property("card", null);
        if (value == null) return null;
        String[] parts = value.split("\\|", -1);
        return parts.length == 6 ? parts : null;
    }

    static void setCardDetails(String[] card) { cardDetails = card == null ? null : card.clone(); }

    static String ftpUser() { return property("ftpUser", "anonymous"); }
    static String ftpPassword() { return property("ftpPassword", "zedezada@localhost"); }
    static String emailSender() { return property("emailFrom", "Zedezada <no-reply@zedezada.local>"); }
}
