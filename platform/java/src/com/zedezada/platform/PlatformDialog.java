package com.zedezada.platform;

import javax.swing.JOptionPane;
import javax.swing.SwingUtilities;

/** Failures the platform itself tells the user about: a dialog where there is a display, a log line always. */
final class PlatformDialog {
    private PlatformDialog() {}

    static void error(String title, String text) {
        PlatformLog.error(title + ": " + text);
        if (PlatformConfig.headless()) return;
        SwingUtilities.invokeLater(() -> JOptionPane.showMessageDialog(null, text, title, JOptionPane.ERROR_MESSAGE));
    }
}
