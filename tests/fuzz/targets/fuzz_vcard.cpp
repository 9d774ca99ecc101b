// The desktop address book: every input goes through the platform layer's vCard reader in an
// embedded Java VM. A finding is any Throwable (the contacts answer would never come), a contact
// field with a line break, edge spaces or a broken surrogate, an answer that changes when the
// same file is written with other line ends, a byte order mark or folded lines, and (inputs that
// start with a zero byte) a card written from the fuzz data in one of the usual vCard forms that
// does not read back as the name, addresses and details it was written with.
#include "FuzzInput.h"
#include "JavaBlockCoverage.h"

#include "bridge/JniEnvironment.h"
#include "bridge/JvmHost.h"
#include "scenes/inbox/InviteContacts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VCARD_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VCARD_FUZZ_ASAN 1
#endif
#endif

#if defined(VCARD_FUZZ_ASAN)
// The VM takes SIGSEGV, SIGBUS, SIGFPE and SIGILL for its own null checks and safepoints. No
// leak check: LeakSanitizer's stop-the-world scan faults on the VM's memory, and what is tested
// here allocates Java objects, which the VM collects.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:detect_leaks=0";
}
#endif

namespace {

struct Entry {
    std::string name, email, detail;
    bool operator==(const Entry&) const = default;
};
using Entries = std::vector<Entry>;

struct Reader {
    JNIEnv* env = nullptr;
    jclass reader = nullptr;
    jmethodID parse = nullptr;
    jmethodID size = nullptr, get = nullptr;
    jfieldID name = nullptr, email = nullptr, detail = nullptr;
};
Reader g;
std::string g_folder; // the platform layer's writable folder, removed at the end

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\') out += "\\\\";
        else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

void print(const char* title, const Entries& entries) {
    std::fprintf(stderr, "%s (%zu):\n", title, entries.size());
    for (const Entry& e : entries)
        std::fprintf(stderr, "  [%s] [%s] [%s]\n", printable(e.name).c_str(), printable(e.email).c_str(),
                     printable(e.detail).c_str());
}

[[noreturn]] void fail(const std::string& what, const std::string& file) {
    std::fprintf(stderr, "fuzz_vcard: %s\n  file: \"%s\"\n", what.c_str(), printable(file).c_str());
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored); // abort() skips the exit handlers
    std::abort();
}

// The field's text; a lone surrogate (text cut inside a character) is a finding.
std::string fieldText(jobject entry, jfieldID field, const std::string& file) {
    auto text = static_cast<jstring>(g.env->GetObjectField(entry, field));
    if (!text) fail("a contact field is null", file);
    jsize length = g.env->GetStringLength(text);
    const jchar* chars = g.env->GetStringChars(text, nullptr);
    for (jsize i = 0; i < length; ++i) {
        bool high = chars[i] >= 0xD800 && chars[i] <= 0xDBFF, low = chars[i] >= 0xDC00 && chars[i] <= 0xDFFF;
        if (high && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) ++i;
        else if (high || low) fail("a contact field holds a lone surrogate", file);
    }
    g.env->ReleaseStringChars(text, chars);
    std::string out = JniEnvironment::toString(g.env, text);
    g.env->DeleteLocalRef(text);
    return out;
}

Entries read(const std::string& file) {
    JniLocalFrame frame(g.env, 16);
    jbyteArray bytes = g.env->NewByteArray(static_cast<jsize>(file.size()));
    g.env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(file.size()), reinterpret_cast<const jbyte*>(file.data()));
    jobject list = g.env->CallStaticObjectMethod(g.reader, g.parse, bytes);
    if (g.env->ExceptionCheck()) {
        g.env->ExceptionDescribe(); // the stack trace, then cleared
        fail("the reader threw", file);
    }
    if (!list) fail("the reader answered null", file);
    Entries entries;
    jint count = g.env->CallIntMethod(list, g.size);
    for (jint i = 0; i < count; ++i) {
        jobject entry = g.env->CallObjectMethod(list, g.get, i);
        if (!entry) fail("a contact is null", file);
        entries.push_back({fieldText(entry, g.name, file), fieldText(entry, g.email, file),
                           fieldText(entry, g.detail, file)});
        g.env->DeleteLocalRef(entry);
    }
    return entries;
}

// What the invitation screen shows and sends must be one line without edge spaces.
void checkFields(const Entries& entries, const std::string& file) {
    for (const Entry& e : entries) {
        for (const std::string* field : {&e.name, &e.email, &e.detail}) {
            if (field->find_first_of("\r\n") != std::string::npos) {
                print("read", entries);
                fail("a contact field holds a line break", file);
            }
            if (!field->empty() && (static_cast<unsigned char>(field->front()) <= ' ' ||
                                    static_cast<unsigned char>(field->back()) <= ' ')) {
                print("read", entries);
                fail("a contact field starts or ends with a space", file);
            }
        }
    }
}

void expectSame(const Entries& expected, const std::string& file, const std::string& variant, const char* what) {
    Entries found = read(variant);
    if (found == expected) return;
    print("the file reads", expected);
    print(what, found);
    fail(std::string("the same contacts written differently read differently: ") + what, file);
}

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The file with a fold (line break and a space) at every place inside a line where a writer may
// put one: not inside a character, not right after "=" (where a quoted-printable line would
// continue), not between a byte order mark and the line.
std::string foldedEverywhere(const std::string& file) {
    std::string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < file.size(); ++i) {
        char c = file[i];
        if (c == '\r' || c == '\n') {
            out += c;
            lineStart = true;
            continue;
        }
        bool bomEnd = i == 3 && file.compare(0, 3, "\xEF\xBB\xBF") == 0;
        if (!lineStart && !isContinuationByte(static_cast<unsigned char>(c)) && out.back() != '=' && !bomEnd)
            out += "\r\n ";
        out += c;
        lineStart = false;
    }
    return out;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

void countOutcome(const Entries& entries) {
    JavaBlockCoverage::countOutcome(entries.size() < 16 ? entries.size() : 16);
    for (const Entry& e : entries)
        JavaBlockCoverage::countOutcome(17 + (e.name.empty() ? 0 : 1) + (e.email.empty() ? 0 : 2) +
                                       (e.detail.empty() ? 0 : 4));
}

// The invitation screen's own rules over what was read (the sanitizers watch them).
void throughTheInviteRules(const Entries& entries, const std::string& file) {
    std::vector<Contact> contacts;
    for (const Entry& e : entries) contacts.push_back({e.name, e.detail, e.email});
    auto byName = InviteContacts::emailByName(contacts);
    for (const Invitee& invitee : InviteContacts::filter(byName, "")) {
        if (invitee.name.empty() || invitee.email.empty()) fail("the contact window lists an empty name or address", file);
        InviteContacts::truncateName(invitee.name);
        InviteContacts::truncateEmail(invitee.email);
    }
}

Entries checkFile(const std::string& file) {
    Entries entries = read(file);
    checkFields(entries, file);
    if (file.find("\r\n") != std::string::npos) expectSame(entries, file, replaced(file, "\r\n", "\n"), "with LF line ends");
    if (file.find('\n') != std::string::npos && file.find('\r') == std::string::npos)
        expectSame(entries, file, replaced(file, "\n", "\r\n"), "with CRLF line ends");
    if (file.compare(0, 3, "\xEF\xBB\xBF") != 0) expectSame(entries, file, "\xEF\xBB\xBF" + file, "with a byte order mark");
    expectSame(entries, file, foldedEverywhere(file), "folded everywhere");
    throughTheInviteRules(entries, file);
    countOutcome(entries);
    return entries;
}

// ---- cards written from the fuzz data ----

// Valid UTF-8 without control characters and without edge spaces, as a person's name or
// address is; invalid bytes are left out.
std::string cleanText(const std::string& piece) {
    std::string out;
    for (std::size_t i = 0; i < piece.size();) {
        unsigned char c = piece[i];
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + length <= piece.size();
        for (std::size_t k = 1; valid && k < length; ++k) valid = isContinuationByte(piece[i + k]);
        if (valid && length > 1) {
            std::uint32_t code = c & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (piece[i + k] & 0x3F);
            static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        }
        if (!valid) {
            ++i;
            continue;
        }
        if (!(length == 1 && (c < 0x20 || c == 0x7F))) out.append(piece, i, length);
        i += length;
    }
    std::size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
    return first == std::string::npos ? "" : out.substr(first, last - first + 1);
}

std::string joinedName(const std::string& given, const std::string& family) {
    if (given.empty()) return family;
    if (family.empty()) return given;
    return given + " " + family;
}

// ISO-8859-1 bytes of the text, when every character has one.
bool toLatin1(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c < 0x80) out += static_cast<char>(c);
        else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) out += static_cast<char>(((c & 0x03) << 6) | (text[++i] & 0x3F));
        else return false;
    }
    return true;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ';' || c == ',') out += '\\';
        out += c;
    }
    return out;
}

struct Style {
    int version = 3;             // 2 (2.1), 3 or 4
    std::string eol = "\r\n";
    int foldWidth = 0;           // octets per line, 0: no folding
    int encoding = 0;            // 2.1: 0 plain, 1 quoted-printable UTF-8, 2 quoted-printable Latin-1, 3 8-bit Latin-1
    bool lowerCaseNames = false;
    bool groups = false;
};

std::string quotedPrintable(const std::string& head, const std::string& bytes, const std::string& eol) {
    std::string line = head, out;
    for (unsigned char c : bytes) {
        char piece[4];
        if (c > ' ' && c < 0x7F && c != '=') std::snprintf(piece, sizeof piece, "%c", c);
        else std::snprintf(piece, sizeof piece, "=%02X", c);
        if (line.size() + std::strlen(piece) > 75) {
            out += line + "=" + eol; // a soft line break
            line.clear();
        }
        line += piece;
    }
    return out + line + eol;
}

// One property line (text: a value that 2.1 may encode), folded at the style's width where
// that is allowed.
std::string propertyLine(const Style& style, std::string name, const std::string& params, const std::string& value,
                         bool text = true) {
    if (style.lowerCaseNames)
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string head = name + params;
    if (style.version == 2 && style.encoding != 0 && text) {
        std::string latin1;
        bool fits = toLatin1(value, latin1);
        // 2.1 also allows a parameter's value alone
        if (style.encoding == 1 || !fits) return quotedPrintable(head + ";CHARSET=UTF-8;QUOTED-PRINTABLE:", value, style.eol);
        if (style.encoding == 2) return quotedPrintable(head + ";CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:", latin1, style.eol);
        return head + ";CHARSET=ISO-8859-1:" + latin1 + style.eol;
    }
    std::string line = head + ":" + value;
    if (style.foldWidth <= 0) return line + style.eol;
    std::string out;
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (width >= static_cast<std::size_t>(style.foldWidth) && !isContinuationByte(line[i]) && line[i - 1] != '=') {
            out += style.eol + " ";
            width = 1;
        }
        out += line[i];
        ++width;
    }
    return out + style.eol;
}

void checkWrittenCards(FuzzInput& input) {
    std::uint8_t form = input.byte();
    Style style;
    style.version = 2 + form % 3;
    style.eol = (form & 0x04) ? "\n" : "\r\n";
    style.encoding = (form >> 3) & 0x03;
    style.lowerCaseNames = form & 0x20;
    style.groups = form & 0x40;
    bool bom = form & 0x80;
    std::uint8_t width = input.byte();
    style.foldWidth = width < 128 ? 0 : 8 + width % 68;

    static const char* const types[] = {"", "HOME", "WORK", "OTHER", "x-private"};
    std::string file = bom ? "\xEF\xBB\xBF" : "";
    Entries expected;
    int cards = 1 + input.byte() % 3;
    for (int c = 0; c < cards; ++c) {
        std::string fullName = cleanText(input.take()), family = cleanText(input.take()),
                    given = cleanText(input.take()), organisation = cleanText(input.take());
        int emailCount = input.byte() % 4;
        std::string name = !fullName.empty() ? fullName : joinedName(given, family);
        file += propertyLine(style, "BEGIN", "", "VCARD", false);
        file += propertyLine(style, "VERSION", "", style.version == 2 ? "2.1" : style.version == 3 ? "3.0" : "4.0", false);
        if (!fullName.empty() || style.version != 2) file += propertyLine(style, "FN", "", escaped(fullName));
        file += propertyLine(style, "N", "", escaped(family) + ";" + escaped(given) + ";;;");
        if (!organisation.empty()) file += propertyLine(style, "ORG", "", escaped(organisation) + ";Sales");
        for (int e = 0; e < emailCount; ++e) {
            std::string address = cleanText(input.take());
            std::uint8_t kind = input.byte();
            std::string type = types[kind % 5];
            std::string params;
            if (style.version == 2) params = (type.empty() ? "" : ";" + type) + ((kind & 8) ? ";INTERNET" : "");
            else if (style.version == 3) params = ";TYPE=INTERNET" + (type.empty() ? "" : "," + type);
            else if (!type.empty()) params = (kind & 8) ? ";TYPE=\"" + type + ",pref\"" : ";TYPE=" + type;
            // 3.0 and 4.0 may quote a parameter's value, which may then hold ":", ";" and ","
            if (style.version != 2 && (kind & 16)) params += ";X-LABEL=\"Office: main; 2nd, back\"";
            std::string property = style.groups ? "item" + std::to_string(e + 1) + ".EMAIL" : "EMAIL";
            file += propertyLine(style, property, params, escaped(address));
            std::string detail = type;
            for (char& ch : detail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            expected.push_back({name, address, detail.empty() ? organisation : detail});
        }
        if (emailCount == 0) expected.push_back({name, "", organisation});
        file += propertyLine(style, "END", "", "VCARD", false);
    }
    Entries found = checkFile(file);
    if (found != expected) {
        print("written", expected);
        print("read", found);
        fail("a written card reads back differently", file);
    }
}

// libFuzzer must leave the VM's signals to the VM, and check no leaks (scripts/fuzz passes
// these too).
void leaveSignalsToTheVm(int* argc, char*** argv) {
#if defined(ZEDEZADA_LIBFUZZER)
    static std::vector<char*> args;
    static const char* const flags[] = {"-handle_segv=0", "-handle_bus=0", "-handle_fpe=0", "-handle_ill=0",
                                        "-detect_leaks=0"};
    args.assign(*argv, *argv + *argc);
    for (const char* flag : flags) {
        std::size_t nameLength = std::strchr(flag, '=') - flag;
        bool given = false;
        for (int i = 1; i < *argc; ++i) given = given || std::strncmp((*argv)[i], flag, nameLength + 1) == 0;
        if (!given) args.push_back(const_cast<char*>(flag));
    }
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size() - 1);
    *argv = args.data();
#else
    (void)argc;
    (void)argv;
#endif
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    leaveSignalsToTheVm(argc, argv);
    char folder[] = "/tmp/fuzz-vcard-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    g_folder = folder;
    std::atexit([] { std::filesystem::remove_all(g_folder); });
    if (!JvmHost::start(ZEDEZADA_PLATFORM_JAR, {{"writableDir", g_folder + "/"}, {"headless", "true"}},
                        {JavaBlockCoverage::agentOption(), "-XX:-UsePerfData", "-XX:ErrorFile=" + g_folder + "/hs_err.log"})) {
        std::fprintf(stderr, "fuzz_vcard: the Java VM did not start with %s\n", ZEDEZADA_PLATFORM_JAR);
        std::abort();
    }
    g.env = JniEnvironment::current();
    const char* readerClass = "com/zedezada/platform/VCardReader";
    int blocks = JavaBlockCoverage::watch(g.env, readerClass); // before its nested classes load
    std::fprintf(stderr, "fuzz_vcard: %d blocks of the reader watched\n", blocks);
    std::atexit([] {
        std::fprintf(stderr, "fuzz_vcard: %d of %d blocks of the reader ran\n", JavaBlockCoverage::blocksReached(),
                     JavaBlockCoverage::blocksWatched());
        for (const std::string& block : JavaBlockCoverage::blocksNotReached())
            std::fprintf(stderr, "  never ran: %s\n", block.c_str());
    });
    g.reader = JniEnvironment::findClass(g.env, readerClass);
    jclass entry = JniEnvironment::findClass(g.env, "com/zedezada/platform/VCardReader$Entry");
    jclass list = JniEnvironment::findClass(g.env, "java/util/List");
    if (!g.reader || !entry || !list) std::abort();
    // A static method of a package-private class: JNI does not check access.
    g.parse = g.env->GetStaticMethodID(g.reader, "parse", "([B)Ljava/util/List;");
    g.size = g.env->GetMethodID(list, "size", "()I");
    g.get = g.env->GetMethodID(list, "get", "(I)Ljava/lang/Object;");
    g.name = g.env->GetFieldID(entry, "name", "Ljava/lang/String;");
    g.email = g.env->GetFieldID(entry, "email", "Ljava/lang/String;");
    g.detail = g.env->GetFieldID(entry, "detail", "Ljava/lang/String;");
    if (!g.parse || !g.size || !g.get || !g.name || !g.email || !g.detail) {
        g.env->ExceptionDescribe();
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JavaBlockCoverage::clearReachedBlocks();
    if (size > 0 && data[0] == 0) {
        FuzzInput input(data + 1, size - 1);
        checkWrittenCards(input);
    } else {
        checkFile(std::string(reinterpret_cast<const char*>(data), size));
    }
    return 0;
}
