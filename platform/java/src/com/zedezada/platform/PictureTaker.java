package com.zedezada.platform;

import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Comparator;
import java.util.Locale;
import java.util.Optional;
import java.util.concurrent.atomic.AtomicReference;
import java.util.stream.Stream;
import javax.imageio.IIOImage;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriteParam;
import javax.imageio.ImageWriter;
import javax.imageio.stream.ImageOutputStream;
import javax.swing.JFileChooser;
import javax.swing.SwingUtilities;
import javax.swing.filechooser.FileNameExtensionFilter;

/**
 * Camera and photo picker of the desktop: the picture comes from the automation driver, from a
 * file chooser when there is a display, or from the newest image of the configured photo folder.
 * It is handed over as "Profile_Image.jpg" in the writable folder, upright.
 */
final class PictureTaker {
    static final String PICTURE_NAME = "Profile_Image.jpg";

    private PictureTaker() {}

    /** A chosen file that is none of the formats. */
    private static final class NotAPhoto extends Exception {
        private static final long serialVersionUID = 1L;
        final String name;

        NotAPhoto(String name) {
            super(name);
            this.name = name;
        }
    }

    static String formats() {
        return NativePhotos.available() ? NativePhotos.FORMATS : "JPEG or PNG";
    }

    static void deliver(boolean camera) {
        Path target = PlatformConfig.writableDir().resolve(PICTURE_NAME);
        boolean saved = false;
        try {
            Path source = choosePicture(camera);
            if (source == null) {
                PlatformLog.warn((camera ? "Camera" : "Photo picker") + ": no picture chosen");
            } else {
                try {
                    saveUpright(Files.readAllBytes(source), target);
                } catch (IOException e) {
                    if (!"not a picture".equals(e.getMessage())) throw e;
                    throw new NotAPhoto(source.getFileName().toString());
                }
                saved = true;
            }
        } catch (NotAPhoto e) {
            PlatformDialog.error("Photo", "\"" + e.name + "\" is not a photo the app can use. Choose a photo in "
                                 + formats() + ".");
        } catch (IOException | RuntimeException e) {
            PlatformLog.error((camera ? "Camera" : "Photo picker") + ": unable to deliver the picture: " + e.getMessage());
        }
        if (!saved) {
            try {
                Files.deleteIfExists(target); // an older picture must not pass for this one
            } catch (IOException ignored) {
                // the core treats a failed answer as no picture anyway
            }
        }
        if (camera) DeviceBridge.didTakePicture(saved);
        else DeviceBridge.didSelectPicture(saved);
    }

    private static Path choosePicture(boolean camera) throws IOException {
        String driverPhoto = PlatformConfig.takeNextPhoto();
        if (driverPhoto != null) return Paths.get(driverPhoto);
        if (!PlatformConfig.headless()) return chooseWithDialog(camera);
        Path folder = PlatformConfig.photoDir();
        if (folder == null || !Files.isDirectory(folder)) return null;
        try (Stream<Path> files = Files.list(folder)) {
            Optional<Path> newest = files.filter(PictureTaker::isImageFile)
                .max(Comparator.comparing(PictureTaker::modified).thenComparing(Path::toString));
            return newest.orElse(null);
        }
    }

    private static long modified(Path file) {
        try {
            return Files.getLastModifiedTime(file).toMillis();
        } catch (IOException e) {
            return 0;
        }
    }

    private static boolean isImageFile(Path file) {
        String name = file.getFileName().toString().toLowerCase(Locale.ROOT);
        boolean plain = name.endsWith(".jpg") || name.endsWith(".jpeg") || name.endsWith(".png");
        boolean more = NativePhotos.available() && (name.endsWith(".heic") || name.endsWith(".heif") || name.endsWith(".webp"));
        return Files.isRegularFile(file) && (plain || more);
    }

    private static Path chooseWithDialog(boolean camera) {
        AtomicReference<Path> chosen = new AtomicReference<>();
        try {
            SwingUtilities.invokeAndWait(() -> {
                Path folder = PlatformConfig.photoDir();
                JFileChooser chooser = folder != null ? new JFileChooser(folder.toFile()) : new JFileChooser();
                chooser.setDialogTitle(camera ? "Take Photo" : "Select Photo");
                chooser.setFileFilter(NativePhotos.available()
                    ? new FileNameExtensionFilter("Photos (" + formats() + ")", "jpg", "jpeg", "png", "heic", "heif", "webp")
                    : new FileNameExtensionFilter("Pictures", "jpg", "jpeg", "png"));
                if (chooser.showOpenDialog(null) == JFileChooser.APPROVE_OPTION) {
                    chosen.set(chooser.getSelectedFile().toPath());
                }
            });
        } catch (Exception e) {
            PlatformLog.error("Picture chooser failed: " + e);
        }
        return chosen.get();
    }

    /** Writes the picture as an upright JPEG; an upright JPEG keeps its bytes. */
    static void saveUpright(byte[] bytes, Path target) throws IOException {
        byte[] output = NativePhotos.available() ? NativePhotos.toUprightJpeg(bytes) : uprightWithImageIO(bytes);
        if (output == null) throw new IOException("not a picture");
        Files.createDirectories(target.getParent());
        Path temp = Files.createTempFile(target.getParent(), ".picture", ".tmp");
        try {
            Files.write(temp, output);
            Files.move(temp, target, java.nio.file.StandardCopyOption.REPLACE_EXISTING,
                       java.nio.file.StandardCopyOption.ATOMIC_MOVE);
        } finally {
            Files.deleteIfExists(temp);
        }
    }

    /** Without the host's decoder: what ImageIO reads, null for anything else. */
    private static byte[] uprightWithImageIO(byte[] bytes) throws IOException {
        boolean jpeg = bytes.length > 2 && (bytes[0] & 0xff) == 0xff && (bytes[1] & 0xff) == 0xd8;
        int orientation = jpeg ? ExifOrientation.read(bytes) : 1;
        if (jpeg && orientation == 1) return bytes;
        BufferedImage image = ImageIO.read(new ByteArrayInputStream(bytes));
        if (image == null) return null;
        return encodeJpeg(ExifOrientation.upright(image, orientation));
    }

    private static byte[] encodeJpeg(BufferedImage image) throws IOException {
        ImageWriter writer = ImageIO.getImageWritersByFormatName("jpeg").next();
        ByteArrayOutputStream buffer = new ByteArrayOutputStream();
        try (ImageOutputStream stream = ImageIO.createImageOutputStream(buffer)) {
            writer.setOutput(stream);
            ImageWriteParam param = writer.getDefaultWriteParam();
            param.setCompressionMode(ImageWriteParam.MODE_EXPLICIT);
            param.setCompressionQuality(0.92f);
            writer.write(null, new IIOImage(image, null, null), param);
        } finally {
            writer.dispose();
        }
        return buffer.toByteArray();
    }
}
