package com.zedezada.platform;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.HashSet;
import java.util.Locale;
import java.util.Set;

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
        // One pass over the listing: no sorting, no stat of files that cannot win.
        String best = null;
        long bestSequence = Long.MAX_VALUE;
        try (DirectoryStream<Path> files = Files.newDirectoryStream(folder)) {
            for (Path file : files) {
                String name = file.getFileName().toString();
                if (!name.startsWith(PREFIX)) continue;
                if (!ignored.isEmpty() && ignored.contains(name.toLowerCase(Locale.ROOT))) continue;
                long sequence = sequence(name);
                boolean earlier = best == null || sequence < bestSequence
                                  || (sequence == bestSequence && name.compareTo(best) < 0);
                if (!earlier || !Files.isRegularFile(file)) continue;
                best = name;
                bestSequence = sequence;
            }
        } catch (IOException | DirectoryIteratorException e) {
            PlatformLog.error("Unable to list pending uploads: " + e.getMessage());
            return "";
        }
        return best == null ? "" : best;
    }

    // Third "_"-piece (runs of "_" are one separator); names without a readable one go last.
    static long sequence(String name) {
        int piece = 0;
        int start = -1;
        for (int i = 0; i <= name.length(); i++) {
            boolean separator = i == name.length() || name.charAt(i) == '_';
            if (!separator) {
                if (start < 0) start = i;
                continue;
            }
            if (start < 0) continue;
            if (piece == 2) {
                long value = 0;
                for (int k = start; k < i; k++) {
                    char c = name.charAt(k);
                    if (c < '0' || c > '9' || value > (Long.MAX_VALUE - 9) / 10) return Long.MAX_VALUE;
                    value = value * 10 + (c - '0');
                }
                return value;
            }
            piece++;
            start = -1;
        }
        return Long.MAX_VALUE;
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
