package com.zedezada.platform;

import java.awt.image.BufferedImage;

/**
 * The EXIF orientation of a JPEG (tag 0x0112 of IFD0 in the APP1 segment) and the pixel transform
 * that makes such a photo upright. Phones store sideways shots with this tag instead of turning
 * the pixels.
 */
final class ExifOrientation {
    private ExifOrientation() {}

    /** 1..8 from the file's EXIF data; 1 when there is none or it cannot be read. */
    static int read(byte[] jpeg) {
        if (jpeg.length < 4 || (jpeg[0] & 0xff) != 0xff || (jpeg[1] & 0xff) != 0xd8) return 1;
        int pos = 2;
        while (pos + 4 <= jpeg.length) {
            if ((jpeg[pos] & 0xff) != 0xff) return 1;
            int marker = jpeg[pos + 1] & 0xff;
            if (marker == 0xff) { // fill byte
                pos++;
                continue;
            }
            if (marker == 0xda || marker == 0xd9) return 1; // image data starts: no more metadata
            int length = ((jpeg[pos + 2] & 0xff) << 8) | (jpeg[pos + 3] & 0xff);
            if (length < 2 || pos + 2 + length > jpeg.length) return 1;
            if (marker == 0xe1) {
                int found = fromApp1(jpeg, pos + 4, length - 2);
                if (found != 0) return found;
            }
            pos += 2 + length;
        }
        return 1;
    }

    // 0 when the segment is not EXIF or holds no orientation.
    private static int fromApp1(byte[] data, int start, int length) {
        if (length < 14) return 0;
        if (data[start] != 'E' || data[start + 1] != 'x' || data[start + 2] != 'i' || data[start + 3] != 'f'
            || data[start + 4] != 0 || data[start + 5] != 0) return 0;
        int tiff = start + 6;
        int end = start + length;
        boolean little;
        if (data[tiff] == 'I' && data[tiff + 1] == 'I') little = true;
        else if (data[tiff] == 'M' && data[tiff + 1] == 'M') little = false;
        else return 0;
        if (u16(data, tiff + 2, little) != 42) return 0;
        long ifd = u32(data, tiff + 4, little);
        if (ifd < 8 || tiff + ifd + 2 > end) return 0;
        int entries = u16(data, tiff + (int) ifd, little);
        int entry = tiff + (int) ifd + 2;
        for (int i = 0; i < entries && entry + 12 <= end; i++, entry += 12) {
            if (u16(data, entry, little) != 0x0112) continue;
            int type = u16(data, entry + 2, little);
            int value = type == 3 ? u16(data, entry + 8, little) : (int) u32(data, entry + 8, little);
            return value >= 1 && value <= 8 ? value : 0;
        }
        return 0;
    }

    private static int u16(byte[] d, int p, boolean little) {
        return little ? (d[p] & 0xff) | ((d[p + 1] & 0xff) << 8) : ((d[p] & 0xff) << 8) | (d[p + 1] & 0xff);
    }

    private static long u32(byte[] d, int p, boolean little) {
        long a = d[p] & 0xff, b = d[p + 1] & 0xff, c = d[p + 2] & 0xff, e = d[p + 3] & 0xff;
        return little ? a | (b << 8) | (c << 16) | (e << 24) : (a << 24) | (b << 16) | (c << 8) | e;
    }

    /** The upright picture for a photo stored with the given orientation (RGB). */
    static BufferedImage upright(BufferedImage source, int orientation) {
        int w = source.getWidth();
        int h = source.getHeight();
        boolean swap = orientation >= 5 && orientation <= 8;
        BufferedImage out = new BufferedImage(swap ? h : w, swap ? w : h, BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                int dx, dy;
                switch (orientation) {
                    case 2: dx = w - 1 - x; dy = y; break;
                    case 3: dx = w - 1 - x; dy = h - 1 - y; break;
                    case 4: dx = x; dy = h - 1 - y; break;
                    case 5: dx = y; dy = x; break;
                    case 6: dx = h - 1 - y; dy = x; break;
                    case 7: dx = h - 1 - y; dy = w - 1 - x; break;
                    case 8: dx = y; dy = w - 1 - x; break;
                    default: dx = x; dy = y; break;
                }
                out.setRGB(dx, dy, source.getRGB(x, y));
            }
        }
        return out;
    }
}
