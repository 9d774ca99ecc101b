#pragma once

#include "bridge/FTPFileDelegate.h"
#include "service/ResponsePackage.h"
#include "service/UploadType.h"

#include "engine/base/Ref.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

// The background upload queue: pending-upload files in the writable folder go out one at a
// time on the session's one-second tick, by HTTP to the service or by FTP to the photo printer.
// Each card keeps its own failure count and back-off (in kStateFile), so a card that keeps
// failing never holds back the ones behind it; a card that cannot be sent is parked with its
// reason, still on disk, until the user retries or removes it.
// The session (Globals) owns the one queue and ticks it; a Ref so that it can send requests.
class UploadQueue : public engine::Ref, public FTPFileDelegate {
public:
    UploadQueue();

    static constexpr std::int32_t kStallLimit = 120000;
    static constexpr std::int32_t kUploadWaitStart = 15000;
    static constexpr std::int32_t kUploadWaitStep = 10000;
    static constexpr std::int32_t kUploadWaitLongest = 120000; // growth stops at or above this
    static constexpr int kPrinterFailuresBeforeDrop = 2;
    // A file that cannot be read this many times in a row is parked.
    static constexpr int kReadFailuresBeforeSkip = 3;
    // A card's own wait after its k-th failure in a row: 30 s doubling, at most 15 min.
    static constexpr std::int64_t kCardWaitFirst = 30000;
    static constexpr std::int64_t kCardWaitLongest = 900000;
    // A card that failed this often in a row, the first time at least this long ago, is parked.
    static constexpr int kFailuresBeforeParking = 8;
    static constexpr std::int64_t kFailingLongest = 3600000;
    static constexpr const char* kIgnoreListFile = "UploadIgnoreList.txt";
    static constexpr const char* kStateFile = "UploadQueueState.txt";
    // Dispatched whenever a card is added, sent, fails, is parked, retried or removed as far as
    // the queue can tell (screens showing the queue refresh on it).
    static constexpr const char* kChangedEvent = "Evt_UploadQueueChanged";

    // What the queue remembers of one card beyond its file.
    struct CardRecord {
        int failures = 0;              // failed sends in a row
        int readFailures = 0;          // failed reads in a row
        std::int64_t firstFailure = 0; // wall clock (ms) of the first failure in the row
        std::int64_t retryAt = 0;      // wall clock (ms) before which it is not sent
        std::string parkedReason;      // not empty: parked, not sent until retried

        bool operator==(const CardRecord&) const = default;
    };

    enum class CardState { Waiting, Sending, RetryLater, Parked };
    struct Card {
        std::string name; // bare file name
        CardState state = CardState::Waiting;
        std::int64_t retryAt = 0; // wall clock (ms), for RetryLater
        std::string reason;       // for Parked
        int failures = 0;
    };
    struct Summary {
        int waiting = 0; // waiting, sending or waiting out a back-off
        int parked = 0;  // could not be sent
    };

    // Address of the photo printer the queue sends to (the setting "PRINTER_IP_KEY").
    static std::string getPrinterIP();
    static std::string uploadTypeToString(UploadType type);
    static UploadType stringToUploadType(const std::string& text);
    // Milliseconds since 1970 that follow the app's clock (virtual time included), so that
    // back-offs written to disk mean the same after a restart.
    static std::int64_t wallClockMillis();
    // The card's own wait after `failures` failures in a row.
    static std::int64_t cardWait(int failures);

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

    // The pending cards of the writable folder, oldest first, with their states.
    std::vector<Card> listCards();
    Summary summary();
    // Un-parks the card (or ends its back-off) and sends it on the next tick, ahead of the others.
    bool retryNow(const std::string& name);
    // Deletes the card's file and what the queue knew of it.
    bool removeCard(const std::string& name);
    // The in-memory state as a new process has it; the next tick reads the files again.
    void forgetState();

    bool uploadingImage = false;
    std::string currentUploadFile;
    std::int32_t lastSendTime = 0;
    std::int32_t lastUploadAttempt = 0;
    std::int32_t uploadWaitTime = kUploadWaitStart;
    bool ignoreListLoaded = false;
    std::int32_t failedUploadAttempts = 0;
    std::vector<std::string> uploadIgnoreList;
    std::map<std::string, CardRecord> cards; // by bare name; only cards that failed or are parked
    std::string retryFirst;                  // the card "Retry now" asked for, until it is sent

protected:
    ~UploadQueue() override = default;

private:
    void loadState();
    void saveState();
    void changed();
    bool isIgnored(const std::string& name);
    // A send of the card failed for a reason that may pass: count it and back off.
    void cardFailed(const std::string& name, const std::string& why);
    // The card cannot be sent as it is: kept on disk with the reason, no more attempts.
    void park(const std::string& name, const std::string& reason);
    void cardSent(const std::string& name);

    std::unordered_set<std::string> ignoredLower; // uploadIgnoreList in lower case
    std::size_t ignoredCounted = 0;               // entries of uploadIgnoreList already in ignoredLower
};
