/*
 * Exercises the pictures of events over HTTP: cards (rtype=evt) and gallery photos (rtype=photo)
 * are uploaded, fetched, reordered and removed. Tests read the state back through eventMask or
 * getImageCount. In a mask, character n stands for picture n, counted from 1, and a 0 marks one
 * that is removed or hidden, so the later pictures keep their numbers. Downloads are compared byte
 * for byte with the JPEG data that was sent, and some tests call jpeg() again with the same
 * arguments, relying on it to give the same bytes.
 */
#include "ServerFixture.h"

#include "Crypto.h"

#include <set>
#include <thread>

using ImageTest = ServerFixture;

TEST_F(ImageTest, CardsUploadListDownloadRemoveAndStaleIndex) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    EXPECT_EQ(eventMask(auth, id), "");
    std::string first = jpeg(64, 48, 1), second = jpeg(64, 48, 2);
    // imgHash is the first 12 hex digits of the SHA-256 of the body. It is optional: the second
    // upload leaves it out and is accepted as well.
    Reply up1 = upload("auth=" + auth + "&rtype=evt&EvtID=" + id + "&imgHash=" + server::Crypto::sha256Hex(first).substr(0, 12), first);
    ASSERT_EQ(up1.stat(), "OK") << up1.body;
    EXPECT_EQ(up1.json["event"]["EvtImageID"].asString(), "1");
    EXPECT_EQ(upload("auth=" + auth + "&rtype=evt&EvtID=" + id, second).json["event"]["EvtImageID"].asString(), "2");
    EXPECT_EQ(eventMask(auth, id), "11");

    Reply image = get("events/getEventImage.php?&auth=" + auth + "&EvtID=" + id + "&imgID=2&rtype=evt");
    EXPECT_EQ(image.body, second);

    Reply removed = post("events/removeEventImage.php?", "auth=" + auth + "&EvtID=" + id + "&imgID=1&rtype=evt");
    EXPECT_EQ(removed.stat(), "OK");
    // Card 2 does not move up when card 1 goes. The mask turns from 11 into 01, so a number that a
    // client already holds still means the same card.
    EXPECT_EQ(eventMask(auth, id), "01");
    Reply stale = get("events/getEventImage.php?&auth=" + auth + "&EvtID=" + id + "&imgID=1&rtype=evt");
    // Asking for a removed card is answered with ALT and the current mask, from which a client can
    // see that card 2 is still there.
    EXPECT_EQ(stale.stat(), "ALT");
    EXPECT_EQ(stale.json["event"]["EvtImageMask"].asString(), "01");
    post("events/removeEventImage.php?", "auth=" + auth + "&EvtID=" + id + "&imgID=2&rtype=evt");
    // With nothing left there is no mask to offer: a plain refusal, so no client loops on ALT.
    EXPECT_EQ(get("events/getEventImage.php?&auth=" + auth + "&EvtID=" + id + "&imgID=0&rtype=evt").errtag(), "[ERR_NOTFOUND]");
}

TEST_F(ImageTest, UploadsAreRefusedWholeWhenTheyAreNotPictures) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    std::string picture = jpeg(32, 32, 1);
    // Each case departs from a valid upload in one respect, so the expected tag points to that one
    // check.
    struct Case {
        std::string query, body, errtag;
    } cases[] = {
        {"auth=" + auth + "&rtype=evt&EvtID=" + id, "", "[ERR_IMAGE]"},
        {"auth=" + auth + "&rtype=evt&EvtID=" + id, "GIF89a not a picture", "[ERR_IMAGE]"},
        {"auth=" + auth + "&rtype=evt&EvtID=" + id, picture.substr(0, picture.size() / 2), "[ERR_IMAGE]"},
        {"auth=" + auth + "&rtype=evt&EvtID=" + id + "&imgHash=000000000000", picture, "[ERR_UPFAIL]"},
        {"auth=" + auth + "&rtype=evt&EvtID=" + id, std::string(17 * 1024 * 1024, 'x'), "[ERR_TOOBIG]"},
        {"auth=" + auth + "&rtype=photo2&EvtID=" + id, picture, "[ERR_PARAM]"},
        {"auth=" + auth + "&rtype=evt&EvtID=..%2F..%2Fetc", picture, "[ERR_PARAM]"},
        {"auth=" + auth + "&rtype=evt&EvtID=19999999999", picture, "[ERR_NOTFOUND]"},
        {"auth=" + auth + "&rtype=ibx&email=nobody%40example.com", picture, "[ERR_NOTFOUND]"},
        {"auth=bogus&rtype=evt&EvtID=" + id, picture, "[ERR_AUTH]"},
    };
    for (const auto& c : cases) {
        Reply r = upload(c.query, c.body);
        // The service reports a refusal inside the body, so the HTTP status stays 200 even for a
        // bad token. A status of its own comes only from the transport limit tested below.
        EXPECT_EQ(r.status, 200) << c.query;
        EXPECT_EQ(r.errtag(), c.errtag) << c.query << " -> " << r.body;
    }
    // Read after all the cases, so a picture kept by a refused upload to this event would show up
    // as a 1.
    EXPECT_EQ(eventMask(auth, id), "") << "nothing was stored";
    // Over the transport limit the request is refused before it reaches the service.
    Reply huge = upload("auth=" + auth + "&rtype=evt&EvtID=" + id, std::string(18 * 1024 * 1024, 'x'));
    // 17 MiB in the cases above still reached the service and got its ERR_TOOBIG; 18 MiB is
    // stopped earlier, with a plain HTTP status and no error tag to rely on.
    EXPECT_EQ(huge.status, 413);
}

TEST_F(ImageTest, RightsFollowTheManagementLevel) {
    std::string alice = registerUser("alice"), bob = registerUser("bob");
    std::string id = createEvent(alice);
    std::string picture = jpeg(32, 32, 3);
    ASSERT_EQ(upload("auth=" + alice + "&rtype=evt&EvtID=" + id, picture).stat(), "OK");
    // A stranger (level 1) may look but not add, delete or reorder.
    EXPECT_EQ(eventMask(bob, id), "1");
    EXPECT_EQ(get("events/getEventImage.php?&auth=" + bob + "&EvtID=" + id + "&imgID=1&rtype=evt").body, picture);
    EXPECT_EQ(upload("auth=" + bob + "&rtype=evt&EvtID=" + id, picture).errtag(), "[ERR_RIGHTS]");
    EXPECT_EQ(upload("auth=" + bob + "&rtype=photo&EvtID=" + id, picture).errtag(), "[ERR_RIGHTS]");
    EXPECT_EQ(post("events/removeEventImage.php?", "auth=" + bob + "&EvtID=" + id + "&imgID=1&rtype=evt").errtag(), "[ERR_RIGHTS]");
    // The order and the mask are empty, yet the answer must be about Bob's rights and not about
    // the parameters.
    EXPECT_EQ(post("events/modifyDisplayOrder.php?", "auth=" + bob + "&EvtID=" + id + "&rtype=photo&dispOrd=&EvtMask=").errtag(), "[ERR_RIGHTS]");
    // A guest of the demonstration event may add cards there but not gallery photos.
    EXPECT_EQ(upload("auth=" + bob + "&rtype=evt&EvtID=20000000053", picture).stat(), "OK");
    EXPECT_EQ(upload("auth=" + bob + "&rtype=photo&EvtID=20000000053", picture).errtag(), "[ERR_RIGHTS]");
}

TEST_F(ImageTest, GalleryOrderAndVisibility) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    for (int i = 1; i <= 3; ++i) {
        Reply r = upload("auth=" + auth + "&rtype=photo&EvtID=" + id, jpeg(40, 30, i));
        // The rest of the test addresses photos as 1, 2 and 3, so it stops if the numbering is
        // different.
        ASSERT_EQ(r.json["event"]["EvtImageID"].asString(), std::to_string(i));
    }
    Reply list = post("events/getImageCount.php?", "auth=" + auth + "&EvtID=" + id + "&rtype=photo");
    EXPECT_EQ(list.json["event"]["EvtPhotoMask"].asString(), "111");
    EXPECT_EQ(list.json["event"]["EvtPhotoDisplayOrder"].asString(), "1,2,3");
    // dispOrd holds one position for each 1 in the mask, not photo numbers. With mask 101 and
    // order 2,1, photo 1 is shown second, photo 3 first, and photo 2 is hidden.
    Reply saved = post("events/modifyDisplayOrder.php?", "auth=" + auth + "&EvtID=" + id + "&rtype=photo&dispOrd=2,1&EvtMask=101");
    EXPECT_EQ(saved.stat(), "OK") << saved.body;
    list = post("events/getImageCount.php?", "auth=" + auth + "&EvtID=" + id + "&rtype=photo");
    EXPECT_EQ(list.json["event"]["EvtPhotoMask"].asString(), "101");
    EXPECT_EQ(list.json["event"]["EvtPhotoDisplayOrder"].asString(), "2,1");
    EXPECT_EQ(get("images/getMemoImage.php?&auth=" + auth + "&EvtID=" + id + "&imgID=3&rtype=photo").body, jpeg(40, 30, 3));
    // Photo 2 was hidden by the mask, not removed by a request, and is answered with ALT just like
    // a removed card.
    EXPECT_EQ(get("images/getMemoImage.php?&auth=" + auth + "&EvtID=" + id + "&imgID=2&rtype=photo").stat(), "ALT");
    // Counts that do not match the mask, or a mask longer than the gallery, change nothing.
    for (std::string bad : {"dispOrd=1&EvtMask=101", "dispOrd=1,2,3,4&EvtMask=1111", "dispOrd=1&EvtMask=1x1"}) {
        // In turn: one position for two visible photos, four entries for a gallery of three, and a
        // mask with a character other than 0 and 1.
        EXPECT_EQ(post("events/modifyDisplayOrder.php?", "auth=" + auth + "&EvtID=" + id + "&rtype=photo&" + bad).errtag(), "[ERR_PARAM]") << bad;
    }
    EXPECT_EQ(post("events/getImageCount.php?", "auth=" + auth + "&EvtID=" + id + "&rtype=photo").json["event"]["EvtPhotoMask"].asString(), "101");
    // A new photo follows the highest visible order.
    upload("auth=" + auth + "&rtype=photo&EvtID=" + id, jpeg(40, 30, 4));
    // The highest position in 2,1 is 2, so photo 4 gets 3. Hidden photo 2 has no entry, which is
    // why three positions describe four photos.
    EXPECT_EQ(post("events/getImageCount.php?", "auth=" + auth + "&EvtID=" + id + "&rtype=photo").json["event"]["EvtPhotoDisplayOrder"].asString(), "2,1,3");
}

TEST_F(ImageTest, ConcurrentUploadsToOneEventGetDistinctNumbers) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    const int threads = 6, each = 4;
    std::vector<std::thread> workers;
    // Sized before the threads start. Each thread appends only to its own inner vector and the
    // outer one never grows, so no lock is needed.
    std::vector<std::vector<std::string>> ids(threads);
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; the
        // other names outlive the threads, which are joined below.
        workers.emplace_back([&, t] {
            // Each thread opens its own client, so that the uploads can overlap at the server and
            // do not share one connection.
            httplib::Client c("127.0.0.1", host->port());
            for (int i = 0; i < each; ++i) {
                std::string path = basePath + "images/uploadMemo.php?auth=" + auth + "&rtype=evt&EvtID=" + id;
                auto r = c.Post(path.c_str(), jpeg(24, 24, t), "application/octet-stream");
                // A request without a response adds nothing, and so shows later as a count below
                // 24.
                if (r) ids[t].push_back(parse(r->body)["event"]["EvtImageID"].asString());
            }
        });
    }
    for (auto& w : workers) w.join();
    std::set<std::string> all;
    for (const auto& v : ids) all.insert(v.begin(), v.end());
    // The set drops duplicates, so 6 * 4 = 24 entries mean that no two uploads were given the same
    // number.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * each));
    // An answer without EvtImageID reads as an empty string, which the set would otherwise count
    // as one of the numbers.
    EXPECT_EQ(all.count(""), 0u);
    // Twenty-four ones and no 0 show that the numbers run from 1 to 24 without a gap.
    EXPECT_EQ(eventMask(auth, id), std::string(threads * each, '1'));
}

TEST_F(ImageTest, OnTheDemonstrationEventTheUploaderMayRemoveTheirOwnCard) {
    std::string alice = registerUser("alice"), bob = registerUser("bob");
    const std::string demo = "20000000053";
    Reply added = upload("auth=" + alice + "&rtype=evt&EvtID=" + demo, jpeg(32, 32, 4));
    ASSERT_EQ(added.stat(), "OK") << added.body;
    std::string idx = added.json["event"]["EvtImageID"].asString();
    auto remove = [&](const std::string& auth, const std::string& which) {
        return post("events/removeEventImage.php?", "auth=" + auth + "&EvtID=" + demo + "&imgID=" + which + "&rtype=evt");
    };
    // Bob has to try before Alice removes the card; afterwards there would be nothing left to
    // refuse him.
    EXPECT_EQ(remove(bob, idx).errtag(), "[ERR_RIGHTS]") << "only the uploader";
    EXPECT_EQ(remove(alice, "1").errtag(), "[ERR_RIGHTS]") << "the seeded cards stay";
    Reply removed = remove(alice, idx);
    EXPECT_EQ(removed.stat(), "OK") << removed.body;
    // The ten seeded cards are untouched, and the removed card 11 leaves a 0 at the end of the
    // mask.
    EXPECT_EQ(eventMask(bob, demo), std::string(10, '1') + "0");
    // On other events removing stays with the managers.
    std::string id = createEvent(alice);
    post("invite/sendInvite.php?", "auth=" + alice + "&email=bob%40example.com&fca=true&rtype=evt&InvMgmtLvl=2&InvType=1&EvtID=" + id + "&InvMessage=");
    std::string hash = post("invite/getInviteList.php?", "auth=" + bob + "&rtype=ibx").json["invlst"]["invite"][0]["InvHash"].asString();
    // Accepting makes Bob a guest of level 2, which the upload below needs: a stranger may not add
    // cards.
    ASSERT_EQ(post("invite/acceptInvite.php?", "auth=" + bob + "&InvHash=" + hash).stat(), "OK");
    Reply own = upload("auth=" + bob + "&rtype=evt&EvtID=" + id, jpeg(32, 32, 5));
    ASSERT_EQ(own.stat(), "OK") << own.body;
    // Card 1 is Bob's own, the first on this event. He holds the same level 2 as on the
    // demonstration event, but here being the uploader is not enough.
    EXPECT_EQ(post("events/removeEventImage.php?", "auth=" + bob + "&EvtID=" + id + "&imgID=1&rtype=evt").errtag(), "[ERR_RIGHTS]");
}
