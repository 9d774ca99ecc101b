package com.zedezada.platform;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.CompletableFuture;

/**
 * The platform layer's entry points, called by the core over JNI (names and signatures are fixed
 * by the core's bridge), and the few controls the desktop host and its automation driver use.
 * Slow work runs on the platform's own threads and answers through {@link DeviceBridge}.
 */
public final class MainActivity {
    private static volatile String[] cachedBookPrices;

    // The prefetch in flight or finished, so a tap during it waits for it instead of asking again.
    private static final Object pricesLock = new Object();
    private static CompletableFuture<PrintPartner.Reply> pricesFetch;

    private MainActivity() {}

    public static void selectPictureJNI() {
        CallRecorder.record("selectPictureJNI");
        Workers.run("Photo picker", () -> PictureTaker.deliver(false));
    }

    public static void takePictureJNI(boolean fromEventOptions) {
        CallRecorder.record("takePictureJNI", fromEventOptions);
        Workers.run("Camera", () -> PictureTaker.deliver(true));
    }

    public static void showWebviewJNI(String url, String title) {
        CallRecorder.record("showWebviewJNI", url, title);
        Workers.run("Web view", () -> WebView.show(url, title));
    }

    public static void getContactsJNI() {
        CallRecorder.record("getContactsJNI");
        Workers.run("Contacts", MainActivity::deliverContacts);
    }

    private static void deliverContacts() {
        Path file = PlatformConfig.contactsFile();
        List<VCardReader.Entry> entries = List.of();
        if (!Files.isRegularFile(file)) {
            PlatformLog.warn("No address book at " + file);
        } else {
            try {
                entries = VCardReader.read(file);
            } catch (IOException e) {
                PlatformLog.error("Unable to read the address book " + file + ": " + e.getMessage());
            }
        }
        String[] names = new String[entries.size()];
        String[] emails = new String[entries.size()];
        String[] details = new String[entries.size()];
        for (int i = 0; i < names.length; i++) {
            names[i] = entries.get(i).name;
            emails[i] = entries.get(i).email;
            details[i] = entries.get(i).detail;
        }
        DeviceBridge.didGetContacts(names, emails, details);
    }

    /** Every text in Base64. */
    public static void sendEmailJNI(String to, String subject, String plainText, String html, String attachment) {
        CallRecorder.record("sendEmailJNI", to, subject, plainText, html, attachment);
        Workers.run("E-mail", () -> EmailComposer.send(to, subject, plainText, html, attachment));
    }

    public static boolean hasNetworkConnectionJNI() {
        CallRecorder.record("hasNetworkConnectionJNI");
        return PlatformConfig.networkAvailable();
    }

    public static void clearOldFilesWithPrefixJNI(String prefix, String eventID) {
        CallRecorder.record("clearOldFilesWithPrefixJNI", prefix, eventID);
        Workers.run("Cache cleaning", () -> CacheCleaner.clean(prefix, eventID));
    }

    public static String getNextPendingUploadJNI() {
        CallRecorder.record("getNextPendingUploadJNI");
        return PendingUploads.next();
    }

    public static void sharePhotoOnSocialMediaJNI(String name) {
        CallRecorder.record("sharePhotoOnSocialMediaJNI", name);
        Workers.run("Share", () -> ShareSheet.share(name));
    }

    public static void addLogToCrashlyticsJNI(String text) {
        CallRecorder.record("addLogToCrashlyticsJNI", text);
        CrashLog.append(text); // in order, at once: a crash right after must not lose the line
    }

    /**
     * Starts fetching the price list on a worker, once, for a screen that will soon want it (the
     * event hub, before its Photobook tile can be tapped). Not at launch: the first request starts
     * the HTTP client, whose threads and classes no start-up should pay for.
     */
    public static void prefetchBookPricesJNI() {
        CallRecorder.record("prefetchBookPricesJNI");
        if (cachedBookPrices != null) return;
        synchronized (pricesLock) {
            if (pricesFetch != null && !pricesFetch.isDone()) return;
            CompletableFuture<PrintPartner.Reply> fetch = new CompletableFuture<>();
            pricesFetch = fetch;
            Workers.run("Book prices", () -> {
                PrintPartner.Reply reply = null;
                try {
                    reply = PrintPartner.productsReply();
                    String[] prices = reply.ok() ? PrintPartner.bookPrices(reply) : null;
                    if (prices != null && cachedBookPrices == null) cachedBookPrices = prices;
                } finally {
                    fetch.complete(reply);
                }
            });
        }
    }

    public static String[] getBookPricesJNI() {
        CallRecorder.record("getBookPricesJNI");
        String[] prices = cachedBookPrices;
        if (prices == null) {
            CompletableFuture<PrintPartner.Reply> fetch;
            synchronized (pricesLock) {
                fetch = pricesFetch;
            }
            // A prefetch still on its way is this call's answer; one that failed earlier is not
            // (the service may be back), so that one is asked again.
            PrintPartner.Reply reply = fetch != null && !fetch.isDone() ? fetch.join() : null;
            prices = cachedBookPrices; // set by a prefetch that just finished
            if (prices == null) {
                prices = PrintPartner.bookPrices(reply != null ? reply : PrintPartner.productsReply());
                if (prices != null) cachedBookPrices = prices;
            }
        }
        return prices == null ? null : prices.clone();
    }

    public static void getShippingCostJNI(String state, String zip, String productID, int quantity) {
        CallRecorder.record("getShippingCostJNI", state, zip, productID, quantity);
        Workers.run("Shipping cost", () -> PrintPartner.shippingCost(state, zip, productID, quantity));
    }

    public static void displayGootenCheckoutJNI() {
        CallRecorder.record("displayGootenCheckoutJNI");
        Workers.run("Card form", CardForm::show);
    }

    public static void verifyAddressJNI(String street1, String street2, String city, String state, String zip) {
        CallRecorder.record("verifyAddressJNI", street1, street2, city, state, zip);
        Workers.run("Address check", () -> PrintPartner.verifyAddress(street1, street2, city, state, zip));
    }

    public static void submitGootenOrderJNI(String shipFirstName, String shipLastName, String shipStreet1,
                                            String shipStreet2, String shipCity, String shipState, String shipZip,
                                            String shipPhone, String shipEmail, String billFirstName,
                                            String billLastName, String billStreet1, String billStreet2,
                                            String billCity, String billState, String billZip, String billPhone,
                                            String billEmail, String nonce, String productID, String[] pageURLs,
                                            int quantity, int shippingID, double total, String clientOrderID) {
        String[] strings = {shipFirstName, shipLastName, shipStreet1, shipStreet2, shipCity, shipState, shipZip,
                            shipPhone, shipEmail, billFirstName, billLastName, billStreet1, billStreet2, billCity,
                            billState, billZip, billPhone, billEmail, nonce, productID};
        Object[] recorded = new Object[strings.length + 5];
        System.arraycopy(strings, 0, recorded, 0, strings.length);
        recorded[strings.length] = pageURLs;
        recorded[strings.length + 1] = quantity;
        recorded[strings.length + 2] = shippingID;
        recorded[strings.length + 3] = total;
        recorded[strings.length + 4] = clientOrderID;
        CallRecorder.record("submitGootenOrderJNI", recorded);
        String[] pages = pageURLs == null ? new String[0] : pageURLs.clone();
        Workers.run("Order submission", () -> DeviceBridge.didSubmitGootenOrder(
            PrintPartner.submitOrder(strings, pages, quantity, shippingID, total, clientOrderID)));
    }

    public static void ftpFileJNI(String path, String host, String type, String mode) {
        CallRecorder.record("ftpFileJNI", path, host, type, mode);
        Workers.run("FTP", () -> FtpUploader.upload(path, host, type, mode));
    }

    // ---- controls of the desktop host and its automation driver ----

    /** The next camera or picker answer delivers this picture. */
    public static void setNextPhoto(String path) { PlatformConfig.setNextPhoto(path); }

    public static void setNetworkAvailable(boolean available) { PlatformConfig.setNetworkAvailable(available); }

    /** The vCard file the address book is read from. */
    public static void setContactsFile(String path) { PlatformConfig.setContactsFile(path); }

    /** Name, number, expiry month, expiry year, CVC and zip for the checkout without a display. */
    public static void setCardDetails(String[] card) {
        PlatformConfig.setCardDetails(card != null && card.length == 6 ? card : null);
    }

    /** Waits until the platform's threads have nothing left to do (or the time runs out). */
    public static boolean awaitIdle(long timeoutMillis) { return Workers.awaitIdle(timeoutMillis); }

    /**
     * Loads what the first calls from the engine's main thread use (the idle wait, the crash log),
     * on the thread that started the VM, so that no frame pays for it. Writes nothing.
     */
    public static void warmUp() {
        Workers.awaitIdle(0);
        CrashLog.warmUp();
    }

    /** Test mode: the calls received so far, each "name" then its arguments, separated by U+001F. */
    public static String[] takeRecordedCalls() { return CallRecorder.take(); }
}
