package com.zedezada.platform;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.HashSet;
import java.util.Locale;
import java.util.Set;
import java.util.stream.Stream;

/**
 * The next pending-upload file of the writable folder: the lowest sequence number first, names
 * listed in the queue's ignore list skipped (a file the core could not remove must not block
 * the queue).
 */
final class PendingUploads {
    static final String PREFIX = "PendingUpload_";
    static final String IGNORE_LIST = "UploadIgnoreList.txt";

    private PendingUploads() {}

    static String next() {
        Path folder = PlatformConfig.writableDir();
        Set<String> ignored = ignoreList(folder);
        try (Stream<Path> files = Files.list(folder)) {
            return files.filter(Files::isRegularFile)
                .map(file -> file.getFileName().toString())
                .filter(name -> name.startsWith(PREFIX) && !ignored.contains(name.toLowerCase(Locale.ROOT)))
                .min(Comparator.comparingLong(PendingUploads::sequence).thenComparing(Comparator.naturalOrder()))
                .orElse("");
        } catch (IOException e) {
            PlatformLog.error("Unable to list pending uploads: " + e.getMessage());
            return "";
        }
    }

    // Third "_"-piece; names without a readable one go last.
    private static long sequence(String name) {
        String[] pieces = name.split("_+");
        try {
            return pieces.length > 2 ? Long.parseLong(pieces[2]) : Long.MAX_VALUE;
        } catch (NumberFormatException e) {
            return Long.MAX_VALUE;
        }
    }

    private static Set<String> ignoreList(Path folder) {
        Set<String> names = new HashSet<>();
        Path file = folder.resolve(IGNORE_LIST);
        if (!Files.isRegularFile(file)) return names;
        try {
            for (String line : new String(Files.readAllBytes(file), StandardCharsets.UTF_8).split("\n")) {
                if (!line.isEmpty()) names.add(line.toLowerCase(Locale.ROOT));
            }
        } catch (IOException e) {
            PlatformLog.error("Unable to read the upload ignore list: " + e.getMessage());
        }
        return names;
    }
}
