package com.zedezada.platform;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.time.Instant;

/** Crash-report breadcrumbs: one timestamped line per call, appended to a log file. */
final class CrashLog {
    private static final long MAX_BYTES = 1 << 20; // then the log starts anew, keeping one old file

    private CrashLog() {}

    /** Loads the classes a line needs, without writing one. */
    static void warmUp() {
        Path file = PlatformConfig.crashLogFile();
        String line = Instant.now() + " " + file.getFileName().toString().replace("\r", " ").replace("\n", " ") + "\n";
        line.getBytes(StandardCharsets.UTF_8);
        if (file.getParent() != null) Files.isDirectory(file.getParent());
    }

    static synchronized void append(String text) {
        Path file = PlatformConfig.crashLogFile();
        String line = Instant.now() + " " + text.replace("\r", " ").replace("\n", " ") + "\n";
        try {
            if (file.getParent() != null) Files.createDirectories(file.getParent());
            if (Files.exists(file) && Files.size(file) > MAX_BYTES) {
                Files.move(file, file.resolveSibling(file.getFileName() + ".1"), StandardCopyOption.REPLACE_EXISTING);
            }
            Files.write(file, line.getBytes(StandardCharsets.UTF_8), StandardOpenOption.CREATE, StandardOpenOption.APPEND);
        } catch (IOException e) {
            PlatformLog.error("Unable to write the crash-report log: " + e.getMessage());
        }
    }
}
