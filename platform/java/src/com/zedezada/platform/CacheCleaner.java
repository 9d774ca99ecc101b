package com.zedezada.platform;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.stream.Stream;

/**
 * Deletes cached files of other events from the writable folder: names that begin with the prefix
 * and do not continue with the event ID and "_" (the cache names put the event ID right after it).
 */
final class CacheCleaner {
    private CacheCleaner() {}

    static int clean(String prefix, String eventID) {
        if (prefix == null || prefix.isEmpty() || prefix.contains("/") || prefix.contains("\\") || prefix.contains("..")) {
            PlatformLog.error("Cache cleaning refused for the prefix [" + prefix + "]");
            return 0;
        }
        String keep = eventID == null || eventID.isEmpty() ? null : prefix + eventID + "_";
        int removed = 0;
        try (Stream<Path> files = Files.list(PlatformConfig.writableDir())) {
            for (Path file : (Iterable<Path>) files::iterator) {
                String name = file.getFileName().toString();
                if (!name.startsWith(prefix) || (keep != null && name.startsWith(keep))) continue;
                if (!Files.isRegularFile(file)) continue;
                try {
                    Files.delete(file);
                    removed++;
                } catch (IOException e) {
                    PlatformLog.error("Unable to delete cached file " + name + ": " + e.getMessage());
                }
            }
        } catch (IOException e) {
            PlatformLog.error("Unable to list the writable folder: " + e.getMessage());
        }
        if (removed > 0) PlatformLog.info("Deleted " + removed + " cached files of other events (" + prefix + ")");
        return removed;
    }
}
