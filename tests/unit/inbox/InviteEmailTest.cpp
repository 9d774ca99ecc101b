/*
 * Checks how an invitation mail is put together: fill() swaps marks such as __UNAME__ for values,
 * escaping them for HTML when its last argument is true, and readTemplate() supplies the texts
 * that hold those marks. The link base comes from the host kept in the settings, and the caller
 * appends the invitation hash. The last test works through the shared Settings and FileUtils
 * objects, so it opens the settings file before storing the host and sets the search path before
 * reading a template.
 */
#include "scenes/inbox/InviteEmail.h"

#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

TEST(InviteEmailTest, HtmlBodiesEscapeWhatPeopleTypedTextBodiesDoNot) {
    InviteEmail::Values values = {{"__UNAME__", "<b>Tom & \"Jerry\"</b>"},
                                  {"__ACCEPT_LINK__", "http://h/mem/invitePage.php?ver=3&InvHash=ab"},
                                  {"__EVENT_NAME__", "Rock 'n' Roll"}};
    const std::string tmpl = "<p>__UNAME__ invites you to __EVENT_NAME__</p><a href=\"__ACCEPT_LINK__\">go</a>";
    EXPECT_EQ(InviteEmail::fill(tmpl, values, true),
              "<p>&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt; invites you to Rock &#39;n&#39; Roll</p>"
              "<a href=\"http://h/mem/invitePage.php?ver=3&amp;InvHash=ab\">go</a>");
    EXPECT_EQ(InviteEmail::fill("__UNAME__: __ACCEPT_LINK__", values, false),
              "<b>Tom & \"Jerry\"</b>: http://h/mem/invitePage.php?ver=3&InvHash=ab");
}

TEST(InviteEmailTest, EveryPlaceholderIsReplacedOnceAndValuesAreNotReadAgain) {
    // The first value is itself the second mark. A single pass leaves it as text, while a second
    // pass would turn it into L. An unknown mark and a lone underscore come through unchanged.
    InviteEmail::Values values = {{"__UNAME__", "__ACCEPT_LINK__"}, {"__ACCEPT_LINK__", "L"}};
    EXPECT_EQ(InviteEmail::fill("__UNAME__ __ACCEPT_LINK__ __ACCEPT_LINK__ __OTHER__ _", values, false),
              "__ACCEPT_LINK__ L L __OTHER__ _");
}

TEST(InviteEmailTest, AcceptLinkAndTemplates) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("zedezada-invite-email-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    engine::Settings::getInstance().open((folder / "settings.json").string());
    engine::Settings::getInstance().setStringForKey(InviteEmail::kInviteHostKey, "http://127.0.0.1:9/mem/");
    EXPECT_EQ(InviteEmail::acceptLinkBase() + "abc", "http://127.0.0.1:9/mem/invitePage.php?ver=3&InvHash=abc");

    engine::FileUtils::getInstance().setSearchPaths({ZEDEZADA_ASSET_DIR});
    for (const char* name : {InviteEmail::kEventTextTemplate, InviteEmail::kEventHtmlTemplate,
                             InviteEmail::kAppTextTemplate, InviteEmail::kAppHtmlTemplate}) {
        std::string text = InviteEmail::readTemplate(name);
        EXPECT_NE(text.find("__ACCEPT_LINK__"), std::string::npos) << name;
        EXPECT_NE(text.find("__UNAME__"), std::string::npos) << name;
    }
    EXPECT_EQ(InviteEmail::readTemplate("NoSuchTemplate.txt"), "");
    std::filesystem::remove_all(folder);
}
