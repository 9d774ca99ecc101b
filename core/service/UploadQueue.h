#pragma once

#include "bridge/FTPFileDelegate.h"
#include "service/ResponsePackage.h"
#include "service/UploadType.h"

#include "engine/base/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

// The background upload queue: pending-upload files in the writable folder go out one at a
// time on the session's one-second tick, by HTTP to the service or by FTP to the photo printer.
// The session (Globals) owns the one queue and ticks it; a Ref so that it can send requests.
class UploadQueue : public engine::Ref, public FTPFileDelegate {
public:
    UploadQueue();

    static constexpr std::int32_t kStallLimit = 120000;
    static constexpr std::int32_t kUploadWaitStart = 15000;
    static constexpr std::int32_t kUploadWaitStep = 10000;
    static constexpr std::int32_t kUploadWaitLongest = 120000; // growth stops at or above this
    static constexpr int kPrinterFailuresBeforeDrop = 2;
    // A file that cannot be read this many times in a row is skipped (listed, kept on disk).
    static constexpr int kReadFailuresBeforeSkip = 3;
    static constexpr const char* kIgnoreListFile = "UploadIgnoreList.txt";

    // Address of the photo printer the queue sends to (the setting "PRINTER_IP_KEY").
    static std::string getPrinterIP();
    static std::string uploadTypeToString(UploadType type);
    static UploadType stringToUploadType(const std::string& text);

    void update(float dt);
    void getNextFilename();
    void sendNextFile(const std::string& filename);
    void httpNextFile(UploadType type, const std::string& target, const std::string& authID,
                      const std::vector<std::uint8_t>& data);
    void sentNextFile(ResponsePackage package);
    void ftpNextFile(const std::string& filename);
    void didFTPFile(bool success, std::string path) override;
    void addFileToIgnoreList();
    void appendToIgnoreList(const std::string& name); // a line of the list file only
    void increaseUploadWaitTime();
    void cleanState(bool dropCurrentFile);

    bool uploadingImage = false;
    std::string currentUploadFile;
    std::int32_t lastSendTime = 0;
    std::int32_t lastUploadAttempt = 0;
    std::int32_t uploadWaitTime = kUploadWaitStart;
    bool ignoreListLoaded = false;
    std::int32_t failedUploadAttempts = 0;
    std::vector<std::string> uploadIgnoreList;
    std::string unreadableFile; // the file whose reads failed last, and how often in a row
    std::int32_t failedReads = 0;

protected:
    ~UploadQueue() override = default;
};
