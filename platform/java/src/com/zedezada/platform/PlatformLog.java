package com.zedezada.platform;

/** Lines of the platform layer go to the engine's log when the natives are registered. */
final class PlatformLog {
    static final int DEBUG = 0;
    static final int INFO = 1;
    static final int WARNING = 2;
    static final int ERROR = 3;

    private static volatile boolean nativeLogMissing = false;

    private PlatformLog() {}

    static void info(String line) { write(INFO, line); }
    static void warn(String line) { write(WARNING, line); }
    static void error(String line) { write(ERROR, line); }

    static void write(int level, String line) {
        String text = "[platform] " + line;
        if (!nativeLogMissing) {
            try {
                DeviceBridge.log(level, text);
                return;
            } catch (UnsatisfiedLinkError e) {
                nativeLogMissing = true;
            }
        }
        System.err.println(text);
    }
}
