package com.zedezada.platform;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/** Sharing on the desktop: the picture is copied to the shared folder under a name of its own. */
final class ShareSheet {
    private ShareSheet() {}

    // One at a time: two shares within one millisecond must still pick distinct names.
    static synchronized void share(String name) {
        try {
            Path source = Path.of(name);
            if (!source.isAbsolute()) {
                if (name.contains("/") || name.contains("\\") || name.contains("..")) {
                    throw new IOException("not a bare file name");
                }
                source = PlatformConfig.writableDir().resolve(name);
            }
            if (!Files.isRegularFile(source)) throw new IOException("no such file");
            Path folder = PlatformConfig.sharedDir();
            Files.createDirectories(folder);
            String fileName = source.getFileName().toString();
            int dot = fileName.lastIndexOf('.');
            String stem = dot > 0 ? fileName.substring(0, dot) : fileName;
            String extension = dot > 0 ? fileName.substring(dot) : "";
            // Each share keeps its own copy: sharing twice must not replace the first picture.
            Path target = folder.resolve(stem + "_" + System.currentTimeMillis() + extension);
            for (int n = 1; Files.exists(target); n++) {
                target = folder.resolve(stem + "_" + System.currentTimeMillis() + "_" + n + extension);
            }
            Files.copy(source, target, StandardCopyOption.COPY_ATTRIBUTES);
            PlatformLog.info("Shared " + fileName + " as " + target);
        } catch (IOException e) {
            PlatformLog.error("Unable to share " + name + ": " + e.getMessage());
        }
    }
}
