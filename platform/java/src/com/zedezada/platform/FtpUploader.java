package com.zedezada.platform;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.io.Writer;
import java.io.OutputStreamWriter;
import java.net.InetSocketAddress;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Sends a file to the photo printer by FTP: binary type, passive mode, stored under its own name.
 * The printer address is "host" or "host:port" (port 21 by default).
 */
final class FtpUploader {
    private static final int CONNECT_TIMEOUT_MS = 10000;
    private static final int READ_TIMEOUT_MS = 30000;
    private static final Pattern PASSIVE = Pattern.compile("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)");

    private FtpUploader() {}

    /** type and mode name the print job ("photo", "none"); they do not change the transfer. */
    static void upload(String path, String host, String type, String mode) {
        boolean ok = false;
        try {
            Path file = resolve(path);
            if (!PlatformConfig.networkAvailable()) throw new IOException("no network connection");
            if (host == null || host.trim().isEmpty()) throw new IOException("no printer address");
            if (!Files.isRegularFile(file)) throw new IOException("no such file");
            byte[] data = Files.readAllBytes(file);
            PlatformLog.info("FTP " + file.getFileName() + " (" + data.length + " bytes, " + type + "/" + mode
                             + ") to " + host);
            store(host.trim(), file.getFileName().toString(), data);
            ok = true;
        } catch (IOException | RuntimeException e) {
            PlatformLog.error("FTP of " + path + " to " + host + " failed: " + e.getMessage());
        }
        DeviceBridge.didFTPFile(ok, path);
    }

    private static Path resolve(String path) throws IOException {
        if (path == null || path.isEmpty()) throw new IOException("no file named");
        Path given = Path.of(path);
        if (given.isAbsolute()) return given;
        if (path.contains("/") || path.contains("\\") || path.contains("..")) throw new IOException("not a bare file name");
        return PlatformConfig.writableDir().resolve(path);
    }

    private static void store(String address, String remoteName, byte[] data) throws IOException {
        String host = address;
        int port = 21;
        int colon = address.lastIndexOf(':');
        if (address.startsWith("[")) { // [v6] or [v6]:port
            int close = address.indexOf(']');
            if (close < 0) throw new IOException("bad printer address");
            host = address.substring(1, close);
            if (close + 1 < address.length() && address.charAt(close + 1) == ':') port = Integer.parseInt(address.substring(close + 2));
        } else if (colon > 0 && address.indexOf(':') == colon) {
            host = address.substring(0, colon);
            port = Integer.parseInt(address.substring(colon + 1));
        }
        try (Socket control = new Socket()) {
            control.connect(new InetSocketAddress(host, port), CONNECT_TIMEOUT_MS);
            control.setSoTimeout(READ_TIMEOUT_MS);
            BufferedReader in = new BufferedReader(new InputStreamReader(control.getInputStream(), StandardCharsets.UTF_8));
            Writer out = new OutputStreamWriter(control.getOutputStream(), StandardCharsets.UTF_8);
            expect(reply(in), 220);
            int user = command(in, out, "USER " + PlatformConfig.ftpUser());
            if (user == 331) expect(command(in, out, "PASS " + PlatformConfig.ftpPassword()), 230);
            else expect(user, 230);
            expect(command(in, out, "TYPE I"), 200);
            send(out, "PASV");
            String passive = replyText(in);
            if (!passive.startsWith("227")) throw new IOException("passive mode refused: " + passive);
            Matcher m = PASSIVE.matcher(passive);
            if (!m.find()) throw new IOException("unreadable passive reply: " + passive);
            int dataPort = Integer.parseInt(m.group(5)) * 256 + Integer.parseInt(m.group(6));
            try (Socket dataSocket = new Socket()) {
                // The control connection's host, not the address in the reply (which may be a private one).
                dataSocket.connect(new InetSocketAddress(control.getInetAddress(), dataPort), CONNECT_TIMEOUT_MS);
                dataSocket.setSoTimeout(READ_TIMEOUT_MS);
                int start = command(in, out, "STOR " + remoteName);
                if (start != 150 && start != 125) throw new IOException("upload refused (" + start + ")");
                OutputStream stream = dataSocket.getOutputStream();
                stream.write(data);
                stream.flush();
            }
            int done = reply(in);
            if (done != 226 && done != 250) throw new IOException("upload not completed (" + done + ")");
            try {
                command(in, out, "QUIT");
            } catch (IOException ignored) {
                // the file is stored; a rude goodbye does not matter
            }
        }
    }

    private static void send(Writer out, String line) throws IOException {
        if (line.indexOf('\r') >= 0 || line.indexOf('\n') >= 0) throw new IOException("line break in FTP command");
        out.write(line + "\r\n");
        out.flush();
    }

    private static int command(BufferedReader in, Writer out, String line) throws IOException {
        send(out, line);
        return reply(in);
    }

    private static void expect(int code, int wanted) throws IOException {
        if (code != wanted) throw new IOException("unexpected FTP reply " + code + " (wanted " + wanted + ")");
    }

    private static int reply(BufferedReader in) throws IOException {
        String text = replyText(in);
        try {
            return Integer.parseInt(text.substring(0, 3));
        } catch (RuntimeException e) {
            throw new IOException("unreadable FTP reply: " + text);
        }
    }

    // A reply may span lines: "123-..." up to "123 ...".
    private static String replyText(BufferedReader in) throws IOException {
        String first = in.readLine();
        if (first == null) throw new IOException("connection closed");
        if (first.length() >= 4 && first.charAt(3) == '-') {
            String code = first.substring(0, 3);
            String line;
            do {
                line = in.readLine();
                if (line == null) throw new IOException("connection closed");
            } while (!(line.startsWith(code) && line.length() >= 4 && line.charAt(3) == ' '));
        }
        return first;
    }
}
