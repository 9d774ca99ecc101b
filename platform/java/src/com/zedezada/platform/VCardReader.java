package com.zedezada.platform;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * The address book of the desktop: a vCard file (versions 2.1 to 4.0). Every e-mail address of a
 * card is one contact: its name, the address and a detail (the address's type, else the
 * organisation). Cards without an address are listed with an empty one.
 */
final class VCardReader {
    static final class Entry {
        final String name, email, detail;
        Entry(String name, String email, String detail) {
            this.name = name;
            this.email = email;
            this.detail = detail;
        }
    }

    private VCardReader() {}

    static List<Entry> read(Path file) throws IOException {
        return parse(new String(Files.readAllBytes(file), StandardCharsets.UTF_8));
    }

    static List<Entry> parse(String text) {
        List<String> lines = unfold(text);
        List<Entry> entries = new ArrayList<>();
        String fullName = "", structuredName = "", organisation = "";
        List<String[]> emails = new ArrayList<>(); // address, type
        boolean inCard = false;
        for (String line : lines) {
            int colon = line.indexOf(':');
            if (colon < 0) continue;
            String head = line.substring(0, colon);
            String value = line.substring(colon + 1);
            String[] params = head.split(";");
            String property = params[0];
            int group = property.indexOf('.'); // "item1.EMAIL"
            if (group >= 0) property = property.substring(group + 1);
            property = property.toUpperCase(Locale.ROOT);
            if (property.equals("BEGIN") && value.trim().equalsIgnoreCase("VCARD")) {
                inCard = true;
                fullName = structuredName = organisation = "";
                emails.clear();
            } else if (!inCard) {
                continue;
            } else if (property.equals("END") && value.trim().equalsIgnoreCase("VCARD")) {
                String name = !fullName.isEmpty() ? fullName : structuredName;
                if (emails.isEmpty()) entries.add(new Entry(name, "", organisation));
                for (String[] email : emails) {
                    entries.add(new Entry(name, email[0], !email[1].isEmpty() ? email[1] : organisation));
                }
                inCard = false;
            } else if (property.equals("FN")) {
                fullName = unescape(value).trim();
            } else if (property.equals("N")) {
                String[] parts = value.split(";", -1); // family;given;additional;prefix;suffix
                String given = parts.length > 1 ? unescape(parts[1]).trim() : "";
                String family = unescape(parts[0]).trim();
                structuredName = (given + " " + family).trim();
            } else if (property.equals("ORG")) {
                organisation = unescape(value.split(";", -1)[0]).trim();
            } else if (property.equals("EMAIL")) {
                emails.add(new String[] {unescape(value).trim(), typeOf(params)});
            }
        }
        return entries;
    }

    private static String typeOf(String[] params) {
        for (int i = 1; i < params.length; i++) {
            String param = params[i];
            String upper = param.toUpperCase(Locale.ROOT);
            String types = upper.startsWith("TYPE=") ? param.substring(5) : (param.contains("=") ? "" : param);
            for (String type : types.replace("\"", "").split(",")) {
                String t = type.trim().toLowerCase(Locale.ROOT);
                if (!t.isEmpty() && !t.equals("internet") && !t.equals("pref")) return t;
            }
        }
        return "";
    }

    private static List<String> unfold(String text) {
        List<String> lines = new ArrayList<>();
        for (String raw : text.split("\r\n|\n|\r")) {
            if ((raw.startsWith(" ") || raw.startsWith("\t")) && !lines.isEmpty()) {
                int last = lines.size() - 1;
                lines.set(last, lines.get(last) + raw.substring(1));
            } else if (!raw.isEmpty()) {
                lines.add(raw);
            }
        }
        return lines;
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
}
