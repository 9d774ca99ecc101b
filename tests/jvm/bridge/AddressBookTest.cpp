// The desktop address book as the invitation screen receives it: vCard files written the ways
// phones and mail programs write them, read by the real platform jar.
#include "JvmTestSupport.h"

#include "bridge/ContactRetrieverDelegate.h"

using jvmtest::JvmTest;

namespace {

struct Contacts : ContactRetrieverDelegate {
    // Tells an empty list that has arrived apart from no answer at all.
    int calls = 0;
    std::vector<Contact> contacts;
    void didGetContacts(std::vector<Contact> list) override {
        calls++;
        contacts = std::move(list);
    }
};

struct Case {
    const char* what;
    std::string file;
    // In these cases the detail is the email's type in lower case or the first part of the
    // organisation, and it is empty when the card has neither.
    std::vector<Contact> expected; // name, detail, email
};

TEST_F(JvmTest, AddressBooksOfEveryCommonFormReadAsTheirContacts) {
    // Some literals are split after a hex escape because the next letter would be read as one more
    // hex digit, as with the B of BEGIN after \xBF. In the second case the = at the end of the
    // line joins it to the next one, so Gro and =C3=9F-Gerau become one word. In the third, =96 is
    // an en dash in Windows-1252 and must come out as the UTF-8 bytes E2 80 93.
    const Case cases[] = {
        {"a byte order mark before the first card",
         "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Chen Wei\r\nEMAIL:chen@example.cn\r\nEND:VCARD\r\n",
         {{"Chen Wei", "", "chen@example.cn"}}},
        {"quoted-printable UTF-8 with a soft line break, and the bare 2.1 parameter",
         "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller zu Gro=\n"
         "=C3=9F-Gerau\nEMAIL;QUOTED-PRINTABLE;HOME:j=40example.de\nEND:VCARD\n",
         {{"J\xC3\xBCrgen M\xC3\xBCller zu Gro\xC3\x9F-Gerau", "home", "j@example.de"}}},
        {"quoted-printable in the charset the value names",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:Fran=E7ois;Ren=E9e\r\n"
         "ORG;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:Caf=E9 =96 Bar\r\nEMAIL:renee@example.fr\r\nEND:VCARD\r\n",
         {{"Ren\xC3\xA9" "e Fran\xC3\xA7ois", "Caf\xC3\xA9 \xE2\x80\x93 Bar", "renee@example.fr"}}},
        {"8-bit Latin-1 text, and a charset nobody knows",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1:Jos\xE9 Pe\xF1" "a\r\nORG;CHARSET=x-unknown:Zo\xC3\xAB\r\n"
         "END:VCARD\r\n",
         {{"Jos\xC3\xA9 Pe\xC3\xB1" "a", "Zo\xC3\xAB", ""}}},
        {"escaped semicolons inside a name's and an organisation's parts",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:O'Brien\\;Jr.;Sean;;;\r\nORG:Brien\\; Sons;Dublin\r\nEMAIL:s@example.ie\r\n"
         "END:VCARD\r\n",
         {{"Sean O'Brien;Jr.", "Brien; Sons", "s@example.ie"}}},
        {"a quoted parameter value with a colon and a semicolon",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nEMAIL;X-LABEL=\"Office: main; 2nd\";TYPE=work:ann@example.com\r\n"
         "END:VCARD\r\n",
         {{"Ann Lee", "work", "ann@example.com"}}},
        {"a line break in a name is a space, and a property without a name is passed over",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Se\xC3\xA1n O'Brien\\nJr.\\n\r\n;;;:x\r\nEMAIL:s@example.ie\r\nEND:VCARD\r\n",
         {{"Se\xC3\xA1n O'Brien Jr.", "", "s@example.ie"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jvmtest::writeFile(writable() + "contacts.vcf", c.file);
        // A new delegate for each case starts at zero calls, so the wait below cannot be met by an
        // earlier case's answer.
        Contacts delegate;
        PlatformBridge::getContacts(&delegate);
        ASSERT_TRUE(jvmtest::pumpUntil([&] { return delegate.calls > 0; })) << "no answer: the reader failed";
        EXPECT_EQ(delegate.contacts.size(), c.expected.size());
        // A wrong count is reported and the case ends here, because the loop below indexes both
        // lists by the expected size. The remaining cases still run.
        if (delegate.contacts.size() != c.expected.size()) continue;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(delegate.contacts[i].name, c.expected[i].name);
            EXPECT_EQ(delegate.contacts[i].detail, c.expected[i].detail);
            EXPECT_EQ(delegate.contacts[i].email, c.expected[i].email);
        }
    }
}

} // namespace
