/*
 * Checks that secret values are masked in log text, first by calling redactSecrets() on single
 * lines, then through the filter that installSecretRedaction() puts in front of the log's sinks.
 */
#include "service/SecretRedaction.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

TEST(SecretRedaction, SecretValuesAreMaskedInEveryForm) {
    struct Case {
        std::string line, expected;
    };
    // A key counts only as a whole name and in any letter case: `auth` is masked, `oauth` and
    // `author` are not. In form text a value ends at '&' or a space. In JSON an escaped quote does
    // not end it, and a value cut off before its closing quote is masked to the end. Empty values
    // stay as they are.
    const std::vector<Case> cases = {
        {"HTTP Request = http://h/mem/svcs/acct/userLogin.php?email=a@b.co&pwhash=abc123&info=ei&tok=&fmt=json",
         "HTTP Request = http://h/mem/svcs/acct/userLogin.php?email=a@b.co&pwhash=[redacted]&info=ei&tok=&fmt=json"},
        {"auth=XYZ&EvtType=0", "auth=[redacted]&EvtType=0"},
        {"&cpw=old1&npw=new2&uname=ann", "&cpw=[redacted]&npw=[redacted]&uname=ann"},
        {"x=1&InvHash=QQ99&invhash=RR&INVHASH=SS", "x=1&InvHash=[redacted]&invhash=[redacted]&INVHASH=[redacted]"},
        {"&tok=T0K3N&fmt=json", "&tok=[redacted]&fmt=json"},
        {"pwhash=abc rest of line", "pwhash=[redacted] rest of line"},
        {"oauth=keep&author=me&tokens=3&xauth=1", "oauth=keep&author=me&tokens=3&xauth=1"},
        {"pwhash=", "pwhash="},
        {R"(Response: {"auth":"S3cr3t","stat":"OK"})", R"(Response: {"auth":"[redacted]","stat":"OK"})"},
        {R"({"tok": 12345, "n":1})", R"({"tok": [redacted], "n":1})"},
        {R"({"auth":"a\"b","x":1})", R"({"auth":"[redacted]","x":1})"},
        {R"({"pwhash" : "cut off)", R"({"pwhash" : "[redacted])"},
        {R"({"author":"Ann","stat":"auth"})", R"({"author":"Ann","stat":"auth"})"},
        {"nothing secret here", "nothing secret here"},
        {"auth", "auth"},
    };
    for (const Case& c : cases) EXPECT_EQ(redactSecrets(c.line), c.expected) << c.line;
}

TEST(SecretRedaction, InstalledFilterCoversEveryLogLine) {
    installSecretRedaction();
    std::vector<std::string> lines;
    int sink = engine::Log::addSink([&](engine::LogLevel, const std::string& line) { lines.push_back(line); });
    // The secret arrives as a format argument, so the filter has to work on the finished line, not
    // on the format.
    engine::Log::printf(engine::LogLevel::Error, "failed: %s", "email=a@b.co&pwhash=0123abcd&info=ei");
    ENGINE_LOG_INFO("plain %d", 7);
    // The sink refers to the local `lines`, so it must be gone before the test returns.
    engine::Log::removeSink(sink);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "failed: email=a@b.co&pwhash=[redacted]&info=ei");
    EXPECT_EQ(lines[1], "plain 7");
}
