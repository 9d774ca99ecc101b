/*
 * Writes settings through a Settings store into a temporary folder and reads them back through a
 * second store on the same path, so a match proves that the value went through the file. The
 * fixture makes a new folder for each test and points the FileUtils singleton at it. Setters and
 * deletes change memory, flush() writes the file, and reload() drops what was not flushed. The
 * tests also cover file permissions, broken files and values read as another type.
 */
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using engine::Settings;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/settings-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        engine::FileUtils::getInstance().setWritablePath(root);
        path = root + "/prefs.json";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string root, path;
};

TEST_F(SettingsTest, TypedValuesSurviveAReloadInAFileOnlyTheUserCanRead) {
    {
        // The inner block ends this store's life before the file is read again.
        auto store = Settings::createForFile(path);
        store->setStringForKey("CREDENTIAL_EMAIL_KEY", "ann@example.com");
        // Quotes, backslashes, line breaks and tabs need escaping in JSON, in keys as well as in
        // values.
        store->setStringForKey("quote \"and\" slash \\ key", "line\nbreak, ünïcode, \t tab");
        store->setStringForKey("empty", "");
        store->setIntegerForKey("count", -42);
        // The lowest int has no positive counterpart, so code that parses the digits first and
        // negates afterwards would overflow.
        store->setIntegerForKey("min", INT_MIN);
        // Floats are compared exactly below, so the file must hold enough digits to restore the
        // same bits; nine significant digits suffice for a float.
        store->setFloatForKey("CameraAspectRatio", 1.7777778f);
        store->setFloatForKey("tenth", 0.1f);
        store->setFloatForKey("whole", 2.0f);
        store->setBoolForKey("flag", true);
        store->setBoolForKey("off", false);
        ASSERT_TRUE(store->flush());
    }
    auto reread = Settings::createForFile(path);
    EXPECT_EQ(reread->getStringForKey("CREDENTIAL_EMAIL_KEY"), "ann@example.com");
    EXPECT_EQ(reread->getStringForKey("quote \"and\" slash \\ key"), "line\nbreak, ünïcode, \t tab");
    EXPECT_TRUE(reread->hasKey("empty"));
    // A stored empty string counts as a value, so the default is not used.
    EXPECT_EQ(reread->getStringForKey("empty", "default"), "");
    EXPECT_EQ(reread->getIntegerForKey("count"), -42);
    EXPECT_EQ(reread->getIntegerForKey("min"), INT_MIN);
    EXPECT_EQ(reread->getFloatForKey("CameraAspectRatio"), 1.7777778f);
    EXPECT_EQ(reread->getFloatForKey("tenth"), 0.1f);
    EXPECT_EQ(reread->getFloatForKey("whole"), 2.0f);
    EXPECT_TRUE(reread->getBoolForKey("flag"));
    // The default is true, so the false can only come from the file.
    EXPECT_FALSE(reread->getBoolForKey("off", true));

    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, FlushNarrowsTheModeOfAnOlderFile) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the mode is set and the store opens it.
    std::ofstream(path) << "{\"a\": 1}";
    // Set explicitly because the mode of a new file depends on the process umask.
    chmod(path.c_str(), 0644);
    auto store = Settings::createForFile(path);
    EXPECT_EQ(store->getIntegerForKey("a"), 1);
    store->setIntegerForKey("b", 2);
    ASSERT_TRUE(store->flush());
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Settings::createForFile(path)->getIntegerForKey("a"), 1);
}

TEST_F(SettingsTest, ChangesStayInMemoryUntilFlush) {
    auto store = Settings::createForFile(path);
    store->setStringForKey("kept", "yes");
    ASSERT_TRUE(store->flush());
    store->setStringForKey("kept", "changed");
    store->setStringForKey("unsaved", "value");
    store->deleteValueForKey("kept");
    EXPECT_FALSE(store->hasKey("kept"));

    // A second store sees the flushed "yes", neither the later "changed" nor the deletion, so
    // stores on one path share no memory.
    EXPECT_EQ(Settings::createForFile(path)->getStringForKey("kept"), "yes");
    store->reload();
    EXPECT_EQ(store->getStringForKey("kept"), "yes");
    EXPECT_FALSE(store->hasKey("unsaved"));

    store->deleteValueForKey("kept");
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(Settings::createForFile(path)->hasKey("kept"));
}

TEST_F(SettingsTest, CorruptFileIsLoggedAndReadAsEmpty) {
    // Covers text that does not parse as well as valid JSON whose top level is not an object. The
    // explicit length 3 is needed because the leading zero byte would otherwise end the string.
    const std::string contents[] = {"{\"a\": 1", "[1, 2]", "", std::string("\0\xff\xfe", 3), "\"text\""};
    for (const auto& content : contents) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        std::vector<std::string> lines;
        // The sink is attached just around createForFile(), so the file has to be read there and
        // not at the first lookup for the line to be caught.
        int sink = engine::Log::addSink([&](engine::LogLevel, const std::string& line) { lines.push_back(line); });
        auto store = Settings::createForFile(path);
        engine::Log::removeSink(sink);

        EXPECT_FALSE(store->hasKey("a")) << content;
        // Stops the test here if nothing was logged, since the next check reads lines[0].
        ASSERT_EQ(lines.size(), 1u) << content;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(lines[0].rfind("Error: @Settings::open() - corrupt settings file " + path, 0), 0u) << lines[0];
        // The store is usable and its next flush replaces the broken file.
        store->setIntegerForKey("a", 5);
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(Settings::createForFile(path)->getIntegerForKey("a"), 5);
    }
}

TEST_F(SettingsTest, MissingValuesAndMismatchedTypesGiveTheDefault) {
    auto store = Settings::createForFile(path); // no file yet
    EXPECT_FALSE(store->hasKey("x"));
    EXPECT_EQ(store->getStringForKey("x", "d"), "d");
    EXPECT_EQ(store->getIntegerForKey("x", 7), 7);
    EXPECT_EQ(store->getFloatForKey("x", 1.5f), 1.5f);
    EXPECT_TRUE(store->getBoolForKey("x", true));

    store->setStringForKey("word", "abc");
    // Text that is a number converts, so "42" reads as 42, while "abc" gives the caller's default.
    // Integer 1 also reads as true and as "1".
    store->setStringForKey("number", "42");
    store->setIntegerForKey("one", 1);
    EXPECT_EQ(store->getIntegerForKey("word", 7), 7);
    EXPECT_EQ(store->getFloatForKey("word", 1.5f), 1.5f);
    EXPECT_TRUE(store->getBoolForKey("word", true));
    EXPECT_EQ(store->getIntegerForKey("number"), 42);
    EXPECT_TRUE(store->getBoolForKey("one"));
    EXPECT_EQ(store->getStringForKey("one"), "1");
}

TEST_F(SettingsTest, UnopenedStoreUsesSettingsJsonInTheWritableFolder) {
    auto store = Settings::createForFile("");
    // The name is appended without a slash, so getWritablePath() has to end in one even though the
    // fixture sets the folder without it.
    EXPECT_EQ(store->filePath(), engine::FileUtils::getInstance().getWritablePath() + "settings.json");
    store->setBoolForKey("seen", true);
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(std::filesystem::exists(root + "/settings.json"));
}

} // namespace
