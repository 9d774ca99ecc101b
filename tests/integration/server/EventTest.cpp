/*
 * Exercises the service's event requests over HTTP and checks the JSON that comes back: event
 * types, creating, listing, looking up and editing events, their pictures, and whether a list
 * keeps up with changes. Each test first registers a user and passes the returned token as auth;
 * the ID from createEvent then links the later requests. A Reply is judged by stat(), by errtag()
 * when a refusal is expected, or by its parsed JSON. The demonstration event 20000000053 is in a
 * user's list without the test adding it, so expected counts include it.
 */
#include "ServerFixture.h"

#include <regex>

using EventTest = ServerFixture;

TEST_F(EventTest, EventTypesAreSeeded) {
    std::string auth = registerUser("alice");
    Reply r = post("events/getEventTypeList.php?", "auth=" + auth + "&EvtType=0");
    ASSERT_EQ(r.stat(), "OK");
    const Json::Value& types = r.json["evtypelst"]["evtype"];
    // Without an array here the size and the loop below would say nothing useful, so the test
    // stops at this point.
    ASSERT_TRUE(types.isArray());
    EXPECT_GE(types.size(), 6u);
    for (const auto& t : types) {
        EXPECT_FALSE(t["ETName"].asString().empty());
        EXPECT_FALSE(t["EvtType"].asString().empty());
    }
    EXPECT_EQ(post("events/getEventTypeList.php?", "auth=nope&EvtType=0").errtag(), "[ERR_AUTH]");
}

TEST_F(EventTest, CreateListLookupAndSearch) {
    std::string auth = registerUser("alice");
    // The quote and the SQL in the name must come back unchanged in the list below, which shows
    // that the name is handled as a value and not as part of a statement.
    std::string id = createEvent(auth, "Robert'); DROP TABLE events;--");
    // The whole ID must match: one digit from 1 to 4, then ten more, as in 20000000053. It is
    // compared as text throughout.
    EXPECT_TRUE(std::regex_match(id, std::regex("[1-4][0-9]{10}"))) << id;

    Reply list = post("events/getEventList.php?", "auth=" + auth + "&EvtID=0");
    ASSERT_EQ(list.stat(), "OK");
    const Json::Value& events = list.json["evlst"]["event"];
    ASSERT_TRUE(events.isArray());
    // The checks inside the loop run only for events that are found, so a list lacking either
    // event would pass them all. These flags turn such a gap into a failure.
    bool sawDemo = false, sawOwn = false;
    std::string code;
    for (const auto& e : events) {
        if (e["EvtID"].asString() == "20000000053") {
            sawDemo = true;
            EXPECT_EQ(e["EvtMgmtLvl"].asInt(), 2);
        }
        if (e["EvtID"].asString() == id) {
            sawOwn = true;
            EXPECT_EQ(e["EvtName"].asString(), "Robert'); DROP TABLE events;--");
            // The creator gets level 5 with invitation status 0, since no invitation was involved.
            // The demonstration event gives the same user level 2.
            EXPECT_EQ(e["EvtMgmtLvl"].asInt(), 5);
            EXPECT_EQ(e["EvtInvStatus"].asInt(), 0);
            EXPECT_EQ(e["EvtStartTime"].asString(), "2027-06-01 18:30:00");
            code = e["EvtShortCode"].asString();
        }
    }
    EXPECT_TRUE(sawDemo);
    EXPECT_TRUE(sawOwn);
    EXPECT_EQ(eventMask(auth, "20000000053"), "1111111111") << "the demonstration event comes with its cards";
    // A short code has eight characters, the first from A to D. If the user's own event was not in
    // the list, code is still empty and fails here too.
    EXPECT_TRUE(std::regex_match(code, std::regex("[A-D][A-Z0-9]{7}"))) << code;

    // Search by short code in lower case, as another user: a single object with the ID.
    std::string bob = registerUser("bob");
    std::string lowered = code;
    for (char& c : lowered) c = static_cast<char>(std::tolower(c));
    Reply found = post("events/getEventList.php?", "auth=" + bob + "&EvtID=" + lowered + "&allusers=true");
    ASSERT_EQ(found.stat(), "OK") << found.body;
    // A lookup that names one event answers with a plain object under "event", while the full list
    // above answers with an array. Code that reads the reply has to handle both shapes.
    ASSERT_TRUE(found.json["evlst"]["event"].isObject());
    EXPECT_EQ(found.json["evlst"]["event"]["EvtID"].asString(), id);
    EXPECT_EQ(found.json["evlst"]["event"]["EvtMgmtLvl"].asInt(), 1) << "a stranger may only look";
    EXPECT_EQ(found.json["evlst"]["event"]["EvtInvStatus"].asInt(), -2);

    // These two refusals differ on purpose. 19999999999 has the form of an ID but belongs to no
    // event, so it is not found; E1234567 has the length of a short code but starts outside A to
    // D, so the parameter itself is refused.
    EXPECT_EQ(post("events/getEventList.php?", "auth=" + bob + "&EvtID=19999999999&allusers=true").errtag(), "[ERR_NOTFOUND]");
    EXPECT_EQ(post("events/getEventList.php?", "auth=" + bob + "&EvtID=E1234567&allusers=true").errtag(), "[ERR_PARAM]");
}

TEST_F(EventTest, CreateRefusesBadFieldsAndEditNeedsTheRight) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    // The valid remainder of a request. Cases that test the name or the start time append it, so
    // that a single field is wrong; the type and theme cases spell the fields out instead.
    const std::string good = "&EvtDesc=d&EvtLoc=l&EvtType=2&EvtTheme=wedding";
    struct Case {
        // bad is the field name that the error message must contain, which proves that the refusal
        // is about the intended field and not about another one.
        std::string fields, bad;
    } cases[] = {
        {"EvtName=&EvtStartTime=2027-01-01%2010%3A00%3A00" + good, "EvtName"},
        {"EvtName=x&EvtStartTime=YYYY-12-DD%2000%3A00%3A00" + good, "EvtStartTime"},
        {"EvtName=x&EvtStartTime=2027-02-30%2010%3A00%3A00" + good, "EvtStartTime"},
        {"EvtName=x&EvtStartTime=2027-01-01%2010%3A00%3A00&EvtDesc=d&EvtLoc=l&EvtType=99&EvtTheme=wedding", "EvtType"},
        {"EvtName=x&EvtStartTime=2027-01-01%2010%3A00%3A00&EvtDesc=d&EvtLoc=l&EvtType=2&EvtTheme=..%2F..", "EvtTheme"},
        {"EvtName=" + std::string(65, 'n') + "&EvtStartTime=2027-01-01%2010%3A00%3A00" + good, "EvtName"},
    };
    // The dates cover two kinds of error: a template left unfilled, and 2027-02-30, which is well
    // formed but not a day in the calendar.
    for (const auto& c : cases) {
        Reply r = post("events/insertNewEvent.php?", "auth=" + auth + "&" + c.fields);
        EXPECT_EQ(r.errtag(), "[ERR_PARAM]") << c.fields;
        EXPECT_NE(r.json["error"]["msg"].asString().find(c.bad), std::string::npos) << r.body;
    }
    std::string edit = "&EvtID=" + id + "&EvtName=Renamed&EvtStartTime=2027-01-01%2010%3A00%3A00" + good;
    std::string bob = registerUser("bob");
    // Bob and Alice send the same fields. Her success on the next line shows that his refusal came
    // from his rights and not from the content.
    EXPECT_EQ(post("events/editFullEventInfo.php?", "auth=" + bob + edit).errtag(), "[ERR_RIGHTS]");
    EXPECT_EQ(post("events/editFullEventInfo.php?", "auth=" + auth + edit).stat(), "OK");
    Reply after = post("events/getEventList.php?", "auth=" + auth + "&EvtID=" + id);
    EXPECT_EQ(after.json["evlst"]["event"]["EvtName"].asString(), "Renamed");
    EXPECT_EQ(after.json["evlst"]["event"]["EvtTheme"].asString(), "wedding");
    // Nobody manages the demonstration event.
    EXPECT_EQ(post("events/editFullEventInfo.php?", "auth=" + auth + "&EvtID=20000000053&EvtName=Mine&EvtStartTime=2027-01-01%2010%3A00%3A00" + good).errtag(),
              "[ERR_RIGHTS]");
}

TEST_F(EventTest, SidebarAndVenuePicturesAreRealImagesOverTheMinimumSize) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    Reply r = post("apps/derirude_doz/email/getEmailSidebar.php?", "auth=" + auth + "&ADSerial=&ASAppID=105&EvtID=" + id + "&user_login=zedezada");
    ASSERT_EQ(r.stat(), "OK") << r.body;
    for (const char* key : {"imageurls", "booklogourls"}) {
        std::string url = r.json[key][0].asString();
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
        // getRaw takes a path, so scheme, host and port are cut off. A URL without /mem/ would
        // make substr throw and fail the test.
        std::string path = url.substr(url.find("/mem/"));
        Reply picture = getRaw(path);
        EXPECT_EQ(picture.status, 200);
        EXPECT_GE(picture.body.size(), 8192u) << key;
        // The PNG signature starts with a byte that is not a letter; the letters follow at offsets
        // 1 to 3.
        EXPECT_EQ(picture.body.compare(1, 3, "PNG"), 0);
        EXPECT_EQ(getRaw(path).body, picture.body) << "same event, same picture";
    }
    EXPECT_EQ(getRaw("/mem/pics/sidebar_19999999999.png").status, 404);
    // A name with path steps in it must get the same 404 as an unknown event, not the database
    // file.
    EXPECT_EQ(getRaw("/mem/pics/venue_../service.db").status, 404);
}

TEST_F(EventTest, EventListReflectsEveryCommittedChange) {
    std::string alice = registerUser("alice"), bob = registerUser("bob");
    std::string id = createEvent(alice, "Before");
    // Sends a new request at each call, with EvtID=0 for the whole list, and keeps the order of
    // the answer.
    auto names = [&](const std::string& auth) {
        std::vector<std::string> out;
        Reply list = post("events/getEventList.php?", "auth=" + auth + "&EvtID=0");
        for (const auto& e : list.json["evlst"]["event"]) out.push_back(e["EvtName"].asString());
        return out;
    };
    EXPECT_EQ(names(bob).size(), 1u); // the demonstration event
    EXPECT_EQ(names(bob).size(), 1u); // answered again, from the cache
    Reply sent = post("invite/sendInvite.php?", "auth=" + alice + "&email=bob%40example.com&fca=true&rtype=evt&InvMgmtLvl=2&InvType=1&EvtID=" + id + "&InvMessage=");
    post("invite/acceptInvite.php?", "auth=" + bob + "&InvHash=" + sent.json["invlst"]["invite"][0]["InvHash"].asString());
    ASSERT_EQ(names(bob).size(), 2u);
    std::string edit = "&EvtID=" + id + "&EvtName=After&EvtStartTime=2027-01-01%2010%3A00%3A00&EvtDesc=d&EvtLoc=l&EvtType=2&EvtTheme=wedding";
    ASSERT_EQ(post("events/editFullEventInfo.php?", "auth=" + alice + edit).stat(), "OK");
    // Alice's edit must reach Bob's list, which was already answered with the old name just
    // before. The event he joined comes ahead of the demonstration event, hence index 0.
    EXPECT_EQ(names(bob)[0], "After");
    EXPECT_EQ(post("events/getEventList.php?", "auth=" + std::string(64, 'e') + "&EvtID=0").errtag(), "[ERR_AUTH]");
}
