/*
 * Checks the wording shown for an upload card and the delays between sending attempts. One test
 * runs a table of file names, a single card moved from state to state, and pairs of counts through
 * the text functions; the other compares the wait after each failure with a fixed list.
 */
#include "scenes/uploads/UploadCardText.h"
#include "service/UploadQueue.h"

#include <gtest/gtest.h>

TEST(UploadCardText, DestinationStateAndCounts) {
    // The name splits at underscores into five pieces. The second picks the wording, and for "evt"
    // and "ibx" the fourth is named in it.
    struct Destination {
        const char* name;
        const char* text;
    } destinations[] = {
        {"PendingUpload_evt_000001_E1_U7.jpg", "To event E1"},
        {"PendingUpload_ibx_000002_bob@example.com_U7.jpg", "To bob@example.com"},
        {"PendingUpload_aprint_000003_E1_U7.jpg", "To the photo printer"},
        {"PendingUpload_photo_000004_E1_U7.jpg", "Unknown destination"},
        {"PendingUpload_evt_000005_E_1_U7.jpg", "Unknown destination"},   // six pieces
        {"PendingUpload_evt_000006_E..1_U7.jpg", "Unknown destination"}, // a name the queue refuses
    };
    for (const auto& d : destinations) EXPECT_EQ(UploadCardText::destination(d.name), d.text) << d.name;

    UploadQueue::Card card;
    card.state = UploadQueue::CardState::Waiting;
    EXPECT_EQ(UploadCardText::state(card), "Waiting to be sent");
    card.state = UploadQueue::CardState::Sending;
    EXPECT_EQ(UploadCardText::state(card), "Sending\u2026");
    card.state = UploadQueue::CardState::RetryLater;
    card.retryAt = 1700000000000;
    // The expected time comes from clockTime itself, so this holds whatever the time format; the
    // next check pins only its length.
    EXPECT_EQ(UploadCardText::state(card), "Will retry at " + UploadCardText::clockTime(card.retryAt));
    EXPECT_EQ(UploadCardText::clockTime(card.retryAt).size(), 8u);
    card.state = UploadQueue::CardState::Parked;
    card.reason = "it is too large for the service";
    EXPECT_EQ(UploadCardText::state(card), "Could not be sent: it is too large for the service");

    // With both counts above zero, the second half drops the word "cards".
    struct Counts {
        int waiting, parked;
        const char* text;
    } counts[] = {
        {0, 0, ""},
        {1, 0, "1 card waiting to be sent"},
        {3, 0, "3 cards waiting to be sent"},
        {0, 1, "1 card could not be sent"},
        {0, 2, "2 cards could not be sent"},
        {3, 2, "3 cards waiting to be sent \u00b7 2 could not be sent"},
    };
    for (const auto& c : counts) EXPECT_EQ(UploadCardText::summary({c.waiting, c.parked}), c.text) << c.waiting << "/" << c.parked;
}

TEST(UploadQueueWaits, EachCardWaitsThirtySecondsDoublingUpToFifteenMinutes) {
    // The wait is 30 s times 2^(failures - 1): the fifth failure gives 480 s, and the sixth would
    // give 960 s but is held at 900 s.
    const std::int64_t expected[] = {30000, 60000, 120000, 240000, 480000, 900000, 900000, 900000};
    for (int failures = 1; failures <= 8; ++failures)
        EXPECT_EQ(UploadQueue::cardWait(failures), expected[failures - 1]) << failures;
    // Doubling 999 times would overflow 64 bits, so the cap must hold for large counts too.
    EXPECT_EQ(UploadQueue::cardWait(1000), UploadQueue::kCardWaitLongest);
}
