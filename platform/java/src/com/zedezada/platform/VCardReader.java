package com.zedezada.platform;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.regex.Pattern;

/**
 * The address book of the desktop: a vCard file (versions 2.1 to 4.0). Every e-mail address of a
 * card is one contact: its name, the address and a detail (the address's type, else the
 * organisation). Cards without an address are listed with an empty one. Every field is one line
 * without edge spaces. Text is UTF-8 unless a value names its own CHARSET; quoted-printable
 * values (vCard 2.1) are decoded.
 */
final class VCardReader {
    static final class Entry {
        final String name, email, detail;
        Entry(String name, String email, String detail) {
            this.name = oneLine(name);
            this.email = oneLine(email);
            this.detail = oneLine(detail);
        }
    }

    private static final Pattern LINE_BREAKS = Pattern.compile("[\r\n]+");

    private VCardReader() {}

    static List<Entry> read(Path file) throws IOException {
        return parse(Files.readAllBytes(file));
    }

    static List<Entry> parse(byte[] bytes) {
        int start = bytes.length >= 3 && (bytes[0] & 0xFF) == 0xEF && (bytes[1] & 0xFF) == 0xBB
                && (bytes[2] & 0xFF) == 0xBF ? 3 : 0; // a byte order mark
        // One char per byte, so that each value is decoded in its own charset later.
        List<String> lines = unfold(new String(bytes, start, bytes.length - start, StandardCharsets.ISO_8859_1));
        List<Entry> entries = new ArrayList<>();
        String fullName = "", structuredName = "", organisation = "";
        List<String[]> emails = new ArrayList<>(); // address, type
        boolean inCard = false;
        for (String line : lines) {
            int colon = valueStart(line);
            if (colon < 0) continue;
            String[] params = parameters(utf8(line.substring(0, colon)));
            String property = params[0];
            int group = property.indexOf('.'); // "item1.EMAIL"
            if (group >= 0) property = property.substring(group + 1);
            property = property.toUpperCase(Locale.ROOT);
            if (!property.equals("BEGIN") && !(inCard && isRead(property))) continue;
            String value = decode(line.substring(colon + 1), params);
            if (property.equals("BEGIN")) {
                if (!value.trim().equalsIgnoreCase("VCARD")) continue;
                inCard = true;
                fullName = structuredName = organisation = "";
                emails.clear();
            } else if (property.equals("END")) {
                if (!value.trim().equalsIgnoreCase("VCARD")) continue;
                String name = !fullName.isEmpty() ? fullName : structuredName;
                if (emails.isEmpty()) entries.add(new Entry(name, "", organisation));
                for (String[] email : emails) {
                    entries.add(new Entry(name, email[0], !email[1].isEmpty() ? email[1] : organisation));
                }
                inCard = false;
            } else if (property.equals("FN")) {
                fullName = oneLine(unescape(value));
            } else if (property.equals("N")) {
                List<String> parts = components(value); // family;given;additional;prefix;suffix
                String given = parts.size() > 1 ? unescape(parts.get(1)).trim() : "";
                String family = unescape(parts.get(0)).trim();
                structuredName = oneLine(given + " " + family);
            } else if (property.equals("ORG")) {
                organisation = oneLine(unescape(components(value).get(0)));
            } else {
                emails.add(new String[] {unescape(value).trim(), typeOf(params)});
            }
        }
        return entries;
    }

    /** The properties a contact is made of (the rest, photos among them, is passed over). */
    private static boolean isRead(String property) {
        return property.equals("END") || property.equals("FN") || property.equals("N") || property.equals("ORG")
                || property.equals("EMAIL");
    }

    private static String typeOf(String[] params) {
        for (int i = 1; i < params.length; i++) {
            String param = params[i];
            String upper = param.toUpperCase(Locale.ROOT);
            String types = upper.startsWith("TYPE=") ? param.substring(5) : (param.contains("=") ? "" : param);
            for (String type : types.replace("\"", "").split(",")) {
                String t = type.trim().toLowerCase(Locale.ROOT);
                if (!t.isEmpty() && !t.equals("internet") && !t.equals("pref") && !isEncoding(t)) return t;
            }
        }
        return "";
    }

    // vCard 2.1 may name an encoding alone, as a bare parameter.
    private static boolean isEncoding(String value) {
        return value.equals("quoted-printable") || value.equals("base64") || value.equals("8bit") || value.equals("7bit");
    }

    private static boolean isQuotedPrintable(String[] params) {
        for (int i = 1; i < params.length; i++) {
            String param = params[i].trim();
            if (param.equalsIgnoreCase("QUOTED-PRINTABLE") || param.equalsIgnoreCase("ENCODING=QUOTED-PRINTABLE")) {
                return true;
            }
        }
        return false;
    }

    private static Charset charsetOf(String[] params) {
        for (int i = 1; i < params.length; i++) {
            String param = params[i].trim();
            if (param.regionMatches(true, 0, "CHARSET=", 0, 8)) {
                try {
                    return Charset.forName(param.substring(8).replace("\"", "").trim());
                } catch (IllegalArgumentException unknown) {
                    return StandardCharsets.UTF_8;
                }
            }
        }
        return StandardCharsets.UTF_8;
    }

    /** The value's text: its bytes (one char each), quoted-printable decoded, in its charset. */
    private static String decode(String raw, String[] params) {
        byte[] bytes = raw.getBytes(StandardCharsets.ISO_8859_1);
        if (isQuotedPrintable(params)) bytes = quotedPrintable(bytes);
        return new String(bytes, charsetOf(params));
    }

    private static byte[] quotedPrintable(byte[] bytes) {
        ByteArrayOutputStream out = new ByteArrayOutputStream(bytes.length);
        for (int i = 0; i < bytes.length; i++) {
            int high = i + 2 < bytes.length ? Character.digit(bytes[i + 1], 16) : -1;
            int low = i + 2 < bytes.length ? Character.digit(bytes[i + 2], 16) : -1;
            if (bytes[i] == '=' && high >= 0 && low >= 0) {
                out.write(high * 16 + low);
                i += 2;
            } else if (!(bytes[i] == '=' && i == bytes.length - 1)) { // a last soft line break
                out.write(bytes[i]);
            }
        }
        return out.toByteArray();
    }

    private static String utf8(String raw) {
        return new String(raw.getBytes(StandardCharsets.ISO_8859_1), StandardCharsets.UTF_8);
    }

    /**
     * Lines joined where the writer broke them: a line starting with a space or tab continues
     * the one before (without that space), and a quoted-printable value ending in "=" goes on in
     * the next line as it stands.
     */
    private static List<String> unfold(String text) {
        List<String> lines = new ArrayList<>();
        LogicalLine current = null;
        for (String raw : text.split("\r\n|\n|\r")) {
            if (raw.isEmpty()) continue;
            if (current != null && current.continuesQuotedPrintable()) {
                current.dropLast();
                current.append(raw, 0);
            } else if (current != null && (raw.charAt(0) == ' ' || raw.charAt(0) == '\t')) {
                current.append(raw, 1);
            } else {
                if (current != null) lines.add(current.toString());
                current = new LogicalLine();
                current.append(raw, 0);
            }
        }
        if (current != null) lines.add(current.toString());
        return lines;
    }

    /** A line being unfolded; finds the start of its value once, as the line grows. */
    private static final class LogicalLine {
        private final StringBuilder text = new StringBuilder();
        private int scanned = 0;
        private boolean quoted = false, headFound = false, headBeforeFirstColon = false;
        private boolean quotedPrintable = false, quotedPrintableBeforeFirstColon = false;

        void append(String raw, int from) {
            text.append(raw, from, raw.length());
            for (; !headFound && scanned < text.length(); scanned++) {
                char c = text.charAt(scanned);
                if (c == '"') quoted = !quoted;
                if (c != ':') continue;
                if (!headBeforeFirstColon) { // the head, as long as no colon outside quotes is seen
                    headBeforeFirstColon = true;
                    quotedPrintableBeforeFirstColon = isQuotedPrintable(parameters(text.substring(0, scanned)));
                }
                if (!quoted) {
                    headFound = true;
                    quotedPrintable = isQuotedPrintable(parameters(text.substring(0, scanned)));
                }
            }
        }

        void dropLast() { text.setLength(text.length() - 1); }

        boolean continuesQuotedPrintable() {
            boolean qp = headFound ? quotedPrintable : quotedPrintableBeforeFirstColon;
            return qp && text.charAt(text.length() - 1) == '=';
        }

        @Override
        public String toString() { return text.toString(); }
    }

    /** Where the value starts: the first ":" outside a quoted parameter value, else the first ":". */
    private static int valueStart(String line) {
        boolean quoted = false;
        for (int i = 0; i < line.length(); i++) {
            char c = line.charAt(i);
            if (c == '"') quoted = !quoted;
            else if (c == ':' && !quoted) return i;
        }
        return line.indexOf(':');
    }

    /** The property's name and parameters, split at each ";" outside quotes; never empty. */
    private static String[] parameters(String head) {
        List<String> parts = new ArrayList<>();
        boolean quoted = false;
        int start = 0;
        for (int i = 0; i < head.length(); i++) {
            char c = head.charAt(i);
            if (c == '"') quoted = !quoted;
            else if (c == ';' && !quoted) {
                parts.add(head.substring(start, i));
                start = i + 1;
            }
        }
        parts.add(head.substring(start));
        return parts.toArray(new String[0]);
    }

    /** The value's components, split at each ";" that is not escaped. */
    private static List<String> components(String value) {
        List<String> parts = new ArrayList<>();
        int start = 0;
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (c == '\\') {
                i++;
            } else if (c == ';') {
                parts.add(value.substring(start, i));
                start = i + 1;
            }
        }
        parts.add(value.substring(start));
        return parts;
    }

    private static String unescape(String value) {
        StringBuilder out = new StringBuilder(value.length());
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (c == '\\' && i + 1 < value.length()) {
                char next = value.charAt(++i);
                out.append(next == 'n' || next == 'N' ? '\n' : next);
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    /** Line breaks (escaped or encoded in the value) become one space; edge spaces go. */
    private static String oneLine(String text) {
        return LINE_BREAKS.matcher(text).replaceAll(" ").trim();
    }
}
