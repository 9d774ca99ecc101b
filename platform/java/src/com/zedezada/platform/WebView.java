package com.zedezada.platform;

import java.awt.Desktop;
import java.net.URI;

/** The web view of the desktop is the system browser; without a display the page is only logged. */
final class WebView {
    private WebView() {}

    static void show(String url, String title) {
        URI uri;
        try {
            uri = new URI(url);
        } catch (Exception e) {
            PlatformLog.error("Web view: not an address: " + url);
            return;
        }
        String scheme = uri.getScheme() == null ? "" : uri.getScheme().toLowerCase(java.util.Locale.ROOT);
        if (!scheme.equals("http") && !scheme.equals("https")) {
            PlatformLog.error("Web view: only web pages are opened, not " + url);
            return;
        }
        if (PlatformConfig.headless() || !Desktop.isDesktopSupported()
            || !Desktop.getDesktop().isSupported(Desktop.Action.BROWSE)) {
            PlatformLog.info("Web view \"" + title + "\": " + url);
            return;
        }
        try {
            Desktop.getDesktop().browse(uri);
            PlatformLog.info("Web view \"" + title + "\" opened in the browser: " + url);
        } catch (Exception e) {
            PlatformLog.error("Web view: the browser did not open " + url + ": " + e.getMessage());
        }
    }
}
