/*
 * Checks what the server turns down and what it must still accept: pictures by pixel count, text
 * by its UTF-8 form, and request bodies of an unexpected type. These tests go through HTTP with a
 * freshly registered user, and read the refusal from the error object in the JSON reply. The
 * pictures are made in memory by two helpers, one writing genuine PNGs and one altering the size
 * stated in a JPEG. The last test needs no server: it calls the image codec directly and compares
 * pixels.
 */
#include "ServerFixture.h"

#include "Canvas.h"
#include "ImageCodec.h"

#include <png.h>

#include <cstring>

using LimitsTest = ServerFixture;

namespace {

// libpng hands over its output in pieces, so each call appends. The io pointer is the string given
// to png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Passed explicitly because libpng's default flush would treat the io pointer as a FILE*.
void noFlush(png_structp) {}

// A black one-bit PNG: a few KiB on the wire however many pixels it claims.
std::string blackPng(unsigned width, unsigned height, bool interlaced = false) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One bit per pixel, rounded up to whole bytes: 300 pixels need (300 + 7) / 8 = 38. Zero bits
    // are black in greyscale, and the same row serves for the whole picture.
    std::vector<png_byte> row((width + 7) / 8, 0);
    // For Adam7 libpng returns seven passes and expects every full row in each of them, picking
    // out the pixels of that pass itself.
    int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (unsigned y = 0; y < height; ++y) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A real JPEG whose frame header claims another size.
std::string jpegClaiming(const std::string& jpeg, unsigned width, unsigned height) {
    std::string out = jpeg;
    // The bound keeps i + 8, the furthest byte written below, inside the string. Without a
    // matching marker the JPEG comes back unchanged.
    for (std::size_t i = 0; i + 8 < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i + 1]);
        // FF C0 and FF C2 start a baseline or progressive frame header. Two length bytes and one
        // precision byte follow, then height and width, high byte first: 9000 is stored as 0x23
        // 0x28.
        if (static_cast<unsigned char>(out[i]) == 0xFF && (b == 0xC0 || b == 0xC2)) {
            out[i + 5] = static_cast<char>(height >> 8);
            out[i + 6] = static_cast<char>(height & 255);
            out[i + 7] = static_cast<char>(width >> 8);
            out[i + 8] = static_cast<char>(width & 255);
            break;
        }
    }
    return out;
}

} // namespace

TEST_F(LimitsTest, PicturesOverThePixelBudgetAreRefusedFromTheirHeader) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    std::string query = "auth=" + auth + "&rtype=evt&EvtID=" + id;
    // The refused sizes are 144, 48 and 81 million pixels, while the 6000 x 6000 picture further
    // down, 36 million, must pass. A changed budget has to stay between 36 and 48 million or these
    // cases need new sizes.
    for (const auto& [name, bomb] : std::vector<std::pair<std::string, std::string>>{
             {"PNG 12000 x 12000", blackPng(12000, 12000)},
             {"PNG 8000 x 6000", blackPng(8000, 6000)},
             {"JPEG 9000 x 9000", jpegClaiming(jpeg(64, 64, 1), 9000, 9000)}}) {
        Reply r = upload(query, bomb);
        // The refusal travels inside a normal HTTP 200 reply; the 413 is only in the JSON.
        EXPECT_EQ(r.status, 200) << name;
        EXPECT_EQ(r.errtag(), "[ERR_TOOBIG]") << name << " -> " << r.body;
        EXPECT_EQ(r.json["error"]["code"].asInt(), 413) << name;
    }
    // Within the budget a large picture is read through and kept, interlaced or not.
    std::string big = blackPng(6000, 6000), interlaced = blackPng(300, 200, true);
    EXPECT_EQ(upload(query, big).stat(), "OK");
    EXPECT_EQ(upload(query, interlaced).stat(), "OK");
    // Picture 2 is the second accepted upload, so the three refused ones must not have used up a
    // number. The bytes have to come back exactly as sent.
    EXPECT_EQ(get("events/getEventImage.php?&auth=" + auth + "&EvtID=" + id + "&imgID=2&rtype=evt").body, interlaced);
    // The closing IEND chunk takes 12 bytes, so cutting 30 also removes the end of the image data
    // while the header stays intact.
    std::string cut = interlaced.substr(0, interlaced.size() - 30);
    EXPECT_EQ(upload(query, cut).errtag(), "[ERR_IMAGE]") << "a damaged PNG is still found out";
}

TEST_F(LimitsTest, EveryTextParameterMustBeWellFormedUtf8) {
    std::string auth = registerUser("alice");
    auto create = [&](const std::string& nameBytes) {
        return post("events/insertNewEvent.php?", "auth=" + auth + "&EvtName=" + encode(nameBytes) +
                                                      "&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime=2027-01-01%2010%3A00&EvtTheme=standard");
    };
    // In order: an overlong three-byte form, a surrogate, a value above U+10FFFF, an overlong
    // two-byte form, a stray continuation byte, a sequence cut short, and a five-byte form.
    for (const std::string bad : {"\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "a\x80", "ab\xE2\x82",
                                  "\xF8\x88\x80\x80\x80"}) {
        Reply r = create("Party " + bad);
        EXPECT_EQ(r.errtag(), "[ERR_PARAM]") << r.body;
        EXPECT_EQ(r.json["error"]["code"].asInt(), 400);
    }
    // The explicit length of 13 keeps the zero byte and what follows; built from the literal
    // alone, the string would end after "Party " and be valid.
    EXPECT_EQ(create(std::string("Party \0 night", 13)).errtag(), "[ERR_PARAM]") << "U+0000 is stored by neither backend";
    // Parameters no handler looks at closely are checked too.
    EXPECT_EQ(post("acct/userLogin.php?", "email=alice@example.com&pwhash=" + hashOf("pw-alice") + "&info=%ED%A0%80").errtag(),
              "[ERR_PARAM]");
    // Has characters of two, three and four bytes and ends with U+10FFFF, the highest code point,
    // to show that the check does not refuse too much.
    std::string good = "Zo\xC3\xAB's \xE2\x82\xAC party \xF0\x9F\x8E\x89 \xF4\x8F\xBF\xBF";
    Reply made = create(good);
    ASSERT_EQ(made.stat(), "OK") << made.body;
    EXPECT_EQ(made.json["evlst"]["event"]["EvtName"].asString(), good);
    Reply invite = post("invite/sendInvite.php?", "auth=" + auth + "&email=bob%40example.com&fca=true&rtype=evt&InvType=2"
                                                  "&InvMessage=" + encode("hi \xED\xA0\x80"));
    EXPECT_EQ(invite.errtag(), "[ERR_PARAM]");
}

TEST_F(LimitsTest, UnexpectedBodiesAreRefusalsNotInternalErrors) {
    std::string auth = registerUser("alice");
    std::string multipart = "--XyZ\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\nalice@example.com\r\n--XyZ--\r\n";
    auto send = [&](const std::string& path, const std::string& type) {
        auto r = client->Post((basePath + path).c_str(), multipart, type.c_str());
        // With no response at all this yields status 0 and an empty value, so both expectations
        // below fail instead of a null result being read.
        return r ? std::make_pair(r->status, parse(r->body)) : std::make_pair(0, Json::Value());
    };
    // The same multipart body is sent each time; the last two cases announce it without a boundary
    // and as JSON.
    for (const auto& [path, type] : std::vector<std::pair<std::string, std::string>>{
             {"acct/userLogin.php", "multipart/form-data; boundary=XyZ"},
             {"images/uploadMemo.php?auth=" + auth + "&rtype=evt&EvtID=20000000053", "multipart/form-data; boundary=XyZ"},
             {"events/getEventList.php", "multipart/form-data"},
             {"events/getEventList.php", "application/json"}}) {
        auto [status, json] = send(path, type);
        EXPECT_EQ(status, 200) << path << " " << type;
        int code = json["error"]["code"].asInt();
        EXPECT_TRUE(code >= 400 && code < 500) << path << " " << type << " -> " << json.toStyledString();
    }
}

TEST(PictureDecoding, AReducedPngDecodeAveragesBlocksAndKeepsTheLayout) {
    // Quadrants of four colours; reduced by 4 while decoding, each quadrant keeps its colour.
    server::Canvas canvas(64, 48, 255, 0, 0);
    canvas.fillRect(32, 0, 32, 24, 0, 255, 0);
    canvas.fillRect(0, 24, 32, 24, 0, 0, 255);
    canvas.fillRect(32, 24, 32, 24, 250, 250, 250);
    // The limit of 16 against a width of 64 gives a reduction by 4, hence 16 x 12.
    auto reduced = server::ImageCodec::decode(server::ImageCodec::encodePng(canvas), 16);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->width(), 16);
    EXPECT_EQ(reduced->height(), 12);
    struct Probe {
        int x, y;
        std::uint8_t r, g, b;
    } probes[] = {{2, 2, 255, 0, 0}, {13, 2, 0, 255, 0}, {2, 9, 0, 0, 255}, {13, 9, 250, 250, 250}};
    // The colours meet at x = 8 and y = 6 in the reduced picture; the probes keep away from those
    // edges.
    for (const auto& p : probes) {
        // Pixels are three bytes each, in the order red, green, blue.
        const std::uint8_t* px = reduced->row(p.y) + p.x * 3;
        EXPECT_EQ(px[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(px[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(px[2], p.b) << p.x << "," << p.y;
    }
    // A block across two colours is their mean; an interlaced picture is decoded whole.
    server::Canvas stripes(8, 8, 0, 0, 0);
    // Colours the upper 32 of 64 pixels, so the red mean is (32 x 200 + 32 x 0) / 64 = 100.
    stripes.fillRect(0, 0, 8, 4, 200, 100, 50);
    auto mean = server::ImageCodec::decode(server::ImageCodec::encodePng(stripes), 1);
    ASSERT_TRUE(mean);
    EXPECT_EQ(mean->width(), 1);
    EXPECT_EQ(mean->row(0)[0], 100);
    auto whole = server::ImageCodec::decode(blackPng(40, 30, true), 10);
    ASSERT_TRUE(whole);
    // The width stays 40 although 10 was asked for, so callers cannot rely on the limit for
    // interlaced pictures.
    EXPECT_EQ(whole->width(), 40);
    // Row 29 is the last one, so the picture has been decoded to its full height.
    EXPECT_EQ(whole->row(29)[0], 0);
}
