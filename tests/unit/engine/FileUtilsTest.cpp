/*
 * Tests file access against a real temporary folder that is created and deleted around each test.
 * FileUtils is a singleton, so its writable path, search paths and rename hook are state shared
 * between tests, and the fixture sets or resets them. A log sink collects lines for the test that
 * checks error messages. Several checks go around FileUtils with plain streams, stat or
 * std::filesystem, so that the class is not judged only by its own answers.
 */
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using engine::FileUtils;

namespace {

// A file that cannot be opened reads as an empty string here, not as an error.
std::string readRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeRaw(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/fileutils-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Neither data nor nested exists yet, so setting the path has to create both levels.
        files.setWritablePath(root + "/data/nested");
        writable = files.getWritablePath();
        logSink = engine::Log::addSink([this](engine::LogLevel, const std::string& line) { logLines.push_back(line); });
    }
    // The sink's lambda captures this fixture, so it must be removed before the fixture is
    // destroyed. The hook would otherwise make writes in later tests fail.
    void TearDown() override {
        engine::Log::removeSink(logSink);
        files.setBeforeRenameHook(nullptr);
        files.setSearchPaths({});
        std::filesystem::remove_all(root);
    }

    FileUtils& files = FileUtils::getInstance();
    std::string root, writable;
    std::vector<std::string> logLines;
    int logSink = 0;
};

TEST_F(FileUtilsTest, WritableFolderIsCreatedAndEndsWithSlash) {
    EXPECT_EQ(writable, root + "/data/nested/");
    EXPECT_TRUE(files.isDirectoryExist(writable));
}

TEST_F(FileUtilsTest, BinaryDataRoundTripsAndOverwriteLeavesNoTemporaryFiles) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 70000; ++i) data.push_back(static_cast<std::uint8_t>(i * 7)); // zeros included, > one read buffer
    std::string path = writable + "blob.bin";
    ASSERT_TRUE(files.writeDataToFile(data, path));
    // The length is given because the text holds a zero byte: 6 + 1 + 7 = 14. Replacing 70000
    // bytes with 14 also shows that no tail of the old file remains.
    ASSERT_TRUE(files.writeStringToFile(std::string("second\0version", 14), path));
    auto back = files.getStringFromFile(path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, std::string("second\0version", 14));
    EXPECT_EQ(files.getFileSize(path), 14);
    EXPECT_EQ(files.listFiles(writable), std::vector<std::string>{"blob.bin"});
}

std::string g_tempSeen;
std::string g_tempContent;
// Returning false makes the write stop just before the rename. A plain function cannot capture, so
// globals carry the path and contents it saw back to the test.
bool failBeforeRename(const std::string& tempPath) {
    g_tempSeen = tempPath;
    g_tempContent = readRaw(tempPath);
    return false;
}

TEST_F(FileUtilsTest, FailureBetweenWriteAndRenameKeepsTargetAndRemovesTemporaryFile) {
    std::string path = writable + "state.txt";
    ASSERT_TRUE(files.writeStringToFile("old contents", path));
    files.setBeforeRenameHook(&failBeforeRename);
    g_tempSeen.clear();

    auto status = files.writeStringToFile("new contents", path);
    EXPECT_FALSE(status);
    EXPECT_NE(status.error().find("interrupted before rename"), std::string::npos) << status.error();
    // The new bytes were complete in a temporary file of the same folder ...
    EXPECT_EQ(g_tempContent, "new contents");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The folder matters because a rename replaces the target in one step only within one file
    // system.
    EXPECT_EQ(g_tempSeen.rfind(writable, 0), 0u) << g_tempSeen;
    // ... but the target still holds the old ones and the temporary file is gone.
    EXPECT_EQ(readRaw(path), "old contents");
    EXPECT_FALSE(std::filesystem::exists(g_tempSeen));
    EXPECT_EQ(files.listFiles(writable), std::vector<std::string>{"state.txt"});

    // A file that did not exist before does not appear.
    EXPECT_FALSE(files.writeStringToFile("x", writable + "fresh.txt"));
    EXPECT_FALSE(files.isFileExist(writable + "fresh.txt"));
    EXPECT_EQ(files.listFiles(writable).size(), 1u);
}

TEST_F(FileUtilsTest, ErrorsCarryTextAndLogTheOperation) {
    std::string missing = writable + "missing.txt";
    auto data = files.getDataFromFile(missing);
    ASSERT_FALSE(data);
    EXPECT_NE(data.error().find("cannot open " + missing), std::string::npos) << data.error();
    bool found = false;
    for (const auto& line : logLines) found = found || line.rfind("Error: @FileUtils::getDataFromFile() - cannot open " + missing, 0) == 0;
    EXPECT_TRUE(found);

    // A folder that does not exist: no write, no stray temporary file anywhere.
    auto status = files.writeStringToFile("x", root + "/nowhere/file.txt");
    EXPECT_FALSE(status);
    EXPECT_FALSE(std::filesystem::exists(root + "/nowhere"));
    EXPECT_FALSE(files.getDataFromFile(writable)); // a folder is not a file
    EXPECT_FALSE(files.removeFile(missing));
    EXPECT_FALSE(files.renameFile(missing, writable + "other.txt"));
    EXPECT_EQ(files.getFileSize(missing), -1);
}

TEST_F(FileUtilsTest, SearchPathsResolveInOrder) {
    std::string first = root + "/first", second = root + "/second";
    ASSERT_TRUE(files.createDirectory(first + "/fonts"));
    ASSERT_TRUE(files.createDirectory(second));
    writeRaw(first + "/fonts/a.ttf", "a1");
    writeRaw(second + "/both.png", "b2");
    writeRaw(first + "/both.png", "b1");
    writeRaw(second + "/only.png", "o2");
    // The second folder comes first in the list, so both.png must resolve there, while names found
    // in only one folder fall through to it.
    files.setSearchPaths({second, first});

    EXPECT_EQ(files.fullPathForFilename("both.png"), second + "/both.png");
    EXPECT_EQ(files.fullPathForFilename("only.png"), second + "/only.png");
    EXPECT_EQ(files.fullPathForFilename("fonts/a.ttf"), first + "/fonts/a.ttf");
    EXPECT_EQ(files.fullPathForFilename("nothere.png"), "");
    EXPECT_EQ(files.fullPathForFilename(""), "");
    // An absolute path is not combined with the search paths; it resolves to itself if the file
    // exists and to an empty string otherwise.
    EXPECT_EQ(files.fullPathForFilename(first + "/both.png"), first + "/both.png");
    EXPECT_EQ(files.fullPathForFilename(first + "/nothere.png"), "");
    EXPECT_EQ(files.fullPathForFilename("fonts"), ""); // folders are not files

    // The flag puts the folder at the front. It was already listed, so its old entry must
    // disappear, and the result decides which both.png wins.
    files.addSearchPath(first, true);
    EXPECT_EQ(files.fullPathForFilename("both.png"), first + "/both.png");
    EXPECT_EQ(files.getSearchPaths(), (std::vector<std::string>{first + "/", second + "/"})); // moved, not repeated
    auto relative = files.getStringFromFile("only.png");
    ASSERT_TRUE(relative);
    EXPECT_EQ(*relative, "o2");
}

TEST_F(FileUtilsTest, RemoveRenameAndListFiles) {
    ASSERT_TRUE(files.writeStringToFile("b", writable + "b.txt"));
    ASSERT_TRUE(files.writeStringToFile("a", writable + "a.txt"));
    ASSERT_TRUE(files.createDirectory(writable + "sub"));
    // The files were written b first, yet the list comes back sorted, and the folder sub is left
    // out.
    EXPECT_EQ(files.listFiles(writable), (std::vector<std::string>{"a.txt", "b.txt"}));

    ASSERT_TRUE(files.renameFile(writable + "a.txt", writable + "c.txt"));
    EXPECT_FALSE(files.isFileExist(writable + "a.txt"));
    EXPECT_TRUE(files.isFileExist(writable + "c.txt"));
    ASSERT_TRUE(files.removeFile(writable + "b.txt"));
    EXPECT_EQ(files.listFiles(writable), std::vector<std::string>{"c.txt"});
}

TEST_F(FileUtilsTest, FileModeFollowsUmaskOrTheGivenMode) {
    // The mask can be read only by setting a new one, so the old value is put back at once. With a
    // mask of 022, for example, the plain file gets 0666 without those bits, which is 0644.
    mode_t mask = umask(022);
    umask(mask);
    std::string plain = writable + "plain.txt", secret = writable + "secret.txt";
    ASSERT_TRUE(files.writeStringToFile("p", plain));
    ASSERT_TRUE(files.writeFileAtomically("s", 1, secret, 0600));
    struct stat st{};
    ASSERT_EQ(stat(plain.c_str(), &st), 0);
    // Masking with 0777 drops the file type bits that stat stores in the same field.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
