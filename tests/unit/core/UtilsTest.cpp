/*
 * Pins the exact results of the Utils helpers for numbers, text, editing, encoding, validation and
 * texture loading. Most tests walk a table of inputs and expected outputs and print the failing
 * input, so a new edge case is one more row. Text is handled byte by byte throughout, and the rows
 * with UTF-8 letters fix what that means for them. Two tests touch shared engine state, the clock
 * and the Director's drawing context, and put it back before they end, because later tests run in
 * the same process.
 */
#include "utils/Utils.h"

#include "engine/base/Clock.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Holds std::string rather than const char* so that a row can carry zero bytes, as the Base64
// table does.
struct TextCase {
    std::string input;
    std::string expected;
};

TEST(UtilsNumbers, StringFromIntPadsWithTheSignCountingTowardsTheWidth) {
    // The width is a minimum: 1234 at width 2 keeps its four digits, and a zero or negative width
    // adds no padding. For -5 at width 3 the sign takes one place, leaving "05". INT_MIN already
    // has 11 characters, so width 12 adds one zero; it has no positive int counterpart, so code
    // that negates the value first would overflow here.
    struct Case {
        int value;
        int width;
        const char* expected;
    } cases[] = {
        {7, 3, "007"}, {1234, 2, "1234"}, {-5, 3, "-05"}, {0, 0, "0"}, {42, -3, "42"}, {-42, 0, "-42"},
        {INT_MIN, 12, "-02147483648"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::stringFromInt(c.value, c.width), c.expected) << c.value << " width " << c.width;
    }
}

TEST(UtilsNumbers, StringFromFloatUsesFixedDecimals) {
    EXPECT_EQ(Utils::stringFromFloat(12.5, 2), "12.50");
    EXPECT_EQ(Utils::stringFromFloat(2.0 / 3.0, 4), "0.6667");
    // Rounding may carry into a new leading digit: 19.999 with no decimals becomes 20, not 19.
    EXPECT_EQ(Utils::stringFromFloat(19.999, 0), "20");
    EXPECT_EQ(Utils::stringFromFloat(-1.25, 1), "-1.2"); // round half to even, as printf does
    // A negative number of decimals counts as zero, and the tie 3.5 then goes to the even
    // neighbour 4.
    EXPECT_EQ(Utils::stringFromFloat(3.5, -2), "4");
}

TEST(UtilsNumbers, IntFromStringReadsLikeAtoi) {
    // Leading white space and one sign are skipped, reading stops at the first byte that is no
    // digit, and text without a number gives 0. A leading zero does not mean octal. Numbers out of
    // range are held at the int limits, a case for which C leaves the result of atoi undefined.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42}, {"  -17abc", -17}, {"+8", 8}, {"abc", 0}, {"", 0}, {"07", 7}, {"\t\n12", 12},
        {"99999999999999", INT_MAX}, {"-99999999999999", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::intFromString(c.text), c.expected) << "'" << c.text << "'";
}

TEST(UtilsNumbers, HexStringsAreLowerCaseWithAtLeastTwoDigits) {
    EXPECT_EQ(Utils::intToHexString(10), "0a");
    EXPECT_EQ(Utils::intToHexString(255), "ff");
    EXPECT_EQ(Utils::intToHexString(4096), "1000");
    // A negative value shows its 32-bit two's complement pattern, so -1 is eight f's and carries
    // no minus sign.
    EXPECT_EQ(Utils::intToHexString(-1), "ffffffff");
    EXPECT_EQ(Utils::intToHexString(0), "00");
    EXPECT_EQ(Utils::getHexColor3Code(engine::Color3B{255, 255, 255}), "#ffffff");
    EXPECT_EQ(Utils::getHexColor3Code(engine::Color3B{1, 2, 3}), "#010203");
    // Channels are padded to two digits one by one: 0 gives "00", 171 gives "ab" and 16 gives
    // "10". Without the padding the text would be shorter than six digits and the channels could
    // not be told apart.
    EXPECT_EQ(Utils::getHexColor3Code(engine::Color3B{0, 171, 16}), "#00ab10");
}

TEST(UtilsNumbers, TimeMillisFollowsTheEngineClockAndWrapsIn32Bits) {
    // Under virtual time the clock moves only through advance(), so the 90 seconds below do not
    // depend on how fast the test runs.
    engine::Clock::useVirtualTime(true);
    std::int32_t before = Utils::getTimeMillis();
    engine::Clock::advance(90.0);
    std::int32_t after = Utils::getTimeMillis();
    // Differences survive the wrap when taken in unsigned 32-bit arithmetic.
    std::uint32_t elapsed = static_cast<std::uint32_t>(after) - static_cast<std::uint32_t>(before);
    EXPECT_GE(elapsed, 89999u); // one millisecond of rounding either way
    EXPECT_LE(elapsed, 90001u);
    // The switch is global to the process, so it goes back here; the second half of the test also
    // needs real time.
    engine::Clock::useVirtualTime(false);

    auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    // Keeps the low 32 bits of the wall clock, the same cut the function makes, so that the two
    // can be compared.
    auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(wall));
    auto now = Utils::getTimeMillis();
    // Real time again: near the wall clock (the virtual minute and a half is gone), modulo 2^32.
    EXPECT_LT(std::abs(static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(expected))),
              5000);
}

TEST(UtilsText, CaseChangesTouchAsciiLettersOnly) {
    EXPECT_EQ(Utils::toUpper("abc-xyz 09"), "ABC-XYZ 09");
    // UTF-8 "é" stays as its two bytes: the mapping is byte-wise.
    EXPECT_EQ(Utils::toUpper("caf\xC3\xA9"), "CAF\xC3\xA9");
    EXPECT_EQ(Utils::toLower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");
}

// The last argument true means that case matters; left out, case is ignored, as the "okay" /
// "OkAy" line shows. The mixed arguments go through the different overloads, which have to agree.
TEST(UtilsText, IsEqualIgnoresCaseOnlyWhenAsked) {
    EXPECT_TRUE(Utils::isEqual(std::string("ABC"), std::string("abc"), false));
    EXPECT_FALSE(Utils::isEqual(std::string("ABC"), std::string("abc"), true));
    EXPECT_TRUE(Utils::isEqual("Okay", std::string("oKAY"), false));
    EXPECT_TRUE(Utils::isEqual(std::string("Okay"), "OKAY", false));
    EXPECT_TRUE(Utils::isEqual("okay", "OkAy"));
    EXPECT_FALSE(Utils::isEqual("okay", "okay ", false));
    EXPECT_FALSE(Utils::isEqual("ab", "abc", false));
    // É (C3 89) and é (C3 A9) are different bytes: not equal even ignoring case.
    EXPECT_FALSE(Utils::isEqual("\xC3\x89", "\xC3\xA9", false));
    // A null pointer compares like an empty string. The cast is needed to pick the const char*
    // overload, since a bare nullptr could also convert to other types.
    EXPECT_TRUE(Utils::isEqual(static_cast<const char*>(nullptr), "", true));
    EXPECT_FALSE(Utils::isEqual(static_cast<const char*>(nullptr), "a", false));
}

TEST(UtilsText, EmptyMeansNoBytesAtAll) {
    EXPECT_TRUE(Utils::isEmpty(std::string()));
    EXPECT_TRUE(Utils::isEmpty(""));
    EXPECT_TRUE(Utils::isEmpty(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(Utils::isEmpty("   "));
    EXPECT_FALSE(Utils::isEmpty(std::string(" ")));
}

TEST(UtilsText, ContainsStringIgnoresCase) {
    EXPECT_TRUE(Utils::containsString("Birthday Party", "PARTY"));
    // An empty search text is found in any text, even an empty one, while a non-empty one is never
    // found in an empty text.
    EXPECT_TRUE(Utils::containsString("abc", ""));
    EXPECT_TRUE(Utils::containsString("", ""));
    EXPECT_FALSE(Utils::containsString("", "a"));
    EXPECT_FALSE(Utils::containsString("Bday", "birthday"));
    // Byte-wise: "É" (C3 89) does not contain "é" (C3 A9), but it does contain its first byte.
    EXPECT_FALSE(Utils::containsString("CAF\xC3\x89", "caf\xC3\xA9"));
    EXPECT_TRUE(Utils::containsString("CAF\xC3\x89", "caf\xC3"));
}

TEST(UtilsEditing, StripCharRemovesEveryOccurrenceInPlace) {
    std::string text = "a-b--c-";
    Utils::stripCharFromString('-', text);
    EXPECT_EQ(text, "abc");
    std::string utf8 = "\xC3\xA9t\xC3\xA9";
    // The letter is the byte pair C3 A9; taking out A9 leaves its first byte C3 behind on both
    // sides of the "t".
    Utils::stripCharFromString('\xA9', utf8); // byte-wise: breaks the UTF-8, as documented
    EXPECT_EQ(utf8, "\xC3t\xC3");
}

TEST(UtilsEditing, StripStringRemovesSpacesFromTheChosenPieces) {
    // The three flags act on separate pieces: the run of spaces at the front, the spaces between
    // the first and last other byte, and the run at the end. In "  a b  " the inner flag alone
    // takes out just the space between "a" and "b". Text made only of spaces has no front or end
    // run, so only the inner flag empties it.
    struct Case {
        const char* text;
        bool leading, inner, trailing;
        const char* expected;
    } cases[] = {
        {"  a b  ", true, true, true, "ab"},
        {"  a b  ", true, false, false, "a b  "},
        {"  a b  ", false, false, true, "  a b"},
        {"  a b  ", false, true, false, "  ab  "},
        {"   ", true, false, true, "   "}, // only spaces: all middle
        {"   ", false, true, false, ""},
        {"", true, true, true, ""},
        {"ab", true, true, true, "ab"},
        {" a", false, false, true, " a"}, // no trailing spaces: no trailing piece
        {"a \t b ", true, true, false, "a\tb "}, // only byte 32 counts as a space
        {" jo hn@exa mple.com ", true, true, true, "john@example.com"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::stripString(c.text, c.leading, c.inner, c.trailing), c.expected)
            << "'" << c.text << "' " << c.leading << c.inner << c.trailing;
    }
}

TEST(UtilsEditing, FindAndReplaceNeverRescansTheReplacement) {
    // Matches are taken from left to right without overlap: in "aaa" the first two letters become
    // "b" and the last one stays, giving "ba". An empty search text matches nothing and leaves the
    // text as it is, which also rules out an endless loop.
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"a.b.c", ".", "..", "a..b..c"}, // 'to' contains 'from': no endless growth
        {"aaa", "aa", "b", "ba"},
        {"xyz", "", "q", "xyz"},
        {"", "a", "b", ""},
        {"[NAME] and [NAME]", "[NAME]", "Ana", "Ana and Ana"},
        {"abc", "abc", "", ""},
        {"caf\xC3\xA9", "\xC3\xA9", "e", "cafe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::findAndReplace(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from;
    }
}

TEST(UtilsEditing, TokenizeDropsEmptyPieces) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Utils::tokenizeString("a__b", "_"), (List{"a", "b"}));
    EXPECT_EQ(Utils::tokenizeString("_a_b_", "_"), (List{"a", "b"}));
    EXPECT_EQ(Utils::tokenizeString("", "_"), List{});
    EXPECT_EQ(Utils::tokenizeString("___", "_"), List{});
    // Without delimiters the whole text is a single piece.
    EXPECT_EQ(Utils::tokenizeString("abc", ""), List{"abc"});
    // The second argument is a set of single-byte delimiters, not one separator string: "," and
    // ";" each split on their own.
    EXPECT_EQ(Utils::tokenizeString("1,2;3", ",;"), (List{"1", "2", "3"}));
    // Delimiters are bytes: one inside a UTF-8 letter splits the letter.
    EXPECT_EQ(Utils::tokenizeString("caf\xC3\xA9_x", "\xA9"), (List{"caf\xC3", "_x"}));
    // The upload file names are taken apart this way. The extension stays on the last piece, and
    // an underscore inside a field would add a piece and shift those after it.
    EXPECT_EQ(Utils::tokenizeString("PendingUpload_evt_3_E1_auth.jpg", "_"),
              (List{"PendingUpload", "evt", "3", "E1", "auth.jpg"}));
}

TEST(UtilsEncoding, Base64MatchesTheStandardVectors) {
    // The rows cover the three possible remainders of length modulo 3, which decide between two,
    // one and no "=" signs. "//79" shows the standard alphabet with "/", and the explicit length
    // in the last row keeps the zero bytes.
    const TextCase cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\xFD", "//79"},
        {std::string("\0\0", 2), "AAA="},
    };
    for (const TextCase& c : cases) EXPECT_EQ(Utils::base64_encode(c.input), c.expected);
    std::string longText(100, 'x');
    EXPECT_EQ(Utils::base64_encode(longText).find('\n'), std::string::npos);
    // 100 bytes make 34 groups of three, the last one padded, and 34 x 4 = 136 characters. Line
    // breaks would make it longer.
    EXPECT_EQ(Utils::base64_encode(longText).size(), 136u);
}

TEST(UtilsEncoding, EscapeStringEscapesExactlyEightBytes) {
    // The slash is escaped too, which JSON allows but does not demand, so "g/h" comes out as
    // "g\/h".
    EXPECT_EQ(Utils::escapeString("a\bb\tc\nd\fe\rf\"g/h\\i"), "a\\bb\\tc\\nd\\fe\\rf\\\"g\\/h\\\\i");
    // Other control bytes and UTF-8 pass unchanged.
    EXPECT_EQ(Utils::escapeString(std::string("\x01\x1F\0\xC3\xA9", 5)), std::string("\x01\x1F\0\xC3\xA9", 5));
    EXPECT_EQ(Utils::escapeString(""), "");
}

TEST(UtilsEncoding, UriEncodeKeepsOnlyAsciiLettersAndDigits) {
    // Stricter than the usual rule for URIs: "-", ".", "_" and "~" are escaped as well. A space
    // becomes "%20", never "+", and the hex digits are upper case.
    const TextCase cases[] = {
        {"a b&c", "a%20b%26c"},
        {"-._~", "%2D%2E%5F%7E"},
        {"AZaz09", "AZaz09"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"a+b=c", "a%2Bb%3Dc"},
        {"", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(Utils::UriEncode(c.input), c.expected) << c.input;
}

TEST(UtilsEncoding, UriDecodeStopsTwoBytesBeforeTheEnd) {
    // An escape needs two hex digits after the "%", in either case; otherwise the "%" is copied
    // and reading goes on at the next byte. In "%%41" the first "%" is followed by "%4" and stays,
    // then "%41" gives "A".
    const TextCase cases[] = {
        {"a%20b%26c", "a b&c"},
        {"%c3%A9", "\xC3\xA9"},
        {"100%", "100%"},
        {"ab%4", "ab%4"},       // "%" and one hex digit at the end stay
        {"%41", "A"},           // an escape that ends exactly at the end is decoded
        {"%zz%41x", "%zzAx"},   // "%" without two hex digits stays
        {"%%41", "%A"},
        {"a+b", "a+b"},         // "+" is not a space
        {"%", "%"},
        {"", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(Utils::UriDecode(c.input), c.expected) << c.input;
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    // The round trip includes the zero byte, so both functions must go by the string's length, and
    // "%" itself, which survives because it is encoded as "%25".
    EXPECT_EQ(Utils::UriDecode(Utils::UriEncode(everyByte)), everyByte);
}

TEST(UtilsEncoding, Sha256AndThePasswordHash) {
    EXPECT_EQ(Utils::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Utils::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Salt first, no separator.
    EXPECT_EQ(Utils::passwordHash("secret"), Utils::sha256Hex("REZ_Grit_538secret"));
    // SHA-256 yields 32 bytes, written as two hex digits each.
    EXPECT_EQ(Utils::passwordHash("secret").size(), 64u);
    EXPECT_NE(Utils::passwordHash("secret"), Utils::passwordHash("Secret"));
}

TEST(UtilsValidation, VerifyEmail) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"a@b.c", true},
        {"john.doe@example.com", true},
        {"a@b.c.d", true},
        {"a@.bc", false},           // "." directly after "@"
        {"ab@cd.", false},          // "." is the last byte
        {"abc@de", false},          // no "." after "@"
        {"ab.c@de", false},         // a "." before the "@" does not count
        {"a@b.", false},
        {"a b@c.d", false},         // a space
        {"abcde", false},           // no "@"
        {"@b.c", false},            // too short
        {"", false},
        {"a@b.c@d", true},          // only the first "@" counts
        {"\xC3\xA9@b.cd", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::verifyEmail(c.text), c.valid) << "'" << c.text << "'";
}

TEST(UtilsValidation, VerifyPhone) {
    // At most 19 characters, counting punctuation and spaces. Digits, spaces, "+", "-" and round
    // brackets pass; dots and letters do not. No digit is required, so three spaces are accepted.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"(555) 123-4567", true},          // 14 characters
        {"+1 (555) 123-4567 0", true},     // 19 characters
        {"12345678901234567890", false},   // 20 digits
        {"", false},
        {"555.123.4567", false},
        {"555-CALL", false},
        {"   ", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::verifyPhone(c.text), c.valid) << "'" << c.text << "'";
}

TEST(UtilsValidation, ConvertStateStringUsesTheTableSpellings) {
    // True turns a name into its code, false a code into its name. Letter case in the input does
    // not matter; the result has the table's own case.
    EXPECT_EQ(Utils::convertStateString("new york", true), "NY");
    EXPECT_EQ(Utils::convertStateString("NY", false), "New York");
    EXPECT_EQ(Utils::convertStateString("ny", false), "New York");
    // The names shown are spelt right; an address stored with the older spelling still converts.
    EXPECT_EQ(Utils::convertStateString("Connecticut", true), "CT");
    EXPECT_EQ(Utils::convertStateString("Conneticut", true), "CT");
    EXPECT_EQ(Utils::convertStateString("CT", false), "Connecticut");
    // The print partner takes two-letter codes only.
    EXPECT_EQ(Utils::convertStateString("District of Columbia", true), "DC");
    EXPECT_EQ(Utils::convertStateString("dc", false), "District of Columbia");
    // The dotted form is accepted as input as well, though the code given out is "DC".
    EXPECT_EQ(Utils::convertStateString("d.c.", false), "District of Columbia");
    EXPECT_EQ(Utils::convertStateString("IL", false), "Illinois");
    EXPECT_EQ(Utils::convertStateString("Indiana", true), "IN");
    EXPECT_EQ(Utils::convertStateString("Wyoming", true), "WY");
    // A name is not a code and a code is not a name.
    EXPECT_EQ(Utils::convertStateString("Texas", false), "Texas");

    // Text without a match comes back unchanged and is reported on standard output. Capturing has
    // to start before the two calls, and GetCapturedStdout both ends it and returns the text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Utils::convertStateString("D C", false), "D C");
    EXPECT_EQ(Utils::convertStateString("Conecticut", true), "Conecticut");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "unable to convert state string: D C\nunable to convert state string: Conecticut\n");
}

TEST(UtilsTextures, LoadTextureRefusesWhatIsNoImage) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs going on at the same time apart.
    fs::path folder = fs::temp_directory_path() / ("utils_texture_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto& files = engine::FileUtils::getInstance();

    // Four ways to fail, each giving a null result instead of a texture: no path, no file, a file
    // of zero bytes, and bytes that no decoder accepts.
    EXPECT_FALSE(Utils::loadTexture(""));
    EXPECT_FALSE(Utils::loadTexture((folder / "missing.png").string()));
    std::string empty = (folder / "empty.png").string();
    ASSERT_TRUE(files.writeStringToFile("", empty).ok());
    EXPECT_FALSE(Utils::loadTexture(empty));
    std::string garbage = (folder / "garbage.jpg").string();
    ASSERT_TRUE(files.writeStringToFile("not an image at all", garbage).ok());
    EXPECT_FALSE(Utils::loadTexture(garbage));
    fs::remove_all(folder);
}

// Reading a file that changed on disk gives the new picture: nothing is cached.
TEST(UtilsTextures, LoadTextureReadsTheFileAfreshEachTime) {
    // A texture lives in a drawing context, so one has to exist and be known to the Director
    // before anything loads.
    auto context = engine::EglHeadlessContext::create(16, 16);
    ASSERT_TRUE(context.ok()) << context.error();
    engine::Director::getInstance().setContext(context.value().get());

    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("utils_texture_ok_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Makes a plain picture with all four channels at 200. The two pictures below differ in size,
    // so the size alone tells which file content was read.
    auto makeImage = [](int width, int height) {
        engine::Image image;
        image.width = width;
        image.height = height;
        image.pixels.assign(static_cast<size_t>(width) * height * 4, 200);
        return image;
    };
    std::string path = (folder / "sidebar.png").string();
    ASSERT_TRUE(makeImage(3, 2).saveFile(path, engine::ImageFormat::PNG).ok());
    auto first = Utils::loadTexture(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getPixelsWide(), 3);
    EXPECT_EQ(first->getPixelsHigh(), 2);

    // A JPEG under a ".png" name still loads: the bytes decide.
    ASSERT_TRUE(makeImage(5, 4).saveFile(path, engine::ImageFormat::JPEG).ok());
    auto second = Utils::loadTexture(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getPixelsWide(), 5);
    EXPECT_EQ(second->getPixelsHigh(), 4);
    // Both textures are still held here, so different addresses prove different objects and not
    // memory used again.
    EXPECT_NE(first.get(), second.get());

    // The textures go while their context still exists. The Director was handed a plain pointer,
    // so it has to be cleared before the local context is destroyed at the end of the test.
    first.reset();
    second.reset();
    fs::remove_all(folder);
    engine::Director::getInstance().setContext(nullptr);
}

} // namespace
