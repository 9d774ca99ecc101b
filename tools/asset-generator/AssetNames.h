/*
 * Lists the file names of the app's pictures, fonts, shaders and templates, and builds the names
 * that follow a pattern. Texture names are a fixed table, while theme and demonstration names are
 * put together from a word or a number. allPictures() joins the three picture sources in that
 * order and drops the repeats found in the texture table. Everything is static and the tables are
 * constexpr, so there is no state and no order of calls to respect.
 */
#pragma once

#include <array>
#include <string>
#include <vector>

// Every picture the app looks up by name. The catalogue order is the app's TextureID order
// (entries 21/25 and 22/26 name the same file).
struct AssetNames {
    // Must match the number of names below. Too many names do not compile, but too few leave null
    // pointers at the end, and allPictures() would then build a string from null.
    static constexpr int kTextureCount = 132;
    // The position, counted from zero, is the picture's number: "noTexture.png" is 0 and
    // "pbEdit_venue_Zedezada.jpg" is 131. Inserting or removing a name in the middle shifts the
    // number of each one after it.
    static constexpr std::array<const char*, kTextureCount> textures = {
        "noTexture.png", "dm_settingsButton.png", "dm_homeButton.png", "dm_backButton.png", "dm_paperBG.png",
        "dm_colorBG.png", "dm_bg.jpg", "dm_titleLarge.png", "dm_dialogBox.png", "dm_button1.png",
        "dm_menuCreateEventButton.png", "dm_menuFindEventButton.png", "dm_menuInboxButton.png",
        "dm_menuOrderTVButton.png", "dm_menuMyEventsButton.png", "dm_menuSendInviteButton.png",
        "dm_menuSentButton.png", "dm_menuSendCardButton.png", "dm_titleSmall.png", "dm_titleSmall2.png",
        "dm_memoIcon.png", "dm_createAccount.png", "dm_editEvent.png", "dm_iconCalendar.png", "dm_iconClock.png",
        "dm_createAccount.png", "dm_editEvent.png", "dm_eventInformation.png", "dm_updateAccount.png",
        "dm_basicInfo.png", "dm_billingAddress.png", "dm_changePassword.png", "dm_findEvent.png", "dm_inbox.png",
        "dm_sendCard.png", "dm_sent.png", "dm_shippingAddress.png", "dm_cancelButton.png", "dm_clearButton.png",
        "dm_doneButton.png", "dm_brushButton.png", "dm_eraseButton.png", "dm_createEvent.png", "dm_eventStart.png",
        "dm_eventEnd.png", "dm_theme.png", "dm_sendButton.png", "dm_memoBar.png", "dm_trash_360.png",
        "dm_myEvents.png", "dm_bottomBar.png", "dm_memoLoading.png", "dm_memoNumber.png",
        "dm_paymentInformation.png", "dm_cardInformation.png", "dm_lineHoriz1.png", "dm_navBarButton1.png",
        "dm_navBarButton2.png", "dm_navBarButton3.png", "dm_navBarButton4.png", "dm_pulldownArrow.png",
        "dm_grayHi.png", "dm_windowInvite.png", "dm_windowInviteTop.png", "dm_checkOff.png", "dm_checkOn.png",
        "dm_iconSearch.png", "dm_close.png", "dm_inviteEvent.png", "dm_inviteApp.png", "dm_inviteManager.png",
        "dm_inboxBadge1.png", "dm_inboxBadge2.png", "giftIcon.png", "preferredStore.png",
        "preferredStore_icon.png", "wishListButton.png", "wishList.png", "dm_splash1.jpg", "dm_splash2.jpg",
        "dm_closeRed.png", "dm_viewQuickEventBadge.png", "dm_forgotPassword.png", "line.png", "dot.png",
        "eraserLine.png", "eraserDot.png", "icon_facebook.png", "icon_twitter.png", "icon_instagram.png",
        "icon_share.png", "icon_shareEmail.png", "share_attachment.jpg", "postFacebook_header.png",
        "dm_cameraMode.png", "share_tab.png", "share_arrow.png", "shade.png", "whiteSquare.png",
        "kioskMainButtonSmall.png", "kioskMainButtonBig.png", "kioskMainVuviIcon.png", "kioskMainMyEventsIcon.png",
        "kioskMainCreateIcon.png", "info.png", "kioskStart.png", "iconGallery.png", "iconSave.png",
        "iconUpload.png", "uploadAdd.png", "uploadDelete.png", "scrollThumb.png", "scrollThumb_end.png",
        "addQuillet.png", "downArrow.png", "dropdownArrow.png", "icon_trash.png", "whiteLine.png",
        "icon_camera.png", "icon_photobook.png", "icon_photos.png", "icon_brush.png", "icon_eraser.png",
        "pbEdit_pageArrowR.png", "pbEdit_pageArrowL.png", "pbEdit_imageTray.png", "pbEdit_imageTrayTop.png",
        "pbEdit_imageTray_arrow.png", "pbEdit_topBar.png", "pbEdit_rollDownButton.png", "pbEdit_zedezadaLogo.png",
        "pbEdit_venue_Zedezada.jpg"    };

    // Theme words as used in the theme pictures' file names, in theme number order.
    static constexpr std::array<const char*, 4> themes = {"Standard", "Birthday", "Wedding", "Memorial"};
    // Also sizes the two page tables in DemoAssets.cpp. Raising it without adding pages there
    // would leave entries whose title and text are null.
    static constexpr int kDemoPages = 5;
    // The demonstration event's gallery holds ten cards; each has a "card" picture behind it.
    static constexpr int kDemoCardPositions = 10;

    // "theme_" + word + "_" + part; the signature background has a tablet variant and is a
    // PNG only for the standard theme.
    static std::vector<std::string> themeFiles(const std::string& theme) {
        const std::string p = "theme_" + theme + "_";
        // The comparison is exact, so the word must be spelled as in the themes table. "Standard"
        // gives theme_Standard_signatureBackground.png, while "Birthday" gives
        // theme_Birthday_signatureBackground.jpg.
        const std::string ext = theme == "Standard" ? ".png" : ".jpg";
        // Eleven names for each theme, so the four themes add 44 pictures.
        return {p + "preview.jpg",          p + "titleBanner.png",
                p + "signatureBackground" + ext, p + "signatureBackground_tablet" + ext,
                p + "signatureFrame.png",   p + "pbEdit_front.jpg",
                p + "pbEdit_back.jpg",      p + "pbEdit_middle.jpg",
                p + "borderSquare.png",     p + "borderPortrait.png",
                p + "borderLandscape.png"};
    }

    // Full-screen pages of the demonstration event: demoGift1..5, demoCard1..5, and the
    // viewer's "card" + position + page pictures (page 2 only behind the first position).
    static std::vector<std::string> demoFiles() {
        // Ends up with 21 names: five gift pages, five card pages, ten first pages behind the
        // cards and one second page.
        std::vector<std::string> names;
        for (const char* prefix : {"demoGift", "demoCard"})
            for (int i = 1; i <= kDemoPages; ++i) names.push_back(prefix + std::to_string(i) + ".jpg");
        for (int position = 1; position <= kDemoCardPositions; ++position) {
            // Position and page are joined without a separator: position 1 gives card11.jpg and
            // position 10 gives card101.jpg. With ten positions no two names collide, and
            // card12.jpg can mean just page 2 of position 1.
            names.push_back("card" + std::to_string(position) + "1.jpg");
            if (position == 1) names.push_back("card12.jpg");
        }
        return names;
    }

    // Every picture file, each once.
    static std::vector<std::string> allPictures() {
        // The result has 195 names: 130 distinct ones from the 132 textures, 44 for the themes and
        // 21 for the demonstration.
        std::vector<std::string> names;
        for (const char* t : textures) {
            bool seen = false;
            // Compares the text and not the pointers, because n is a std::string. The search is
            // linear for each name, which is cheap for a table of this size.
            for (const auto& n : names) seen = seen || n == t;
            // The first occurrence is kept, so the table's order survives.
            if (!seen) names.push_back(t);
        }
        // Theme and demonstration names are added without the check for repeats. Their patterns
        // give names that differ from each other and from the texture table, and a new pattern has
        // to keep that true.
        for (const char* theme : themes)
            for (auto& n : themeFiles(theme)) names.push_back(n);
        for (auto& n : demoFiles()) names.push_back(n);
        return names;
    }

    static constexpr std::array<const char*, 4> fonts = {"fonts/Thonburi.ttf", "fonts/ThonburiBold.ttf",
                                                         "fonts/DancingScript-Regular.ttf",
                                                         "fonts/PlayfairDisplay-Regular.ttf"};
    static constexpr std::array<const char*, 2> shaders = {"eraser.vsh", "eraser.fsh"};
    static constexpr std::array<const char*, 4> templates = {"ZedezadaEventInvite.txt", "ZedezadaEventInvite.html",
                                                             "ZedezadaAppInvite.txt", "ZedezadaAppInvite.html"};
};
