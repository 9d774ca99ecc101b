// Answers from the real platform jar: they arrive on Java threads and reach the delegates on
// the main thread only.
#include "JvmTestSupport.h"

#include "bridge/CameraCaptureDelegate.h"
#include "bridge/ContactRetrieverDelegate.h"
#include "bridge/EmailSenderDelegate.h"
#include "bridge/PhotoPickerDelegate.h"

#include "engine/image/Image.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"

#include <map>

using jvmtest::JvmTest;

namespace {

struct Contacts : ContactRetrieverDelegate {
    int calls = 0;
    bool onMainThread = false;
    std::vector<Contact> contacts;
    void didGetContacts(std::vector<Contact> list) override {
        calls++;
        // The thread has to be sampled inside the callback, as the test body could not tell
        // afterwards where the call was made.
        onMainThread = engine::MainThread::isMainThread();
        contacts = std::move(list);
    }
};

struct Mail : EmailSenderDelegate {
    int calls = 0;
    bool success = false, onMainThread = false;
    std::string message, second;
    void didSendEmail(bool ok, std::string text, std::string other) override {
        calls++;
        success = ok;
        message = text;
        second = other;
        onMainThread = engine::MainThread::isMainThread();
    }
};

// Camera and photo picker answers have the same shape, so both go through record and one recorder
// serves tests of either path.
struct Picture : CameraCaptureDelegate, PhotoPickerDelegate {
    int calls = 0;
    bool onMainThread = false;
    // The reference keeps the texture alive after the callback returns, so the test can still ask
    // for its size.
    engine::RefPtr<engine::Texture> texture;
    std::string bytes;
    void didTakeCameraShot(engine::Texture* t, const unsigned char* b, std::size_t n) override {
        record(t, b, n);
    }
    void didSelectPhoto(engine::Texture* t, const unsigned char* b, std::size_t n) override {
        record(t, b, n);
    }
    void record(engine::Texture* t, const unsigned char* b, std::size_t n) {
        calls++;
        onMainThread = engine::MainThread::isMainThread();
        texture = t;
        // The bytes are copied with their length because picture data contains zero bytes. A null
        // pointer becomes an empty string.
        bytes = b ? std::string(reinterpret_cast<const char*>(b), n) : std::string();
    }
};

// Three cards hold four addresses, and the list has one entry per address, not per card. The
// second card has no FN, so its name is built from N, given name first: Ray;Bob becomes Bob Ray.
// The third ends its lines with a bare line feed, and its folded name has to come out with a
// single space.
const char* kContacts =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\n"
    "EMAIL;TYPE=INTERNET,HOME:ann@x.io\r\nEMAIL;TYPE=WORK:ann@work.io\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ray;Bob;;;\r\nORG:Acme\\, Inc.\r\nEMAIL:bob@x.io\r\nEND:VCARD\r\n"
    // vCard 2.1: bare parameters, a folded line
    "BEGIN:VCARD\nVERSION:2.1\nFN:Cy\n  Young\nEMAIL;WORK;INTERNET:cy@x.io\nEND:VCARD\n";

TEST_F(JvmTest, ASecondGetContactsReplacesTheDelegateAndTheAnswerComesOnTheMainThread) {
    jvmtest::writeFile(writable() + "contacts.vcf", kContacts);
    Contacts first, second;
    PlatformBridge::getContacts(&first);
    // Asked before any answer can have been delivered, so both answers find the second delegate in
    // place.
    PlatformBridge::getContacts(&second);
    engine::MainThread::drain(); // both requests go out; the platform answers each on its own thread
    // Waits for the platform without draining the main queue. The answers must then be pending
    // there, with the delegate still uncalled.
    ASSERT_TRUE(JvmHost::awaitIdle(5000));
    EXPECT_EQ(second.calls, 0) << "delivered on the platform's thread instead of the main thread";
    EXPECT_GT(engine::MainThread::pendingCount(), 0);
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return second.calls > 0; }));
    // Runs whatever is still queued, so that a late answer to the other request would show up in
    // the counts below.
    engine::MainThread::drain();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1) << "the delegate is forgotten after the first answer";
    EXPECT_TRUE(second.onMainThread);
    ASSERT_EQ(second.contacts.size(), 4u);
    // The columns are name, email and detail. The detail is the address type in lower case, with
    // INTERNET passed over, or the organisation with its escaped comma restored where the address
    // has no type.
    const std::string expected[4][3] = {{"Ann Lee", "ann@x.io", "home"},
                                        {"Ann Lee", "ann@work.io", "work"},
                                        {"Bob Ray", "bob@x.io", "Acme, Inc."},
                                        {"Cy Young", "cy@x.io", "work"}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(second.contacts[i].name, expected[i][0]);
        EXPECT_EQ(second.contacts[i].email, expected[i][1]);
        EXPECT_EQ(second.contacts[i].detail, expected[i][2]);
    }
}

TEST_F(JvmTest, NoAddressBookAnswersAnEmptyList) {
    Contacts delegate;
    PlatformBridge::getContacts(&delegate);
    // No contacts file was written here, yet the delegate must still be called, otherwise a screen
    // would wait for ever.
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return delegate.calls > 0; }));
    EXPECT_TRUE(delegate.contacts.empty());
}

// A tiny MIME reader: the parts of a multipart body, each as (headers, decoded body).
std::string base64Decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int bits = 0, value = 0;
    for (char c : text) {
        size_t index = alphabet.find(c);
        // Characters outside the alphabet are skipped, which covers the line breaks of a wrapped
        // body and the = padding.
        if (index == std::string::npos) continue;
        value = (value << 6) | static_cast<int>(index);
        bits += 6;
        // Each character adds six bits, and a byte leaves as soon as eight are there. For QQ==
        // both Q are 16, so value is 1040 with 12 bits; shifted right by 4 that gives 65, the
        // letter A, and the four bits left over are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// Parts are keyed by content type, so a later part replaces an earlier one of the same type.
// Nested multiparts are not opened: their body is returned as it stands.
std::map<std::string, std::string> partsByType(const std::string& message, const std::string& boundary) {
    std::map<std::string, std::string> parts;
    // The line break belongs to the marker, so the closing delimiter, which has two more dashes
    // before it, does not start a part.
    const std::string marker = "--" + boundary + "\r\n";
    for (size_t at = message.find(marker); at != std::string::npos; at = message.find(marker, at + 1)) {
        size_t start = at + marker.size();
        size_t headersEnd = message.find("\r\n\r\n", start);
        // The line break before a boundary belongs to the delimiter and not to the body, so it is
        // left out and bodies can be compared exactly.
        size_t end = message.find("\r\n--" + boundary, headersEnd);
        if (headersEnd == std::string::npos || end == std::string::npos) break;
        std::string headers = message.substr(start, headersEnd - start);
        std::string body = message.substr(headersEnd + 4, end - headersEnd - 4);
        size_t type = headers.find("Content-Type: ");
        // 14 is the length of the header name with its colon and space. Each part needs a
        // Content-Type followed by a semicolon, since the type is cut off there.
        std::string contentType = headers.substr(type + 14, headers.find(';', type) - type - 14);
        parts[contentType] = headers.find("base64") != std::string::npos ? base64Decode(body) : body;
    }
    return parts;
}

TEST_F(JvmTest, AnEmailWrittenToTheOutboxParsesBackWithBothParts) {
    Mail mail;
    const std::string html = "<p>Hello <b>Ann</b> \xE2\x80\x94 join us</p>";
    PlatformBridge::sendEmail(&mail, "ann@x.io", "Zedezada Event Invite \xE2\x9C\x93", "Hello Ann\r\nJoin us",
                              html, "");
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return mail.calls > 0; }));
    EXPECT_TRUE(mail.success) << mail.message;
    // On success the text carries the recipient and the second string stays empty. On failure both
    // carry the reason.
    EXPECT_EQ(mail.message, "ann@x.io");
    EXPECT_EQ(mail.second, "");
    EXPECT_TRUE(mail.onMainThread);

    auto files = engine::FileUtils::getInstance().listFiles(jvmtest::folders().outbox);
    ASSERT_EQ(files.size(), 1u);
    std::string message = jvmtest::readFile(jvmtest::folders().outbox + files[0]);
    size_t headerEnd = message.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos);
    // Keeps the line break of the last header, so searches that end in one also match there.
    std::string headers = message.substr(0, headerEnd + 2);
    EXPECT_NE(headers.find("\r\nTo: ann@x.io\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("From: "), std::string::npos);
    EXPECT_NE(headers.find("\r\nDate: "), std::string::npos);
    EXPECT_NE(headers.find("\r\nMessage-ID: <"), std::string::npos);
    EXPECT_NE(headers.find("MIME-Version: 1.0\r\n"), std::string::npos);
    size_t subject = headers.find("Subject: =?UTF-8?B?");
    ASSERT_NE(subject, std::string::npos) << headers;
    // 19 is the length of the text searched for above. The subject is 25 bytes, 36 characters in
    // base64, so it fits into one encoded word, whose limit is 75.
    std::string encoded = headers.substr(subject + 19, headers.find("?=", subject) - subject - 19);
    EXPECT_EQ(base64Decode(encoded), "Zedezada Event Invite \xE2\x9C\x93");
    size_t b = headers.find("multipart/alternative; boundary=\"");
    ASSERT_NE(b, std::string::npos);
    // 33 is the length of the searched text up to and including the opening quote; the boundary
    // runs to the next quote.
    std::string boundary = headers.substr(b + 33, headers.find('"', b + 33) - b - 33);
    auto parts = partsByType(message, boundary);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts["text/plain"], "Hello Ann\r\nJoin us");
    EXPECT_EQ(parts["text/html"], html);
    // The last part is found as soon as the boundary follows it, so the two dashes that end the
    // message need a check of their own.
    EXPECT_NE(message.find("--" + boundary + "--"), std::string::npos);
}

TEST_F(JvmTest, AnAttachmentTravelsAsAThirdPart) {
    // The explicit length of 7 is needed because of the zero byte. That byte and the line break
    // inside would show any handling of the attachment as text.
    const std::string picture("\xFF\xD8\x00\r\n\xFF\xD9", 7);
    // The attachment is passed by bare name below and is looked up in the writable folder.
    jvmtest::writeFile(writable() + "SocialShare.jpg", picture);
    Mail mail;
    PlatformBridge::sendEmail(&mail, "ann@x.io", "Card", "text", "<p>html</p>", "SocialShare.jpg");
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return mail.calls > 0; }));
    ASSERT_TRUE(mail.success) << mail.message;
    auto files = engine::FileUtils::getInstance().listFiles(jvmtest::folders().outbox);
    ASSERT_EQ(files.size(), 1u);
    std::string message = jvmtest::readFile(jvmtest::folders().outbox + files[0]);
    size_t b = message.find("multipart/mixed; boundary=\"");
    ASSERT_NE(b, std::string::npos);
    std::string boundary = message.substr(b + 27, message.find('"', b + 27) - b - 27);
    auto parts = partsByType(message, boundary);
    EXPECT_EQ(parts["image/jpeg"], picture);
    // The text and HTML versions travel together as one nested part beside the picture, so they do
    // not appear as parts of the outer boundary.
    EXPECT_TRUE(parts.count("multipart/alternative"));
    EXPECT_NE(message.find("filename=\"SocialShare.jpg\""), std::string::npos);
}

TEST_F(JvmTest, AnEmailThatCannotBeSentReportsTheReason) {
    Mail mail;
    // Written out as it is, the line break in the recipient would begin a second header, so the
    // whole address has to be refused.
    PlatformBridge::sendEmail(&mail, "not an address\r\nBcc: x@y.io", "S", "t", "h", "");
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return mail.calls > 0; }));
    EXPECT_FALSE(mail.success);
    EXPECT_NE(mail.message.find("Invalid recipient"), std::string::npos) << mail.message;
    EXPECT_EQ(mail.second, mail.message) << "the screens read the reason from the error text";
    PlatformBridge::sendEmail(&mail, "ann@x.io", "S", "t", "h", "missing.jpg");
    // The delegate has already been called once, so the wait is for a second call.
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return mail.calls > 1; }));
    EXPECT_FALSE(mail.success);
    EXPECT_NE(mail.message.find("Attachment not found"), std::string::npos) << mail.message;
    // Neither failure may leave a partly written message behind.
    EXPECT_TRUE(engine::FileUtils::getInstance().listFiles(jvmtest::folders().outbox).empty());
}

// Pictures need a GL context for their textures.
class JvmPictureTest : public JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        auto context = engine::EglHeadlessContext::create(16, 16);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without a context.
        ASSERT_TRUE(context.ok()) << context.error();
        m_context = std::move(context.value());
        // The Director gets a plain pointer, and ownership stays with m_context.
        engine::Director::getInstance().setContext(m_context.get());
    }
    // The test body's delegates are gone by now, so the textures they held were released while the
    // context still existed. The Director lets go of its pointer before the context is destroyed.
    void TearDown() override {
        JvmTest::TearDown();
        engine::Director::getInstance().setContext(nullptr);
        m_context.reset();
    }
    std::unique_ptr<engine::EglHeadlessContext> m_context;
};

// 16x8, left half red and right half blue, as JPEG.
std::string twoColourJpeg() {
    engine::Image image;
    image.width = 16;
    image.height = 8;
    image.pixels.resize(16 * 8 * 4);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 16; x++) {
            std::uint8_t* p = image.pixel(x, y);
            p[0] = x < 8 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 8 ? 0 : 255;
            p[3] = 255;
        }
    }
    auto bytes = image.encode(engine::ImageFormat::JPEG, 95);
    return std::string(bytes->begin(), bytes->end());
}

// The same JPEG with an EXIF segment carrying the orientation (big-endian TIFF).
std::string withOrientation(const std::string& jpeg, int orientation) {
    // Every piece has an explicit length because the zero bytes would end a plain literal. The
    // sizes are 6 for the Exif mark, 8 for the TIFF header, 2 for the entry count, 12 for the
    // single orientation entry and 4 for the offset of a next directory, which is none: 32 in all.
    std::string exif = std::string("Exif\0\0", 6) + std::string("MM\0\x2a\0\0\0\x08", 8) +
                       std::string("\0\x01", 2) + std::string("\x01\x12\0\x03\0\0\0\x01", 8) +
                       std::string(1, '\0') + std::string(1, static_cast<char>(orientation)) +
                       std::string("\0\0", 2) + std::string(4, '\0');
    // A JPEG segment length counts its own two bytes but not the marker: 32 + 2 = 34, written as
    // 00 22.
    size_t length = exif.size() + 2;
    std::string segment =
        std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + exif;
    // The segment goes directly behind the two-byte start marker, and the rest of the picture is
    // left untouched.
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

TEST_F(JvmPictureTest, TheCameraDeliversTheChosenPictureAndTheFileIsRemoved) {
    const std::string source = jvmtest::folders().root + "photo.jpg";
    const std::string jpeg = twoColourJpeg();
    jvmtest::writeFile(source, jpeg);
    ASSERT_TRUE(JvmHost::setNextPhoto(source));
    Picture delegate;
    PlatformBridge::bringUpCamera(&delegate);
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return delegate.calls > 0; }));
    EXPECT_TRUE(delegate.onMainThread);
    ASSERT_TRUE(delegate.texture);
    EXPECT_EQ(delegate.texture->getPixelsWide(), 16);
    EXPECT_EQ(delegate.texture->getPixelsHigh(), 8);
    EXPECT_EQ(delegate.bytes, jpeg) << "an upright JPEG keeps its bytes";
    // The picture is handed over through this file, and one left lying there could be taken for
    // the answer to a later request.
    EXPECT_FALSE(engine::FileUtils::getInstance().isFileExist(writable() + AndroidBridge::kPictureFileName));
    // The delegate lives on this test's stack, so the bridge must not keep its address once the
    // answer is in.
    EXPECT_EQ(PlatformBridge::getInstance()->cameraDelegate, nullptr);
}

// 16x8 in four quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
std::string quadrantJpeg() {
    engine::Image image;
    image.width = 16;
    image.height = 8;
    image.pixels.resize(16 * 8 * 4);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 16; x++) {
            std::uint8_t* p = image.pixel(x, y);
            // Four different corners are needed because halves of two colours would look the same
            // after some flips. Bottom right satisfies all three colour conditions and so becomes
            // white.
            bool right = x >= 8, bottom = y >= 4;
            p[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
            p[1] = right ? 255 : 0;
            p[2] = bottom ? 255 : 0;
            p[3] = 255;
        }
    }
    auto bytes = image.encode(engine::ImageFormat::JPEG, 95);
    return std::string(bytes->begin(), bytes->end());
}

char colourAt(const engine::Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    // The middle threshold absorbs JPEG losses. A mixture such as red with green gives a question
    // mark, which matches no expected corner.
    bool r = p[0] > 128, g = p[1] > 128, b = p[2] > 128;
    if (r && g && b) return 'W';
    if (r && !g && !b) return 'R';
    if (g && !r && !b) return 'G';
    if (b && !r && !g) return 'B';
    return '?';
}

TEST_F(JvmPictureTest, EveryExifOrientationIsTurnedUpright) {
    struct Case {
        int orientation;
        const char* corners; // upright top-left, top-right, bottom-left
    };
    // Orientation 6 needs a quarter turn clockwise: the stored bottom left, blue, comes to the top
    // left, the stored top left, red, to the top right, and the stored bottom right, white, to the
    // bottom left, hence BRW.
    const Case cases[] = {{1, "RGB"}, {2, "GRW"}, {3, "WBG"}, {4, "BWR"},
                          {5, "RBG"}, {6, "BRW"}, {7, "WGB"}, {8, "GWR"}};
    const std::string source = jvmtest::folders().root + "oriented.jpg";
    for (const Case& c : cases) {
        jvmtest::writeFile(source, withOrientation(quadrantJpeg(), c.orientation));
        ASSERT_TRUE(JvmHost::setNextPhoto(source));
        // A fresh delegate for each case, so the wait below cannot be satisfied by the previous
        // answer.
        Picture delegate;
        PlatformBridge::showPhotoPicker(&delegate);
        ASSERT_TRUE(jvmtest::pumpUntil([&] { return delegate.calls > 0; })) << c.orientation;
        auto image = engine::Image::decode(reinterpret_cast<const std::uint8_t*>(delegate.bytes.data()),
                                           delegate.bytes.size());
        ASSERT_TRUE(image.ok()) << c.orientation;
        // Orientations 5 to 8 swap the axes, so the stored 16x8 becomes 8x16.
        bool turned = c.orientation >= 5;
        EXPECT_EQ(image->width, turned ? 8 : 16) << c.orientation;
        EXPECT_EQ(image->height, turned ? 16 : 8) << c.orientation;
        // Samples lie one pixel inside the edge, well away from the borders between quadrants
        // where JPEG blends colours. Three corners are enough, as the fourth colour follows from
        // them.
        std::string corners = {colourAt(*image, 1, 1), colourAt(*image, image->width - 2, 1),
                               colourAt(*image, 1, image->height - 2)};
        EXPECT_EQ(corners, c.corners) << "orientation " << c.orientation;
    }
}

TEST_F(JvmPictureTest, NoPictureOrNoFileReachesTheDelegateAsNothing) {
    Picture delegate;
    jvmtest::LogCapture log;
    PlatformBridge::bringUpCamera(&delegate); // headless, no folder, no driver photo: the platform says no
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return delegate.calls > 0; }));
    EXPECT_FALSE(delegate.texture);
    EXPECT_TRUE(delegate.bytes.empty());

    // The platform reports success, on its own thread, but "Profile_Image.jpg" is not there.
    Picture second;
    // Set directly because a normal request would bring an answer of its own from the platform.
    PlatformBridge::getInstance()->cameraDelegate = &second;
    JNIEnv* env = JniEnvironment::current();
    jclass bridgeClass = JniEnvironment::findClass(env, AndroidBridge::kBridgeClass);
    env->CallStaticVoidMethod(bridgeClass, env->GetStaticMethodID(bridgeClass, "didTakePicture", "(Z)V"),
                              JNI_TRUE);
    // A pending Java exception has to be cleared before other JNI calls are made, and here it
    // would also mean that the answer was never reported.
    ASSERT_FALSE(JniEnvironment::clearException(env, "didTakePicture"));
    EXPECT_EQ(second.calls, 0) << "the answer must wait for the main thread's queue";
    engine::MainThread::drain();
    // A missing file still counts as an answer: the delegate is called once with no texture, and
    // the reason goes to the log.
    EXPECT_EQ(second.calls, 1);
    EXPECT_FALSE(second.texture);
    EXPECT_TRUE(log.contains("Profile Photo was not saved correctly"));
}

} // namespace
