/*
 * Keeps the last login's e-mail and password hash in two separate stores, with the hash in a file
 * of its own. Reading the hash first moves over a copy still found in the general settings, and
 * storing a new pair deletes such a copy.
 */
#include "scenes/accounts/CredentialStore.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"

namespace {

std::unique_ptr<engine::Settings> openSecretStore() {
    return engine::Settings::createForFile(CredentialStore::filePath());
}

// An older build kept the hash in the general settings file: move it out of there.
void moveHashOutOfSettings(engine::Settings& secrets) {
    auto& settings = engine::Settings::getInstance();
    if (!settings.hasKey(CredentialStore::kHashKey)) return;
    // A hash already in the secrets file wins; the copy in the settings is then just deleted.
    if (secrets.getStringForKey(CredentialStore::kHashKey).empty()) {
        secrets.setStringForKey(CredentialStore::kHashKey,
                                settings.getStringForKey(CredentialStore::kHashKey));
        if (!secrets.flush()) return; // keep it where it is rather than lose it
    }
    settings.deleteValueForKey(CredentialStore::kHashKey);
    settings.flush();
}

} // namespace

std::string CredentialStore::filePath() {
    return engine::FileUtils::getInstance().getWritablePath() + kFileName;
}

std::string CredentialStore::getEmail() {
    return engine::Settings::getInstance().getStringForKey(kEmailKey, "");
}

std::string CredentialStore::getPasswordHash() {
    auto secrets = openSecretStore();
    moveHashOutOfSettings(*secrets);
    return secrets->getStringForKey(kHashKey, "");
}

// A failed write of the first file does not stop the second; the result is true only when both
// were written.
bool CredentialStore::store(const std::string& email, const std::string& passwordHash) {
    auto secrets = openSecretStore();
    secrets->setStringForKey(kHashKey, passwordHash);
    bool ok = secrets->flush();
    if (!ok) ENGINE_LOG_ERROR("Error: @CredentialStore::store() - the credentials file could not be written");
    auto& settings = engine::Settings::getInstance();
    settings.setStringForKey(kEmailKey, email);
    // Otherwise a hash left here would be moved back by getPasswordHash after a logout had emptied
    // the secrets file.
    settings.deleteValueForKey(kHashKey);
    if (!settings.flush()) {
        ENGINE_LOG_ERROR("Error: @CredentialStore::store() - the settings could not be written");
        ok = false;
    }
    return ok;
}
