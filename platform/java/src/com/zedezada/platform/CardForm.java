package com.zedezada.platform;

import java.awt.GridLayout;
import java.util.concurrent.atomic.AtomicReference;
import javax.swing.JLabel;
import javax.swing.JOptionPane;
import javax.swing.JPanel;
import javax.swing.JPasswordField;
import javax.swing.JTextField;
import javax.swing.SwingUtilities;

/**
 * The card-payment form: the card is exchanged with the print partner for a one-time token, which
 * goes back to the core. Without a display the card set by the host or the driver is used. The
 * card and the token are never logged.
 */
final class CardForm {
    private CardForm() {}

    static void show() {
        String[] card = PlatformConfig.headless() ? PlatformConfig.cardDetails() : askForCard();
        if (card == null) {
            if (PlatformConfig.headless()) PlatformLog.error("Payment: no card is set for the checkout without a display");
            else PlatformLog.info("Payment: the card form was closed");
            return;
        }
        String nonce = PrintPartner.tokenizeCard(card);
        if (nonce != null) DeviceBridge.didGetCCNonce(nonce);
    }

    private static String[] askForCard() {
        AtomicReference<String[]> result = new AtomicReference<>();
        try {
            SwingUtilities.invokeAndWait(() -> {
                JTextField name = new JTextField(20);
                JTextField number = new JTextField(20);
                JTextField month = new JTextField(2);
                JTextField year = new JTextField(4);
                JPasswordField cvc = new JPasswordField(4);
                JTextField zip = new JTextField(10);
                JPanel panel = new JPanel(new GridLayout(0, 2, 6, 6));
                String[] labels = {"Name on card", "Card number", "Expiry month", "Expiry year", "CVC", "Zip code"};
                JTextField[] fields = {name, number, month, year, cvc, zip};
                for (int i = 0; i < labels.length; i++) {
                    panel.add(new JLabel(labels[i]));
                    panel.add(fields[i]);
                }
                int answer = JOptionPane.showConfirmDialog(null, panel, "Payment Information",
                                                           JOptionPane.OK_CANCEL_OPTION, JOptionPane.PLAIN_MESSAGE);
                if (answer == JOptionPane.OK_OPTION) {
                    result.set(new String[] {name.getText().trim(), number.getText().trim(), month.getText().trim(),
                                             year.getText().trim(), new String(cvc.getPassword()), zip.getText().trim()});
                }
            });
        } catch (Exception e) {
            PlatformLog.error("Payment: the card form failed: " + e);
        }
        return result.get();
    }
}
