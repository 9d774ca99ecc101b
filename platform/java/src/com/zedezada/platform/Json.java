package com.zedezada.platform;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/** A small JSON reader for the print partner's replies: objects, arrays, strings, numbers, literals. */
final class Json {
    private final String text;
    private int pos;

    private Json(String text) { this.text = text; }

    /** Map, List, String, Double, Boolean or null; throws IllegalArgumentException on bad input. */
    static Object parse(String text) {
        Json reader = new Json(text);
        Object value = reader.value();
        reader.space();
        if (reader.pos != text.length()) throw reader.error("trailing text");
        return value;
    }

    static Map<?, ?> object(Object value) { return value instanceof Map ? (Map<?, ?>) value : Map.of(); }
    static List<?> array(Object value) { return value instanceof List ? (List<?>) value : List.of(); }
    static String string(Object value) { return value instanceof String ? (String) value : ""; }
    static double number(Object value, double fallback) { return value instanceof Double ? (Double) value : fallback; }

    private IllegalArgumentException error(String what) {
        return new IllegalArgumentException("JSON " + what + " at " + pos);
    }

    private void space() {
        while (pos < text.length() && Character.isWhitespace(text.charAt(pos))) pos++;
    }

    private Object value() {
        space();
        if (pos >= text.length()) throw error("ends early");
        char c = text.charAt(pos);
        if (c == '{') return objectValue();
        if (c == '[') return arrayValue();
        if (c == '"') return stringValue();
        if (text.startsWith("true", pos)) { pos += 4; return Boolean.TRUE; }
        if (text.startsWith("false", pos)) { pos += 5; return Boolean.FALSE; }
        if (text.startsWith("null", pos)) { pos += 4; return null; }
        return numberValue();
    }

    private Map<String, Object> objectValue() {
        Map<String, Object> map = new LinkedHashMap<>();
        pos++;
        space();
        if (pos < text.length() && text.charAt(pos) == '}') { pos++; return map; }
        while (true) {
            space();
            if (pos >= text.length() || text.charAt(pos) != '"') throw error("expects a member name");
            String key = stringValue();
            space();
            if (pos >= text.length() || text.charAt(pos) != ':') throw error("expects ':'");
            pos++;
            map.put(key, value());
            space();
            if (pos >= text.length()) throw error("ends in an object");
            char c = text.charAt(pos++);
            if (c == '}') return map;
            if (c != ',') throw error("expects ',' or '}'");
        }
    }

    private List<Object> arrayValue() {
        List<Object> list = new ArrayList<>();
        pos++;
        space();
        if (pos < text.length() && text.charAt(pos) == ']') { pos++; return list; }
        while (true) {
            list.add(value());
            space();
            if (pos >= text.length()) throw error("ends in an array");
            char c = text.charAt(pos++);
            if (c == ']') return list;
            if (c != ',') throw error("expects ',' or ']'");
        }
    }

    private String stringValue() {
        StringBuilder out = new StringBuilder();
        pos++;
        while (pos < text.length()) {
            char c = text.charAt(pos++);
            if (c == '"') return out.toString();
            if (c != '\\') { out.append(c); continue; }
            if (pos >= text.length()) break;
            char e = text.charAt(pos++);
            switch (e) {
                case 'n': out.append('\n'); break;
                case 't': out.append('\t'); break;
                case 'r': out.append('\r'); break;
                case 'b': out.append('\b'); break;
                case 'f': out.append('\f'); break;
                case 'u':
                    if (pos + 4 > text.length()) throw error("bad escape");
                    out.append((char) Integer.parseInt(text.substring(pos, pos + 4), 16));
                    pos += 4;
                    break;
                default: out.append(e);
            }
        }
        throw error("unterminated string");
    }

    private Double numberValue() {
        int start = pos;
        while (pos < text.length() && "+-0123456789.eE".indexOf(text.charAt(pos)) >= 0) pos++;
        if (start == pos) throw error("unexpected character");
        try {
            return Double.parseDouble(text.substring(start, pos));
        } catch (NumberFormatException e) {
            throw error("bad number");
        }
    }
}
