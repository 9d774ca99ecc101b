package com.zedezada.platform;

import java.util.ArrayList;
import java.util.List;

/**
 * In test mode ("zedezada.recordCalls") every call from the core is kept, with its arguments as
 * they arrived, so a test can check names and order. Kept in memory only, never logged.
 */
final class CallRecorder {
    static final String SEPARATOR = "\u001f";
    private static final List<String> calls = new ArrayList<>();

    private CallRecorder() {}

    static void record(String method, Object... arguments) {
        if (!PlatformConfig.recordCalls()) return;
        StringBuilder line = new StringBuilder(method);
        for (Object argument : arguments) {
            line.append(SEPARATOR);
            if (argument instanceof String[]) {
                line.append('[').append(String.join(",", (String[]) argument)).append(']');
            } else {
                line.append(argument);
            }
        }
        synchronized (calls) {
            calls.add(line.toString());
        }
    }

    static String[] take() {
        synchronized (calls) {
            String[] result = calls.toArray(new String[0]);
            calls.clear();
            return result;
        }
    }
}
