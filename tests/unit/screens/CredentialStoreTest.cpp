/*
 * Checks where the sign-in data ends up on disk: the email in the settings file, the password hash
 * in a separate file with owner-only access. The tests go through CredentialStore and then read
 * the raw files, since the getters alone would not show which file holds the hash. Both work in
 * the fixture's folder.
 */
#include "ScreenTestFixture.h"

#include "scenes/accounts/CredentialStore.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as an empty text instead of failing the test.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CredentialStoreTest : public ScreenTest {};

const std::string kHash = "3f0eb3a7ca67b1a66b33cbaf23592558a0bb144f27e235cf42e9b50cd135857a";

TEST_F(CredentialStoreTest, TheHashLivesInAFileOnlyTheUserCanRead) {
    ASSERT_TRUE(CredentialStore::store("jane@example.com", kHash));
    struct stat info {};
    ASSERT_EQ(::stat(CredentialStore::filePath().c_str(), &info), 0);
    // The mask strips the file type bits, leaving read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(readFile(CredentialStore::filePath()).find(kHash), std::string::npos);
    std::string settings = readFile(folder / "settings.json");
    EXPECT_EQ(settings.find(kHash), std::string::npos);
    EXPECT_EQ(settings.find(CredentialStore::kHashKey), std::string::npos);
    EXPECT_NE(settings.find("jane@example.com"), std::string::npos);

    // Read back by a fresh store, as at the next launch.
    engine::Settings::getInstance().reload();
    EXPECT_EQ(CredentialStore::getEmail(), "jane@example.com");
    EXPECT_EQ(CredentialStore::getPasswordHash(), kHash);

    ASSERT_TRUE(CredentialStore::clear());
    EXPECT_EQ(CredentialStore::getEmail(), "");
    EXPECT_EQ(CredentialStore::getPasswordHash(), "");
    EXPECT_EQ(readFile(CredentialStore::filePath()).find(kHash), std::string::npos);
}

TEST_F(CredentialStoreTest, AHashLeftInTheSettingsMovesToItsOwnFile) {
    auto& settings = engine::Settings::getInstance();
    settings.setStringForKey(CredentialStore::kEmailKey, "old@example.com");
    settings.setStringForKey(CredentialStore::kHashKey, kHash);
    // Puts the hash on disk first, so that its later absence from settings.json means it was
    // removed.
    ASSERT_TRUE(settings.flush());
    // Reading is what triggers the move: the caller gets the hash, and the settings key is gone
    // afterwards.
    EXPECT_EQ(CredentialStore::getPasswordHash(), kHash);
    EXPECT_FALSE(settings.hasKey(CredentialStore::kHashKey));
    EXPECT_EQ(readFile(folder / "settings.json").find(kHash), std::string::npos);
    EXPECT_NE(readFile(CredentialStore::filePath()).find(kHash), std::string::npos);
}

} // namespace
