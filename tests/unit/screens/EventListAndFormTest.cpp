/*
 * Checks the event list, the event search and the create form through their static functions,
 * without opening a scene. Service replies are built from JSON text and read into a list, whose
 * entries are then filtered by search text and type. In the other direction, typed IDs and form
 * texts are cleaned, checked and encoded into request bodies. The form cases start from one
 * complete form and change single fields, so a failure points at the field concerned.
 */
#include "scenes/events/CreateScene.h"
#include "scenes/events/FindScene.h"
#include "scenes/events/My_EventScene.h"

#include <json/reader.h>

#include <gtest/gtest.h>

namespace {

// Fills the raw text, the parsed value and the error together, as the list reader is handed them
// in one package. The outcome of the parse is ignored, so "not json" still gives a package that
// readEventList has to refuse.
ResponsePackage replyOf(const std::string& body, RequestError error = REQUEST_ERROR_NONE) {
    ResponsePackage package;
    package.response = body;
    package.error = error;
    Json::Reader().parse(body, package.value);
    return package;
}

// Keeps the list's order, so comparing the IDs also checks that events stay in the order of the
// reply.
std::vector<std::string> idsOf(const std::vector<eventData>& list) {
    std::vector<std::string> ids;
    for (const auto& e : list) ids.push_back(e.eventID);
    return ids;
}

// Invitation states 1, -1 and -3 hide an event, and -3 does so even when it arrives as a string.
// States 0, 2 and -2 are listed, and so is an event with no state at all. The last event has no
// type and is dropped as incomplete.
TEST(EventListTest, ArrayRepliesLeaveOutHiddenInvitationsAndIncompleteEvents) {
    auto reply = replyOf(R"({"stat":"ok","evlst":{"event":[
        {"EvtID":"10000000001","EvtName":"A","EvtType":"1","EvtInvStatus":0,"EvtShortCode":"ABCD1234"},
        {"EvtID":"10000000002","EvtName":"B","EvtType":"1","EvtInvStatus":1},
        {"EvtID":"10000000003","EvtName":"C","EvtType":"1","EvtInvStatus":-1},
        {"EvtID":"10000000004","EvtName":"D","EvtType":"1","EvtInvStatus":"-3"},
        {"EvtID":"10000000005","EvtName":"E","EvtType":"1","EvtInvStatus":2},
        {"EvtID":"10000000006","EvtName":"F","EvtType":"1","EvtInvStatus":-2},
        {"EvtID":"10000000007","EvtName":"G","EvtType":"2"},
        {"EvtID":"10000000008","EvtName":"H"}]}})");
    std::vector<eventData> list;
    ASSERT_TRUE(My_EventScene::readEventList(reply, list));
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"10000000001", "10000000005", "10000000006", "10000000007"}));
    EXPECT_EQ(list[0].shortCode, "ABCD1234");
    // Position 3 is event G; its missing short code becomes an empty text and does not keep it off
    // the list.
    EXPECT_EQ(list[3].shortCode, "");
    EXPECT_EQ(list[3].eventType, "2");
}

// A lone event arrives as an object in place of an array, and there a missing invitation state
// leaves it out, unlike in an array. Success and an empty list are separate answers: "OK" without
// any events is true with nothing listed. A transport error outweighs an "OK" in the body.
TEST(EventListTest, SingleObjectNeedsAnInvitationStateAndFailuresAreTold) {
    struct Case {
        const char* body;
        RequestError error;
        bool success;
        size_t listed;
    } cases[] = {
        {R"({"stat":"OK","evlst":{"event":{"EvtID":"1","EvtName":"A","EvtType":"1","EvtInvStatus":2}}})", REQUEST_ERROR_NONE, true, 1},
        {R"({"stat":"OK","evlst":{"event":{"EvtID":"1","EvtName":"A","EvtType":"1"}}})", REQUEST_ERROR_NONE, true, 0},
        {R"({"stat":"OK","evlst":{"event":{"EvtID":"1","EvtName":"A","EvtType":"1","EvtInvStatus":-1}}})", REQUEST_ERROR_NONE, true, 0},
        {R"({"stat":"OK"})", REQUEST_ERROR_NONE, true, 0},
        {R"({"stat":"FAIL","evlst":{"event":[{"EvtID":"1","EvtName":"A","EvtType":"1"}]}})", REQUEST_ERROR_NONE, false, 0},
        {R"({"stat":"OK","evlst":{"event":[{"EvtID":"1","EvtName":"A","EvtType":"1"}]}})", REQUEST_ERROR_SERVER, false, 0},
        {"not json", REQUEST_ERROR_NONE, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<eventData> list;
        EXPECT_EQ(My_EventScene::readEventList(replyOf(c.body, c.error), list), c.success) << c.body;
        EXPECT_EQ(list.size(), c.listed) << c.body;
    }
}

// The search ignores case and looks in the name, the ID and the short code, so "park" finds the
// picnic through "APARK123". An empty search or type sets no limit, and when both are given both
// must fit. An entry with neither ID nor name is not shown even without a filter.
TEST(EventListTest, FilterBySearchTextAndType) {
    const eventData party{"10000000001", "Central Park Party", "6", "BXYZ7890"};
    const eventData code{"10000000002", "Picnic", "4", "APARK123"};
    const eventData blank{"", "", "6", ""};
    struct Case {
        const eventData* entry;
        const char* search;
        const char* type;
        bool shown;
    } cases[] = {
        {&party, "", "", true},       {&party, "park", "", true},  {&code, "park", "", true},
        {&party, "0000001", "", true}, {&party, "bxyz", "", true}, {&code, "party", "", false},
        {&party, "park", "6", true},  {&party, "park", "4", false}, {&code, "", "4", true},
        {&blank, "", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(My_EventScene::eventMatches(*c.entry, c.search, c.type), c.shown)
            << c.entry->eventName << " / " << c.search << " / " << c.type;
}

// Cleaning removes spaces anywhere in the text and raises letters to upper case. The checks then
// run in the order empty, first character, length, so "E12", which breaks the last two, is told
// about its first character.
TEST(FindEventTest, TypedIDIsCleanedAndCheckedInOrder) {
    EXPECT_EQ(FindScene::cleanEventID("abcd1234"), "ABCD1234");
    EXPECT_EQ(FindScene::cleanEventID(" 2 0000 000 053 "), "20000000053");
    struct Case {
        const char* id;
        const char* refusal;
    } cases[] = {
        {"", "You cannot leave the event ID blank."},
        {"E1234567", "The Event ID must start with one of the following characters: 1, 2, 3, 4, A, B, C, or D"},
        {"E12", "The Event ID must start with one of the following characters: 1, 2, 3, 4, A, B, C, or D"},
        {"1234567", "The Event ID must be either 8 or 11 characters. You entered 7 character(s)."},
        {"ABCD12345", "The Event ID must be either 8 or 11 characters. You entered 9 character(s)."},
        {"ABCD1234", ""},
        {"20000000053", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FindScene::refusalFor(c.id), c.refusal) << c.id;
    // Whatever was typed stays one parameter.
    EXPECT_EQ(FindScene::searchBody("AUTH", "1AB&X=YZ"), "auth=AUTH&EvtID=1AB%26X%3DYZ&allusers=true");
}

// The hour text keeps its " :" ending through the conversion. Twelve is the special case: 12 AM
// becomes 00 and 12 PM stays 12, while other PM hours gain 12. A text without a number counts as
// 0, so "x" with PM gives "12 :".
TEST(CreateEventTest, MilitaryTimeAndListHeights) {
    struct Time {
        const char* hour;
        const char* ampm;
        const char* expected;
    } times[] = {
        {"12 :", "AM", "00 :"}, {"12 :", "PM", "12 :"}, {"07 :", "PM", "19 :"}, {"07 :", "am", "07 :"},
        {"01 :", "pm", "13 :"}, {"11 :", "AM", "11 :"}, {"x", "PM", "12 :"},
    };
    for (const auto& t : times) EXPECT_EQ(CreateScene::getMilitaryTime(t.hour, t.ampm), t.expected) << t.hour << t.ampm;

    struct Height {
        int n;
        float fifteenths;
    } heights[] = {{0, 5}, {2, 7}, {9, 14}, {10, 12}, {12, 14}};
    // For a height of 1500 one fifteenth is 100. The rows up to nine entries give n+5 fifteenths
    // and those from ten on n+2, so nine entries need 14 but ten only 12.
    for (const auto& h : heights) EXPECT_FLOAT_EQ(CreateScene::MakeListHeight(1500, h.n), 100 * h.fifteenths) << h.n;
}

// The reverse of getMilitaryTime: hour 00 is shown as 12 AM and 13 as 01 PM. Seconds may be
// missing, but a date without a time is refused.
TEST(CreateEventTest, StoredStartTimeFillsThePickers) {
    struct Case {
        const char* stored;
        const char* day;
        const char* month;
        const char* year;
        const char* hour;
        const char* minute;
        const char* ampm;
    } cases[] = {
        {"2027-06-01 00:05:00", "01", "Jun", "2027", "12 :", "05", "AM"},
        {"2027-12-31 13:30:00", "31", "Dec", "2027", "01 :", "30", "PM"},
        {"2028-01-09 12:00", "09", "Jan", "2028", "12 :", "00", "PM"},
        {"2028-02-10 09:45:00", "10", "Feb", "2028", "09 :", "45", "AM"},
    };
    for (const auto& c : cases) {
        CreateScene::StartTimeTexts t;
        // The texts can be relied on only after a true result, so the test stops here otherwise.
        ASSERT_TRUE(CreateScene::startTimeTexts(c.stored, t)) << c.stored;
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.hour, c.hour) << c.stored;
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.ampm, c.ampm);
    }
    CreateScene::StartTimeTexts t;
    EXPECT_FALSE(CreateScene::startTimeTexts("2027-06-01", t)) << "too short to read a time from";
}

// A form that passes the blank check. The outer spaces, the line break and the "&" are there so
// that the request test can see trimming and encoding at work.
CreateScene::Form filledForm() {
    CreateScene::Form form;
    form.name = "  Central Park Party ";
    form.description = "Bring\nfood & drinks";
    form.location = " NYC";
    form.day = "05";
    form.month = "Jun";
    form.year = "2028";
    form.hour = "07 :";
    form.minute = "30";
    form.ampm = "PM";
    form.typeCode = "6";
    form.theme = EventTheme::Wedding;
    return form;
}

TEST(CreateEventTest, BlankFieldsAndDatesNeverPicked) {
    EXPECT_FALSE(CreateScene::hasBlankFields(filledForm()));
    struct Case {
        const char* what;
        // A pointer to member lets the table name the field to overwrite.
        std::string CreateScene::Form::*field;
        const char* value;
    } cases[] = {
        {"name of spaces", &CreateScene::Form::name, "    "},
        {"no description", &CreateScene::Form::description, ""},
        {"no location", &CreateScene::Form::location, ""},
        {"no type", &CreateScene::Form::typeCode, ""},
        {"day never picked", &CreateScene::Form::day, "DD"},
        {"month never picked", &CreateScene::Form::month, "MM"},
        {"year never picked", &CreateScene::Form::year, "YYYY"},
    };
    for (const auto& c : cases) {
        // Starts from a complete form in each round, so the blank field under test is the only
        // one. The captions DD, MM and YYYY count as blank although they are not empty.
        CreateScene::Form form = filledForm();
        form.*c.field = c.value;
        EXPECT_TRUE(CreateScene::hasBlankFields(form)) << c.what;
    }
}

// The whole body is compared, so the order of the parameters counts as well. With the flag false
// it ends in a location ID and a picture name made of "DM", the event ID and the trimmed name;
// with it true it ends in the event ID. Encoding also covers the dashes and colons of the start
// time, where 07 PM and 30 become 19:30:00.
TEST(CreateEventTest, RequestBodiesInOrderWithEveryTypedTextEncoded) {
    CreateScene::Form form = filledForm();
    EXPECT_EQ(CreateScene::requestBody(form, false, "AUTH", "20000000053"),
              "auth=AUTH&EvtName=Central%20Park%20Party&EvtDesc=Bring%0Afood%20%26%20drinks&EvtLoc=NYC&EvtType=6"
              "&EvtStartTime=2028%2D06%2D05%2019%3A30%3A00&EvtTheme=wedding&EvtLocID=0"
              "&EvtPicURL=DM20000000053Central%20Park%20Party");
    form.hour = "12 :";
    form.ampm = "AM";
    form.month = "Dec";
    form.theme = EventTheme::Standard;
    EXPECT_EQ(CreateScene::requestBody(form, true, "AUTH", "10000000001"),
              "auth=AUTH&EvtName=Central%20Park%20Party&EvtDesc=Bring%0Afood%20%26%20drinks&EvtLoc=NYC&EvtType=6"
              "&EvtStartTime=2028%2D12%2D05%2000%3A30%3A00&EvtTheme=standard&EvtID=10000000001");
    // Letter case does not matter, and a name that is not a month falls through to "12".
    const std::pair<const char*, const char*> months[] = {
        {"Jan", "01"}, {"jan", "01"}, {"Nov", "11"}, {"Dec", "12"}, {"xyz", "12"}};
    for (const auto& [month, number] : months) EXPECT_EQ(CreateScene::monthNumber(month), number) << month;
}

// The limit here is in bytes, while a character must not be split. In the last case 34 letters and
// a two-byte "é" fill the 36 bytes exactly, so just the "b" is lost.
TEST(CreateEventTest, LengthLimitKeepsWholeCharacters) {
    EXPECT_EQ(CreateScene::cutToBytes(std::string(37, 'n'), 36), std::string(36, 'n'));
    EXPECT_EQ(CreateScene::cutToBytes("short", 36), "short");
    // 35 ASCII bytes then "é" (2 bytes): the 36th byte would split it.
    EXPECT_EQ(CreateScene::cutToBytes(std::string(35, 'a') + "\xC3\xA9", 36), std::string(35, 'a'));
    EXPECT_EQ(CreateScene::cutToBytes(std::string(34, 'a') + "\xC3\xA9" + "b", 36), std::string(34, 'a') + "\xC3\xA9");
}

} // namespace
