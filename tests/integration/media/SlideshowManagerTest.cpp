#include "MediaTestFixture.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "media/EventThumbnail.h"
#include "media/SlideshowManager.h"
#include "service/URLConnection.h"

#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneInspector.h"

#include <json/json.h>

#include <turbojpeg.h>

namespace {

// The pointer is used unchecked throughout, so call this after openEvent().
SlideshowManager* manager() { return SlideshowManager::existingInstance(); }

// Green at the left edge, red in the top 40 %, blue below: a thumbnail that crops anywhere
// but the top centre shows green or blue where it should show red.
engine::Image banded(int width, int height) {
    // Starts all blue and paints over it. The green test comes first, so the strip runs the full
    // height, through the red band too. At 400 x 300 green covers x below 40 and red covers y
    // below 120.
    engine::Image image = MediaTest::solid(width, height, 0, 0, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            if (x < width / 10) {
                p[0] = 0, p[1] = 255, p[2] = 0;
            } else if (y < height * 4 / 10) {
                p[0] = 255, p[1] = 0, p[2] = 0;
            }
        }
    }
    return image;
}

// Each channel may be off by up to 39, since JPEG is lossy: for an expected 255 anything from 216
// passes. The ASSERT leaves only this helper, so the calling test carries on after an empty image.
void expectColour(const engine::Image& image, int x, int y, int r, int g, int b) {
    ASSERT_FALSE(image.empty());
    const std::uint8_t* p = image.pixel(x, y);
    EXPECT_TRUE(std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40)
        << "at (" << x << "," << y << ") of " << image.width << "x" << image.height << " expected " << r << "," << g
        << "," << b << " found " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
}

// Fills the parsed value and the raw text alike, as a reply from the service would have both.
// Changing the value afterwards does not change the text.
ResponsePackage galleryReply(const std::string& mask, const std::string& orders) {
    ResponsePackage package;
    package.value["stat"] = "OK";
    package.value["event"]["EvtPhotoMask"] = mask;
    package.value["event"]["EvtPhotoDisplayOrder"] = orders;
    package.response = package.value.toStyledString();
    return package;
}

// Writes the list in its stored order as id:order, with an "h" for hidden, so one string
// comparison covers ids, orders, visibility and sequence. "1:2 2:999999h" is photo 1 at order 2,
// then photo 2 hidden and without an order.
std::string describe(const std::vector<UploadGalleryImage>& gallery) {
    std::string out;
    for (const UploadGalleryImage& image : gallery) {
        if (!out.empty()) out += " ";
        out += std::to_string(image.imageID) + ":" + std::to_string(image.displayOrder) + (image.hidden ? "h" : "");
    }
    return out;
}

// A greyscale JPEG of any size without a full RGBA buffer in between.
std::vector<std::uint8_t> largeGreyJpeg(int width, int height) {
    // One byte per pixel: 12000 x 9000 takes 108 MB here against 432 MB as RGBA. The cast makes
    // the product a size_t, so it cannot overflow int.
    std::vector<unsigned char> grey(static_cast<size_t>(width) * height, 128);
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A null buffer with size 0 lets TurboJPEG allocate the output, which is why it must go back
    // through tjFree after the copy. Pitch 0 means rows without padding.
    tjCompress2(handle, grey.data(), width, 0, height, TJPF_GRAY, &buffer, &size, TJSAMP_GRAY, 75, 0);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    tjFree(buffer);
    tjDestroy(handle);
    return out;
}

} // namespace

// Follows the whole path from the service to disk, textures and delegate calls. The large picture
// shows where the crop falls, the small one shows that a thumbnail is limited by its source.
TEST_F(MediaTest, OpeningAnEventFetchesItsImagesAndGalleryWithThumbnails) {
    auto first = jpeg(banded(400, 300));
    auto second = jpeg(solid(100, 80, 200, 200, 0));
    uploadPicture("evt", first);
    uploadPicture("evt", second);
    uploadPicture("photo", first);
    uploadPicture("photo", second);

    openEvent();
    runFor(6);

    const std::string e = eventID;
    EXPECT_EQ(bytes("Slideshow_" + e + "_full_1.jpg"), first) << "the download is kept byte for byte";
    EXPECT_EQ(bytes("Slideshow_" + e + "_full_2.jpg"), second);
    EXPECT_EQ(bytes("UploadGallery_" + e + "_1_full.jpg"), first);
    EXPECT_EQ(bytes("UploadGallery_" + e + "_2_full.jpg"), second);

    // Slide: side min(0.11 x 1200, w, h), the top 40 % of the picture scaled to 2.5 sides, centred.
    engine::Image slide = picture("Slideshow_" + e + "_tbn_1.jpg");
    // Side is min(132, 400, 300) = 132. The height of 300 is scaled to 330, which makes the red
    // band 132 high, just enough to fill the square. The width becomes 440, so the centred cut
    // starts at 154, well past the 44 pixels of green.
    ASSERT_EQ(slide.width, 132);
    ASSERT_EQ(slide.height, 132);
    for (auto [x, y] : {std::pair{2, 2}, {129, 2}, {2, 127}, {129, 127}}) expectColour(slide, x, y, 255, 0, 0);
    // For the 100 x 80 picture the height is the smallest of the three limits.
    EXPECT_EQ(picture("Slideshow_" + e + "_tbn_2.jpg").width, 80);
    // Photo: side 0.18 x 1200 unless the shorter edge is under 0.09 x 1200; the whole height shows.
    engine::Image photo = picture("UploadGallery_" + e + "_1_tbn.jpg");
    // 0.18 x 1200 = 216, and the shorter edge of 300 is above the limit of 108. Scaled to that
    // height the picture is 288 wide, so the cut starts at 36, past the green strip of about 29.
    // Red ends near row 86, hence red corners above and blue below.
    ASSERT_EQ(photo.width, 216);
    ASSERT_EQ(photo.height, 216);
    expectColour(photo, 3, 3, 255, 0, 0);
    expectColour(photo, 212, 3, 255, 0, 0);
    expectColour(photo, 3, 212, 0, 0, 255);
    // Here the shorter edge, 80, is under 108 and becomes the side itself.
    EXPECT_EQ(picture("UploadGallery_" + e + "_2_tbn.jpg").width, 80);

    EXPECT_EQ(SlideshowManager::getNumSlides(), 2);
    EXPECT_EQ(SlideshowManager::getNumUploads(), 2);
    // Indexes start at 0 while file names start at 1: index 1 is the 80 pixel thumbnail of image
    // 2, and index 2 is past the end.
    auto texture = SlideshowManager::getSlideAtIndex(1, true);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelsWide(), 80);
    EXPECT_FALSE(SlideshowManager::getSlideAtIndex(2, true));
    ASSERT_TRUE(SlideshowManager::getUploadTexture(0, ImageType::Full));
    EXPECT_EQ(SlideshowManager::getUploadTexture(0, ImageType::Full)->getPixelsWide(), 400);
    EXPECT_FALSE(SlideshowManager::getUploadTexture(2, ImageType::Full));

    EXPECT_EQ(recorder.countOf("count 2"), 1);
    EXPECT_EQ(recorder.countOf("slide 1"), 1);
    EXPECT_EQ(recorder.countOf("slide 2"), 1);
    EXPECT_EQ(recorder.countOf("gallery"), 3) << "the list, then each thumbnail";

    // A scene change forgets the delegate.
    engine::RefPtr<MediaTestScene> next(new MediaTestScene());
    SceneManager::changeToScene(next.get(), TRANSITION_NONE, false);
    EXPECT_EQ(manager()->delegate, nullptr);
}

// The image request totals taken after the first opening must stay the same through a reopening, a
// minute of refreshes and a switch away and back.
TEST_F(MediaTest, ReopeningAnEventDownloadsNothingAgain) {
    uploadPicture("evt", jpeg(banded(400, 300)));
    uploadPicture("evt", jpeg(solid(120, 90, 9, 9, 9)));
    uploadPicture("photo", jpeg(solid(300, 200, 50, 90, 9)));
    openEvent();
    runFor(5);
    ASSERT_EQ(requestsTo("getEventImage"), 2);
    ASSERT_EQ(requestsTo("getMemoImage"), 1);

    // The same event again: the state is kept, a minute passes with its count and list refreshes.
    openEvent();
    runFor(65);
    // Shows that the refreshes really ran, so the unchanged totals below do not come from an idle
    // manager.
    EXPECT_GE(requestsTo("getImageCount"), 4);
    EXPECT_EQ(requestsTo("getEventImage"), 2);
    EXPECT_EQ(requestsTo("getMemoImage"), 1);

    // Another event and back: the state starts over, the files on disk are used. A thumbnail
    // that went missing is drawn again from the cached picture.
    std::filesystem::remove(file("Slideshow_" + eventID + "_tbn_2.jpg"));
    // Leaving the event first is what makes the state start over; opening the same event directly
    // keeps it, as above.
    Globals::getInstance()->eventID = "";
    SlideshowManager::changeEvent();
    openEvent();
    runFor(5);
    EXPECT_EQ(requestsTo("getEventImage"), 2);
    EXPECT_EQ(requestsTo("getMemoImage"), 1);
    // Drawn from the 120 x 90 picture, so min(132, 120, 90) = 90.
    EXPECT_EQ(picture("Slideshow_" + eventID + "_tbn_2.jpg").width, 90);
    // A slide found on disk is marked as downloaded just like a fetched one.
    EXPECT_EQ(manager()->downloadedSlides, (std::vector<bool>{true, true}));
}

TEST_F(MediaTest, UploadingHidingAndSavingTheGallery) {
    openEvent();
    runFor(1);
    ASSERT_EQ(SlideshowManager::getNumUploads(), 0);
    auto photo = jpeg(solid(160, 120, 10, 200, 10));
    SlideshowManager::uploadGalleryImage(photo, "");
    ASSERT_TRUE(settle());
    EXPECT_EQ(describe(manager()->uploadGallery), "1:1") << "into an empty gallery the photo takes order 1";
    EXPECT_EQ(recorder.countOf("uploaded 1"), 1);
    runFor(2);
    EXPECT_EQ(bytes("UploadGallery_" + eventID + "_1_full.jpg"), photo) << "the new photo is fetched back";
    EXPECT_TRUE(exists("UploadGallery_" + eventID + "_1_tbn.jpg"));

    // Two photos at once go one after the other: the service numbers them in the order they
    // arrive, and the list, whose positions are the mask's, must hold them in that order.
    SlideshowManager::uploadGalleryImage(jpeg(solid(160, 120, 1, 2, 3)), "Uploading...");
    SlideshowManager::uploadGalleryImage(jpeg(solid(160, 120, 4, 5, 6)), "");
    EXPECT_EQ(requestsTo("uploadMemo"), 2) << "the second photo waits for the first reply";
    ASSERT_TRUE(settle());
    EXPECT_EQ(requestsTo("uploadMemo"), 3);
    EXPECT_EQ(describe(manager()->uploadGallery), "1:1 2:2 3:3");
    EXPECT_EQ(galleryState(), "111|1,2,3");

    // Second photo hidden, the others ordered 2 and 1.
    auto& gallery = *SlideshowManager::uploadGalleryList();
    gallery[0].displayOrder = 2;
    gallery[2].displayOrder = 1;
    SlideshowManager::deleteGalleryImageAtIndex(1);
    SlideshowManager::deleteGalleryImageAtIndex(7); // outside: nothing
    SlideshowManager::saveUploadGallery();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("upload mask: 101"));
    EXPECT_TRUE(logged("display orders: 2,1"));
    EXPECT_EQ(galleryState(), "101|2,1");

    // Read back from the service, the list is the same; a new photo follows the highest visible order.
    openEvent();
    ASSERT_TRUE(settle());
    EXPECT_EQ(describe(manager()->uploadGallery), "1:2 2:999999h 3:1");
    SlideshowManager::uploadGalleryImage(jpeg(solid(90, 90, 7, 7, 7)), "");
    ASSERT_TRUE(settle());
    EXPECT_EQ(describe(manager()->uploadGallery), "1:2 2:999999h 3:1 4:3");

    // Bytes the service refuses: the user is told, nothing is added.
    SlideshowManager::uploadGalleryImage(std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}, "");
    ASSERT_TRUE(settle());
    EXPECT_EQ(SlideshowManager::getNumUploads(), 4);
    engine::Director::getInstance().mainLoop(0);
    EXPECT_TRUE(engine::SceneInspector::anyTextContains(engine::Director::getInstance().getRunningScene(),
                                                        "Your image failed to send."));

    // Neither a refused photo nor one that never went out for want of a network holds back the next.
    URLConnection::setNetworkStateSource([] { return false; });
    SlideshowManager::uploadGalleryImage(jpeg(solid(90, 90, 8, 8, 8)), "");
    URLConnection::setNetworkStateSource([] { return true; });
    SlideshowManager::uploadGalleryImage(jpeg(solid(90, 90, 9, 9, 9)), "");
    ASSERT_TRUE(settle());
    EXPECT_EQ(describe(manager()->uploadGallery), "1:2 2:999999h 3:1 4:3 5:4");
}

TEST_F(MediaTest, GalleryListFromMaskAndDisplayOrders) {
    openEvent();
    ASSERT_TRUE(settle());
    // Orders are dealt out to visible photos only. For 1011 with 3,1,2 the photos 1, 3 and 4 take
    // 3, 1 and 2, while hidden photo 2 takes none and gets 999999. When the orders run out, as in
    // 111 with 5, the remaining photos get 999999 but stay visible.
    struct Case {
        const char* mask;
        const char* orders;
        const char* gallery;
    } cases[] = {
        {"1011", "3,1,2", "1:3 2:999999h 3:1 4:2"},
        {"111", "5", "1:5 2:999999 3:999999"},
        {"11", ",,4,,7,", "1:4 2:7"},              // empty pieces are dropped
        {"1x1", "a,2", "1:999999 2:2 3:999999"},    // not a number: no order; other characters count as visible
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The cases share one manager, so each reply must replace the list of the case before; the
        // last one empties it.
        manager()->didGetUploadGalleryList(galleryReply(c.mask, c.orders));
        EXPECT_EQ(describe(manager()->uploadGallery), c.gallery) << c.mask << " / " << c.orders;
    }
    // Replies without both members leave the list alone.
    manager()->didGetUploadGalleryList(galleryReply("11", "1,2"));
    ResponsePackage partial = galleryReply("1", "1");
    // Removed from the parsed value only; the response text still has it.
    partial.value["event"].removeMember("EvtPhotoDisplayOrder");
    manager()->didGetUploadGalleryList(partial);
    manager()->didGetUploadGalleryList(ResponsePackage());
    EXPECT_EQ(describe(manager()->uploadGallery), "1:1 2:2");
}

// Nine slides and one visible photo make exactly ten. Hiding the photo leaves nine, which is too
// few.
TEST_F(MediaTest, PhotobookNeedsTenImagesCountingVisiblePhotosOnly) {
    openEvent();
    ASSERT_TRUE(settle());
    manager()->numSlides = 9;
    manager()->uploadGallery = {UploadGalleryImage(eventID, 1, 1, false)};
    EXPECT_TRUE(SlideshowManager::hasEnoughImagesForPhotobook());
    manager()->uploadGallery[0].hidden = true;
    EXPECT_FALSE(SlideshowManager::hasEnoughImagesForPhotobook());
    // Back to the event's real count, as the nine slides were only set by hand.
    manager()->numSlides = 0;
}

TEST_F(MediaTest, AFailedImageWaitsForTheNextCountAndIsSkippedAfterSixFailures) {
    uploadPicture("evt", jpeg(solid(64, 64, 1, 1, 1)));
    uploadPicture("evt", jpeg(solid(64, 64, 2, 2, 2)));
    openEvent();
    runFor(0.25); // the count arrives; no image asked for yet
    ASSERT_EQ(manager()->numSlides, 2);
    ASSERT_EQ(requestsTo("getEventImage"), 0);
    post("events/removeEventImage.php?", "auth=" + auth + "&EvtID=" + eventID + "&imgID=1&rtype=evt");

    runFor(1); // image 1 is gone: the service answers "ALT"
    EXPECT_TRUE(logged("Error: failed to download slide with index: 1"));
    EXPECT_FALSE(manager()->countReceived);
    EXPECT_EQ(manager()->downloadFailures, 1);
    runFor(55);
    EXPECT_EQ(requestsTo("getEventImage"), 1) << "nothing is asked for until the next count";
    runFor(10); // the next count lists image 2 only, which then comes
    EXPECT_EQ(manager()->numSlides, 1);
    EXPECT_TRUE(exists("Slideshow_" + eventID + "_full_2.jpg"));
    EXPECT_FALSE(exists("Slideshow_" + eventID + "_full_1.jpg"));

    // Six bad replies in a row at one position: the sixth moves on.
    manager()->downloadIndex = 0;
    manager()->downloadedSlides = {false};
    manager()->downloadFailures = 0;
    ResponsePackage bad;
    bad.response = "not a picture";
    bad.urlParams = {{"auth", auth}, {"EvtID", eventID}, {"imgID", "2"}, {"rtype", "evt"}};
    for (int i = 1; i <= 5; ++i) {
        manager()->didGetNextSlide(bad);
        EXPECT_TRUE(manager()->slideDownloadPending) << "pending until the picture thread answers";
        ASSERT_TRUE(settle());
        EXPECT_FALSE(manager()->slideDownloadPending);
        EXPECT_EQ(manager()->downloadFailures, i);
        EXPECT_EQ(manager()->downloadIndex, 0);
    }
    manager()->didGetNextSlide(bad);
    ASSERT_TRUE(settle());
    EXPECT_EQ(manager()->downloadFailures, 0);
    EXPECT_EQ(manager()->downloadIndex, 1);

    // A reply naming another event is skipped without counting as a failure.
    manager()->downloadIndex = 0;
    bad.urlParams = {{"auth", auth}, {"EvtID", "20000000053"}, {"imgID", "2"}, {"rtype", "evt"}};
    manager()->downloadFailures = 3;
    manager()->didGetNextSlide(bad);
    EXPECT_EQ(manager()->downloadFailures, 0);
    EXPECT_EQ(manager()->downloadIndex, 1);
}

TEST_F(MediaTest, ACountAskedForBeforeAnEventChangeIsIgnored) {
    uploadPicture("evt", jpeg(solid(64, 64, 1, 1, 1)));
    uploadPicture("evt", jpeg(solid(64, 64, 2, 2, 2)));
    openEvent();
    ASSERT_TRUE(settle());
    // The request carries the old event's id. No frame runs before the switch below, so its reply
    // is handled when the new event is already open.
    manager()->updateSlideshowCount();
    // The user opens the demonstration event while the count is on its way.
    Globals::getInstance()->eventID = "20000000053";
    SlideshowManager::changeEvent();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("ignoring an image count of another event"));
    // The old event has two images, and that number must not reach the new event.
    EXPECT_EQ(manager()->numSlides, 0);
    EXPECT_FALSE(manager()->countReceived);
}

TEST_F(MediaTest, APictureStillBeingKeptWhenTheEventChangesIsNotShown) {
    auto picture = jpeg(solid(120, 90, 9, 9, 9));
    uploadPicture("photo", picture);
    openEvent();
    ASSERT_TRUE(settle());
    ASSERT_EQ(SlideshowManager::getNumUploads(), 1);
    const std::string first = eventID;
    ResponsePackage slide;
    slide.response.assign(picture.begin(), picture.end());
    slide.urlParams = {{"auth", auth}, {"EvtID", first}, {"imgID", "1"}, {"rtype", "evt"}};
    manager()->didGetNextSlide(slide);
    ResponsePackage photo;
    photo.response = slide.response;
    photo.urlParams = {{"auth", auth}, {"EvtID", first}, {"imgID", "1"}, {"rtype", "photo"}};
    manager()->didGetNextUploadGalleryImage(photo, 0);
    // Both are on the picture thread; their answers wait for the main thread.
    EXPECT_GE(engine::RenderTexture::pendingSaves(), 2);
    Globals::getInstance()->eventID = "20000000053";
    SlideshowManager::changeEvent();
    recorder.calls.clear();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("an event image was kept after the event changed"));
    EXPECT_TRUE(logged("a gallery photo was kept after the event changed"));
    // The files are that event's own cache; nothing of it reaches this event's state or screen.
    EXPECT_EQ(bytes("Slideshow_" + first + "_full_1.jpg"), picture);
    EXPECT_FALSE(exists("Slideshow_" + first + "_tbn_1.jpg"));
    EXPECT_FALSE(exists("UploadGallery_" + first + "_1_tbn.jpg"));
    EXPECT_EQ(recorder.countOf("slide"), 0);
    EXPECT_EQ(manager()->downloadFailures, 0);
    EXPECT_EQ(manager()->galleryDownloadFailures, 0);
    EXPECT_FALSE(manager()->slideDownloadPending);
}

TEST_F(MediaTest, AFullDiskKeepsNoPartOfAPictureAndTheDownloadIsRetried) {
    auto picture = jpeg(solid(200, 150, 30, 60, 90));
    uploadPicture("evt", picture);
    // Refusing the rename makes every save fail at its last step, after the data has been written.
    engine::FileUtils::getInstance().setBeforeRenameHook([](const std::string&) { return false; });
    openEvent();
    runFor(2);
    EXPECT_TRUE(logged("Error: @SlideshowManager::didGetNextSlide - failed to save"));
    // Looks for the text anywhere in the name, so a leftover temporary file named after the
    // picture is found too.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("Slideshow_"), std::string::npos) << entry.path();
    EXPECT_EQ(manager()->downloadedSlides, std::vector<bool>{false});

    // The hook belongs to the shared FileUtils instance and would make the retry fail as well.
    engine::FileUtils::getInstance().setBeforeRenameHook(nullptr);
    // Long enough for the next count, which a failed download has to wait for.
    runFor(62);
    EXPECT_EQ(bytes("Slideshow_" + eventID + "_full_1.jpg"), picture);
    EXPECT_TRUE(exists("Slideshow_" + eventID + "_tbn_1.jpg"));
}

TEST_F(MediaTest, ThumbnailSizesAndPicturesThatAreNoPictures) {
    using Kind = EventThumbnail::Kind;
    struct Case {
        Kind kind;
        int width, height, side;
    } cases[] = {
        {Kind::Slide, 4000, 3000, 132}, {Kind::Slide, 100, 80, 80}, {Kind::Slide, 1, 1, 1},
        {Kind::Photo, 4000, 3000, 216}, {Kind::Photo, 100, 80, 80}, {Kind::Photo, 1, 1, 1},
        {Kind::Photo, 120, 3000, 216}, // the shorter edge is 120, not under 108
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventThumbnail::side(c.kind, c.width, c.height, 1200.0f), c.side) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(EventThumbnail::scale(Kind::Slide, 4000, 3000, 1200.0f) * 3000, 330.0);

    // Drawn for real: a 1 x 1 picture and a 12 000 x 9 000 one (decoded at an eighth).
    auto tiny = jpeg(solid(1, 1, 255, 255, 255));
    auto small = EventThumbnail::decode(Kind::Slide, tiny, 1200.0f);
    ASSERT_TRUE(small) << small.error();
    auto target = EventThumbnail::render(Kind::Slide, *small, 1200.0f);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getTexture()->getPixelsWide(), 1);
    auto huge = largeGreyJpeg(12000, 9000);
    auto big = EventThumbnail::decode(Kind::Slide, huge, 1200.0f);
    ASSERT_TRUE(big) << big.error();
    EXPECT_LE(big->image.width, 1500);
    EXPECT_EQ(big->sourceWidth, 12000);
    target = EventThumbnail::render(Kind::Photo, *EventThumbnail::decode(Kind::Photo, huge, 1200.0f), 1200.0f);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getTexture()->getPixelsWide(), 216);

    // No picture, a cut-off one, and one whose header claims no pixels.
    auto cut = jpeg(solid(64, 64, 1, 2, 3));
    cut.resize(cut.size() / 2);
    std::vector<std::uint8_t> zeroSize = jpeg(solid(8, 8, 1, 2, 3));
    // SOF0 height and width (after the marker, length and precision) set to 0.
    for (size_t i = 0; i + 8 < zeroSize.size(); ++i) {
        if (zeroSize[i] == 0xFF && zeroSize[i + 1] == 0xC0) {
            std::fill(zeroSize.begin() + static_cast<long>(i) + 5, zeroSize.begin() + static_cast<long>(i) + 9, 0);
            break;
        }
    }
    for (const auto* bad : {&cut, &zeroSize}) EXPECT_FALSE(EventThumbnail::decode(Kind::Slide, *bad, 1200.0f));
    EXPECT_FALSE(EventThumbnail::decode(Kind::Photo, std::vector<std::uint8_t>{}, 1200.0f));

    // Such replies are failures, nothing is written.
    openEvent();
    ASSERT_TRUE(settle());
    for (const auto* bad : {&cut, &zeroSize}) {
        ResponsePackage reply;
        reply.response.assign(bad->begin(), bad->end());
        reply.urlParams = {{"auth", auth}, {"EvtID", eventID}, {"imgID", "1"}, {"rtype", "evt"}};
        manager()->didGetNextSlide(reply);
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(manager()->downloadFailures, 2);
    EXPECT_FALSE(exists("Slideshow_" + eventID + "_full_1.jpg"));
    EXPECT_EQ(SlideshowManager::getInstance()->getSlideTexture(""), nullptr);
    EXPECT_TRUE(logged("Error: @SlideshowManager::getSlideTexture - filename cannot be empty!"));
}

TEST_F(MediaTest, TheDemonstrationEventsCardsComeWithThumbnails) {
    // Set before openEvent, which then opens this event in place of the new one made for the test.
    // Nothing is uploaded, as the service supplies its ten cards.
    eventID = "20000000053";
    openEvent();
    runFor(12);
    ASSERT_EQ(SlideshowManager::getNumSlides(), 10);
    // Copies are kept outside the test folder, which is a fresh one for each test, so the
    // thumbnails can be looked at after the run.
    std::filesystem::path artifacts = std::filesystem::path(MEDIA_ARTIFACT_DIR);
    std::filesystem::create_directories(artifacts);
    for (int i = 1; i <= 10; ++i) {
        std::string name = "Slideshow_20000000053_tbn_" + std::to_string(i) + ".jpg";
        engine::Image thumbnail = picture(name);
        EXPECT_EQ(thumbnail.width, 132) << name;
        EXPECT_EQ(thumbnail.height, 132) << name;
        // Without overwrite_existing a second run would fail on the copies left by the first.
        std::filesystem::copy_file(file(name), artifacts / name, std::filesystem::copy_options::overwrite_existing);
    }
    // The trailing space leaves the number open, so all ten slide calls are counted.
    EXPECT_EQ(recorder.countOf("slide "), 10);
}
