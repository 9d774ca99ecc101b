/*
 * Tests the process-wide Globals object: its empty start, what clearing a session wipes and keeps,
 * the logout flag, and its helpers for months, the printer address and old files. The plain tests
 * share one instance, and the first expects it untouched, so a test that writes to it must undo
 * what clearSessionData() leaves behind. Tests that need settings or files use a fixture that
 * points the engine's FileUtils and Settings at a fresh folder.
 */
#include "frame/Globals.h"

#include "engine/base/LogRecorder.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A writable folder of the test's own, so settings and cache files start empty.
class GlobalsFolder : public testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test runs side by side apart, and the test name keeps the tests
        // of one run apart.
        folder = fs::temp_directory_path() /
                 ("globals_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers are reused, so a run that broke off may have left a folder of the same
        // name.
        fs::remove_all(folder);
        fs::create_directories(folder);
        engine::FileUtils::getInstance().setWritablePath(folder.string());
        engine::Settings::getInstance().open((folder / "settings.json").string());
    }
    void TearDown() override { fs::remove_all(folder); }

    // ASSERT_TRUE leaves only this helper on a failed write; the calling test records the failure
    // and goes on.
    void touch(const std::string& name) {
        ASSERT_TRUE(engine::FileUtils::getInstance().writeStringToFile("x", (folder / name).string()).ok());
    }
    std::vector<std::string> filesLeft() const { return engine::FileUtils::getInstance().listFiles(folder.string()); }

    fs::path folder;
};

TEST(GlobalsTest, StartsWithAnEmptySession) {
    Globals* globals = Globals::getInstance();
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(globals, Globals::getInstance());
    // Pointers avoid copying the strings and let one loop check fields that have no common
    // container.
    for (const std::string* field : {&globals->uploadToken, &globals->authID, &globals->userName, &globals->userID,
                                     &globals->eventID, &globals->eventName, &globals->recipientEmail,
                                     &globals->inboxUserName})
        EXPECT_EQ(*field, "");
    EXPECT_TRUE(globals->eventTypes.empty());
    EXPECT_EQ(globals->currentEvent, _Event{});
    EXPECT_EQ(globals->invitesReceivedCount, 0);
    EXPECT_EQ(globals->invitesSentCount, 0);
    EXPECT_FALSE(globals->getDidLogout());
    EXPECT_EQ(globals->gootenOrderItem, nullptr);
    EXPECT_EQ(Globals::getGootenOrderItem(), nullptr);
    EXPECT_EQ(globals->uploadQueue->uploadWaitTime, 15000);
    EXPECT_FALSE(globals->uploadQueue->uploadingImage);
    EXPECT_TRUE(globals->imageIndices.empty());
}

// Leading blanks and zeros are skipped and reading stops at the first non-digit, so " 3" is Mar
// and "12abc" is Dec. Text without a number counts as 0, which gives Jan like 1 does. Numbers
// outside 0 to 12 give an empty string, even one too large for a 32-bit int.
TEST(GlobalsTest, ConvertMonthTable) {
    struct Case {
        const char* text;
        const char* month;
    } cases[] = {
        {"0", "Jan"}, {"1", "Jan"}, {"", "Jan"}, {"abc", "Jan"}, {"2", "Feb"}, {"3", "Mar"}, {"4", "Apr"},
        {"5", "May"}, {"6", "Jun"}, {"07", "Jul"}, {"8", "Aug"}, {"09", "Sep"}, {"10", "Oct"}, {"11", "Nov"},
        {"12", "Dec"}, {"12abc", "Dec"}, {" 3", "Mar"}, {"13", ""}, {"-1", ""}, {"99999999999", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Globals::convertMonth(c.text), c.month) << "'" << c.text << "'";
}

// Four fields are wiped: authID, userName, eventID and eventName. The others set here must come
// through unchanged.
TEST(GlobalsTest, ClearSessionDataKeepsTheUserIDAndTheEventRecord) {
    Globals* globals = Globals::getInstance();
    globals->authID = "auth-1";
    globals->userName = "ana";
    globals->userID = "u42";
    globals->eventID = "E1";
    globals->eventName = "Party";
    globals->recipientEmail = "bo@example.com";
    globals->inboxUserName = "bo";
    globals->invitesReceivedCount = 3;
    globals->currentEvent.ID = "E1";
    globals->currentEvent.theme = "wedding";
    // A copy taken before the call, so the comparison covers the whole record and not just the two
    // fields set above.
    _Event before = globals->currentEvent;

    Globals::clearSessionData();

    EXPECT_EQ(Globals::getAuthID(), "");
    EXPECT_EQ(globals->userName, "");
    EXPECT_EQ(Globals::getEventID(), "");
    EXPECT_EQ(globals->eventName, "");
    EXPECT_EQ(globals->userID, "u42");
    EXPECT_EQ(globals->recipientEmail, "bo@example.com");
    EXPECT_EQ(globals->inboxUserName, "bo");
    EXPECT_EQ(globals->invitesReceivedCount, 3);
    EXPECT_EQ(globals->currentEvent, before);
    // What survives a logout must not leak into the other tests.
    globals->currentEvent = _Event{};
    globals->userID = globals->recipientEmail = globals->inboxUserName = "";
    globals->invitesReceivedCount = 0;
}

TEST(GlobalsTest, LogoutFlagStaysSet) {
    Globals* globals = Globals::getInstance();
    EXPECT_FALSE(globals->getDidLogout());
    globals->setDidLogout(true);
    EXPECT_TRUE(globals->getDidLogout());
    Globals::clearSessionData();
    EXPECT_TRUE(globals->getDidLogout());
    // Clearing the session does not lower the flag, so it has to be lowered by hand for the tests
    // that expect it unset.
    globals->setDidLogout(false);
}

// The braces fill the strings by position: the fifth is startTime and the eighth is theme.
TEST(GlobalsTest, EventRecordCopiesAllEightStrings) {
    _Event event{"Party", "E7", "desc", "Hall", "2024-05-06 07:08", "", "3", "memorial"};
    _Event copy = event;
    EXPECT_EQ(copy, event);
    _Event assigned;
    assigned = event;
    // Changing the source after the assignment shows that the two records share no text.
    event.theme = "wedding";
    EXPECT_EQ(assigned.theme, "memorial");
    // In "2024-05-06 07:08" the month starts at index 5 and the minutes at index 14.
    EXPECT_EQ(assigned.startTime.substr(5, 2), "05");
    EXPECT_EQ(assigned.startTime.substr(14, 2), "08");
}

// The default applies whenever the key is absent, so deleting a stored address brings it back. The
// fixture's empty settings file is needed for the first check.
TEST_F(GlobalsFolder, PrinterAddressDefaultsWhenNothingIsStored) {
    EXPECT_EQ(Globals::getPrinterIP(), "192.168.43.1");
    engine::Settings::getInstance().setStringForKey("PRINTER_IP_KEY", "10.0.0.7");
    EXPECT_EQ(Globals::getPrinterIP(), "10.0.0.7");
    engine::Settings::getInstance().deleteValueForKey("PRINTER_IP_KEY");
    EXPECT_EQ(Globals::getPrinterIP(), "192.168.43.1");
}

// The deleting is the platform layer's (the bridge tests follow it there); without a Java VM
// the request reaches the bridge, which logs that it has no VM, and nothing is deleted here.
TEST_F(GlobalsFolder, ClearOldFilesAsksThePlatformLayerAndRefusesAnEmptyPrefix) {
    touch("tempVQ.jpg");
    // This name does carry the prefix asked for below, so its survival shows that the call itself
    // removes nothing here.
    touch("Slideshow_E2_full_4.jpg");
    struct Case {
        const char* prefix;
        const char* logged;
    } cases[] = {
        {"Slideshow_", "Error: Java VM not yet initialized!"},
        {"", "Error: @ Globals::clearOldFilesWithPrefix - a non-empty prefix must be provided!"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the counts of one prefix do not run into the next.
        engine::LogRecorder log;
        Globals::clearOldFilesWithPrefix(c.prefix, "E1");
        EXPECT_EQ(log.count(c.logged), 1) << "prefix [" << c.prefix << "]";
        // For the empty prefix the single error is the refusal, which shows that the call stopped
        // before the bridge could log its own.
        EXPECT_EQ(log.count("Error"), 1) << "prefix [" << c.prefix << "]: one error, the bridge asked at most once";
        EXPECT_TRUE(fs::exists(folder / "tempVQ.jpg"));
        EXPECT_TRUE(fs::exists(folder / "Slideshow_E2_full_4.jpg"));
    }
}

} // namespace
