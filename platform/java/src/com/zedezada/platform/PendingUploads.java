package com.zedezada.platform;

import java.io.IOException;
import java.io.RandomAccessFile;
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

    // The list only ever grows at its end, so each call reads just the lines added since the last
    // one: picking a file costs the folder listing, not a re-read of a list that keeps growing.
    private static Path cachedFile;
    private static long cachedLength;
    private static final Set<String> cachedNames = new HashSet<>();

    private static synchronized Set<String> ignoreList(Path folder) {
        Path file = folder.resolve(IGNORE_LIST);
        try {
            long length = Files.isRegularFile(file) ? Files.size(file) : 0;
            if (!file.equals(cachedFile) || length < cachedLength) {
                cachedFile = file;
                cachedLength = 0;
                cachedNames.clear();
            }
            if (length > cachedLength) {
                byte[] added = new byte[(int) (length - cachedLength)];
                try (RandomAccessFile in = new RandomAccessFile(file.toFile(), "r")) {
                    in.seek(cachedLength);
                    in.readFully(added);
                }
                // A line still being written (no "\n" yet) is read next time.
                int end = added.length;
                while (end > 0 && added[end - 1] != '\n') end--;
                for (String line : new String(added, 0, end, StandardCharsets.UTF_8).split("\n")) {
                    if (!line.isEmpty()) cachedNames.add(line.toLowerCase(Locale.ROOT));
                }
                cachedLength += end;
            }
        } catch (IOException e) {
            PlatformLog.error("Unable to read the upload ignore list: " + e.getMessage());
        }
        return java.util.Collections.unmodifiableSet(cachedNames);
    }
}
