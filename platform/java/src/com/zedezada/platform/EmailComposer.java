package com.zedezada.platform;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.ZonedDateTime;
import java.time.format.DateTimeFormatter;
import java.util.Base64;
import java.util.UUID;
import java.util.regex.Pattern;

/**
 * The e-mail composer of the desktop: each message is written as an RFC 5322 file (MIME, a text
 * and an HTML part, an optional attachment) to the outbox folder, where a mail transfer agent or
 * a person can pick it up.
 */
final class EmailComposer {
    private static final Pattern ADDRESS = Pattern.compile("[^\\s@<>\",;:()\\[\\]\\\\]+@[^\\s@<>\",;:()\\[\\]\\\\]+\\.[^\\s@<>\",;:()\\[\\]\\\\]+");
    private static final String CRLF = "\r\n";

    private EmailComposer() {}

    /** Arguments as they cross the bridge, each in Base64. Reports through didSendEmail. */
    static void send(String to64, String subject64, String plain64, String html64, String attachment64) {
        String to;
        try {
            to = decode(to64).trim();
            String failure = write(to, decode(subject64), decode(plain64), decode(html64), decode(attachment64));
            if (failure == null) {
                DeviceBridge.didSendEmail(true, to);
            } else {
                PlatformLog.error("E-mail not sent: " + failure);
                DeviceBridge.didSendEmail(false, failure);
            }
        } catch (IllegalArgumentException e) {
            PlatformLog.error("E-mail not sent: the texts are not Base64");
            DeviceBridge.didSendEmail(false, "The e-mail could not be read");
        }
    }

    private static String decode(String base64) {
        if (base64 == null || base64.isEmpty()) return "";
        return new String(Base64.getDecoder().decode(base64), StandardCharsets.UTF_8);
    }

    /** Writes the message; null on success, else the failure text. */
    static String write(String to, String subject, String plain, String html, String attachment) {
        if (!ADDRESS.matcher(to).matches()) return "Invalid recipient address: " + to.replaceAll("[\\r\\n]", " ");
        Path attachmentFile = null;
        if (!attachment.isEmpty()) {
            attachmentFile = resolveAttachment(attachment);
            if (attachmentFile == null) return "Attachment not found: " + attachment;
        }
        String alternative = "alt-" + UUID.randomUUID();
        StringBuilder m = new StringBuilder();
        m.append("From: ").append(oneLine(PlatformConfig.emailSender())).append(CRLF);
        m.append("To: ").append(to).append(CRLF);
        m.append("Subject: ").append(encodeHeader(oneLine(subject))).append(CRLF);
        m.append("Date: ").append(DateTimeFormatter.RFC_1123_DATE_TIME.format(ZonedDateTime.now())).append(CRLF);
        m.append("Message-ID: <").append(UUID.randomUUID()).append("@zedezada.local>").append(CRLF);
        m.append("MIME-Version: 1.0").append(CRLF);
        try {
            if (attachmentFile != null) {
                String mixed = "mix-" + UUID.randomUUID();
                m.append("Content-Type: multipart/mixed; boundary=\"").append(mixed).append('"').append(CRLF).append(CRLF);
                m.append("--").append(mixed).append(CRLF);
                appendAlternative(m, alternative, plain, html);
                m.append("--").append(mixed).append(CRLF);
                String name = attachmentFile.getFileName().toString().replace("\"", "");
                m.append("Content-Type: ").append(contentType(name)).append("; name=\"").append(name).append('"').append(CRLF);
                m.append("Content-Disposition: attachment; filename=\"").append(name).append('"').append(CRLF);
                m.append("Content-Transfer-Encoding: base64").append(CRLF).append(CRLF);
                m.append(mimeBase64(Files.readAllBytes(attachmentFile))).append(CRLF);
                m.append("--").append(mixed).append("--").append(CRLF);
            } else {
                appendAlternative(m, alternative, plain, html);
            }
            Path outbox = PlatformConfig.outboxDir();
            Files.createDirectories(outbox);
            String fileName = System.currentTimeMillis() + "-" + UUID.randomUUID() + ".eml";
            Path temp = Files.createTempFile(outbox, ".message", ".tmp");
            try {
                Files.write(temp, m.toString().getBytes(StandardCharsets.UTF_8));
                Files.move(temp, outbox.resolve(fileName), StandardCopyOption.ATOMIC_MOVE);
            } finally {
                Files.deleteIfExists(temp);
            }
            PlatformLog.info("E-mail to " + to + " written to the outbox as " + fileName);
            return null;
        } catch (IOException e) {
            return "Unable to write the e-mail: " + e.getMessage();
        }
    }

    private static void appendAlternative(StringBuilder m, String boundary, String plain, String html) {
        m.append("Content-Type: multipart/alternative; boundary=\"").append(boundary).append('"').append(CRLF).append(CRLF);
        m.append("--").append(boundary).append(CRLF);
        appendTextPart(m, "text/plain", plain);
        m.append("--").append(boundary).append(CRLF);
        appendTextPart(m, "text/html", html);
        m.append("--").append(boundary).append("--").append(CRLF);
    }

    private static void appendTextPart(StringBuilder m, String type, String text) {
        m.append("Content-Type: ").append(type).append("; charset=UTF-8").append(CRLF);
        m.append("Content-Transfer-Encoding: base64").append(CRLF).append(CRLF);
        m.append(mimeBase64(text.getBytes(StandardCharsets.UTF_8))).append(CRLF);
    }

    private static String mimeBase64(byte[] data) {
        return Base64.getMimeEncoder(76, CRLF.getBytes(StandardCharsets.US_ASCII)).encodeToString(data);
    }

    private static String oneLine(String text) { return text.replaceAll("[\\r\\n]+", " "); }

    private static String encodeHeader(String text) {
        boolean ascii = text.chars().allMatch(c -> c >= 0x20 && c < 0x7f);
        if (ascii) return text;
        return "=?UTF-8?B?" + Base64.getEncoder().encodeToString(text.getBytes(StandardCharsets.UTF_8)) + "?=";
    }

    private static Path resolveAttachment(String attachment) {
        Path path = Path.of(attachment);
        if (!path.isAbsolute()) {
            if (attachment.contains("..")) return null;
            path = PlatformConfig.writableDir().resolve(attachment);
        }
        return Files.isRegularFile(path) ? path : null;
    }

    private static String contentType(String name) {
        String lower = name.toLowerCase(java.util.Locale.ROOT);
        if (lower.endsWith(".jpg") || lower.endsWith(".jpeg")) return "image/jpeg";
        if (lower.endsWith(".png")) return "image/png";
        if (lower.endsWith(".pdf")) return "application/pdf";
        return "application/octet-stream";
    }
}
