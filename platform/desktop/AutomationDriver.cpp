/*
 * Plays a line-based script against the running app: a line is split into words, names in them are
 * filled in, and the first word selects the command that handles it. Commands feed touches, keys,
 * wheel steps and dropped files to the director, compare the scene graph, log, clipboard or
 * captured screen with what the script expects, or call hooks of the platform layer. App time
 * moves here by frame(), which advances the virtual clock by one fixed step and runs the main loop
 * once; the waits are built from it. A command returns an empty string for success and otherwise a
 * message, and run() stops at the first message, leaving a screenshot and a scene dump. A leading
 * byte 1 marks a quoted word from the tokenizer through to the command that reads it.
 */
#include "AutomationDriver.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "frame/_UIScene.h"
#include "widgets/IButton.h"
#include "widgets/ITouchObject.h"
#include "widgets/TextField.h"

#include "engine/base/Clock.h"
#include "engine/base/FrameProfile.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/event/Clipboard.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneInspector.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

using engine::Director;
using engine::SceneInspector;

namespace {
// Virtual seconds per frame, so one second of script time is 40 frames.
constexpr double kFrame = 0.025;
// Real seconds one waitUntil() call may spend blocking on work in flight. The limit is shared by
// all its frames; once it is used up, the remaining frames run without blocking.
constexpr double kInFlightBudgetSeconds = 10.0;

// Accepts a word only if all of it is a number: for "12px" strtof stops at the p and the end check
// fails. An empty word leaves `end` at the terminator, so it needs its own test, and isfinite
// turns away "inf", "nan" and overflow. `out` is written even on failure.
bool parseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}
// Decimal only, so "010" is 10. After a failure `out` holds whatever digits were read ("12x"
// leaves 12), so the result must be checked before the value is used.
bool parseInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    out = static_cast<int>(v);
    return !s.empty() && end && *end == '\0';
}

// The app's widgets report their own enabled state (dumps show it).
std::optional<bool> widgetEnabled(const engine::Node* node) {
    // Both casts go from the engine's node type to the app's widget types, which the engine's
    // inspector does not know; hence the probe function.
    if (auto* button = dynamic_cast<const IButton*>(node)) return button->isEnabled();
    if (auto* field = dynamic_cast<const TextField*>(node)) return field->isEnabled();
    // No answer is different from disabled: the node has no enabled state of its own to report.
    return std::nullopt;
}

// Edit boxes are asked for separately because they count as touch takers whether or not they
// implement ITouchObject.
bool takesTouches(const engine::Node* node) {
    return dynamic_cast<const ITouchObject*>(node) || dynamic_cast<const engine::EditBox*>(node);
}

// The node itself or its nearest ancestor that takes touches (a button for its label).
engine::Node* touchTargetOf(engine::Node* node) {
    for (engine::Node* n = node; n; n = n->getParent())
        if (takesTouches(n)) return n;
    // Null makes the match a plain label in tapText().
    return nullptr;
}

// A node counts as its own ancestor here. Callers that mean strictly inside must exclude the node
// themselves, as the panel test in tapText() does.
bool isAncestorOf(const engine::Node* ancestor, const engine::Node* node) {
    for (const engine::Node* n = node; n; n = n->getParent())
        if (n == ancestor) return true;
    return false;
}

// One node that matched the wanted text. `target` is a borrowed pointer into the live scene, so a
// candidate must not be kept across a frame; tapText() is done with its candidates' targets before
// tapAt() runs one.
struct TapCandidate {
    engine::Node* target; // null: a plain label
    engine::Rect rect;     // where it is tapped: the text within its target
    size_t order;          // drawing order (higher = above)
    std::string kind, text;
};

// Reading order: top to bottom (origin is bottom-left), then left to right.
bool readsBefore(const TapCandidate& a, const TapCandidate& b) {
    // Tops are rounded so that fractions of a pixel do not decide the order: 100.2 and 99.8 both
    // become 100 and the left edge decides. Rounding each side by itself also keeps the comparison
    // transitive, which sorting requires and a "nearly equal" test would not give.
    float ta = std::round(a.rect.getMaxY()), tb = std::round(b.rect.getMaxY());
    if (ta != tb) return ta > tb;
    return a.rect.getMinX() < b.rect.getMinX();
}

// The point shown is the middle of the rectangle, the same spot tapText() would touch, so a script
// can also use it with the X Y form of tap.
std::string describe(const TapCandidate& c) {
    char where[96];
    std::snprintf(where, sizeof where, " at (%.0f, %.0f)", c.rect.getMidX(), c.rect.getMidY());
    return c.kind + " \"" + c.text + "\"" + where;
}
} // namespace

// The probe is installed through a static call and stays for the driver's lifetime; the destructor
// takes it out again.
AutomationDriver::AutomationDriver() { SceneInspector::setEnabledProbe(widgetEnabled); }
AutomationDriver::~AutomationDriver() { SceneInspector::setEnabledProbe(nullptr); }

// Finds the nodes showing `wanted`, maps each to what would take the touch, drops duplicates and
// covered targets, then taps the one chosen. `index` counts from 1 in reading order; 0 means the
// script gave none, and then several reachable targets are an error, not a guess.
std::string AutomationDriver::tapText(const std::string& wanted, int index) {
    auto nodes = SceneInspector::visibleNodes(Director::getInstance().getRunningScene());
    // Exact texts first; only when none shows it exactly, texts that contain it.
    std::vector<TapCandidate> found;
    // The second pass runs only if the first found nothing. With "Save" and "Save as" on screen,
    // "Save" matches the first alone, while "Sav" matches both.
    for (int pass = 0; pass < 2 && found.empty(); ++pass) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            const auto& e = nodes[i];
            bool match = pass == 0 ? e.text == wanted : (!e.text.empty() && e.text.find(wanted) != std::string::npos);
            if (!match) continue;
            // The position in `nodes` doubles as the drawing order, which the cover test and the
            // choice of the topmost label rely on.
            TapCandidate c{touchTargetOf(e.node), e.worldRect, i, e.kind, e.text};
            // A panel that takes touches and holds other texts is no button of this one.
            if (c.target && std::any_of(nodes.begin(), nodes.end(), [&](const SceneInspector::Entry& other) {
                    // Entries with the same text do not count against the target, so a button that
                    // reports its label's text stays a button. In a panel holding "Name" and
                    // "Email", a tap on "Name" finds "Email" under the same panel and falls back
                    // to a plain label.
                    return !other.text.empty() && other.text != e.text && other.node != c.target &&
                           isAncestorOf(c.target, other.node);
                }))
                c.target = nullptr;
            if (c.target) {
                // The target's own rectangle bounds the spot (a long field text reaches past it).
                engine::Size size = c.target->getContentSize();
                // The content rectangle is in the target's own coordinates; the transform brings
                // it to the world coordinates that the entries' rectangles use.
                engine::Rect box = c.target->getNodeToWorldTransform().applyToRect(engine::Rect(0, 0, size.width, size.height));
                float x0 = std::max(box.getMinX(), c.rect.getMinX()), x1 = std::min(box.getMaxX(), c.rect.getMaxX());
                float y0 = std::max(box.getMinY(), c.rect.getMinY()), y1 = std::min(box.getMaxY(), c.rect.getMaxY());
                // Narrows the spot to the overlap of text and target. A text spanning x 0 to 300
                // in a field spanning 0 to 200 is tapped at 100, not at 150 near its edge. Without
                // any overlap the target's whole box is used.
                c.rect = x1 > x0 && y1 > y0 ? engine::Rect(x0, y0, x1 - x0, y1 - y0) : box;
                // Lets the list of choices name the button or field instead of the label inside
                // it.
                c.kind = c.target->kindName();
            }
            found.push_back(c);
        }
    }
    if (found.empty()) return "no visible node shows \"" + wanted + "\"";

    // A node that takes touches wins over a plain label; one target counts once (a field and
    // its own text), and a target covered by an enabled one drawn above it is out of reach.
    std::vector<TapCandidate> targets;
    for (const auto& c : found) {
        if (!c.target) continue;
        // The first entry in drawing order stands for its target. Covered entries never get into
        // `targets`, so another text of the same target can still supply a spot that is within
        // reach.
        if (std::any_of(targets.begin(), targets.end(), [&](const TapCandidate& t) { return t.target == c.target; }))
            continue;
        engine::Vec2 spot(c.rect.getMidX(), c.rect.getMidY());
        bool covered = false;
        // Later entries are drawn above this one, so the search starts just after it.
        for (size_t j = c.order + 1; j < nodes.size() && !covered; ++j) {
            engine::Node* above = nodes[j].node;
            // The target itself and its descendants never cover it; isAncestorOf() is true for the
            // target too.
            if (!takesTouches(above) || !nodes[j].enabled || isAncestorOf(c.target, above)) continue;
            auto* touchObject = dynamic_cast<ITouchObject*>(above);
            // A touch object that does not swallow touches lets them through to what lies below.
            // An edit box that is no ITouchObject gives null here and counts as covering.
            if (touchObject && !touchObject->isSwallowingTouches()) continue;
            covered = nodes[j].worldRect.containsPoint(spot);
        }
        if (!covered) targets.push_back(c);
    }
    // Only plain labels, or everything covered (a loading notice): the touch goes where a
    // finger would put it, on the topmost.
    std::vector<TapCandidate> pool = targets.empty() ? found : targets;
    // Fixes the numbering the script uses: N and the list in the error message both follow this
    // order. The stable sort leaves entries at the same position in drawing order.
    std::stable_sort(pool.begin(), pool.end(), readsBefore);

    // Points into `pool`, which must not change from here on.
    const TapCandidate* chosen = nullptr;
    // An explicit N also works on plain labels, since the pool then holds all the matches.
    if (index > 0) {
        if (index > static_cast<int>(pool.size()))
            return "only " + std::to_string(pool.size()) + " nodes show \"" + wanted + "\"";
        chosen = &pool[static_cast<size_t>(index - 1)];
    } else if (pool.size() == 1 || targets.empty()) {
        // Plain labels alone: the topmost one.
        chosen = &*std::max_element(pool.begin(), pool.end(),
                                    [](const TapCandidate& a, const TapCandidate& b) { return a.order < b.order; });
    } else {
        std::string names;
        // Numbers start at 1 to match N, so a line of this list can be copied straight into the
        // script.
        for (size_t i = 0; i < pool.size(); ++i) names += "\n  " + std::to_string(i + 1) + ": " + describe(pool[i]);
        return std::to_string(pool.size()) + " nodes that take touches show \"" + wanted +
               "\"; pick one with tap \"TEXT\" N:" + names;
    }
    return tapAt(chosen->rect.getMidX(), chosen->rect.getMidY());
}

// Splits a line into words. A blank or comment line gives no words and no error, which run()
// skips; an unclosed quote gives no words and sets `error`.
std::vector<std::string> AutomationDriver::tokenize(const std::string& line, std::string& error) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // Starts a comment only where a new word could start; the # in a#b belongs to the
            // word.
            break;
        } else if (c == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash followed by n is a line break; before any other character it stands
                // for that character, which is how a quote or a backslash gets into a text. A
                // backslash at the very end of the line is taken literally.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    char n = line[i + 1];
                    word += n == 'n' ? '\n' : n;
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return {};
            }
            // The marker keeps tap "12" 2 (a text and a number) apart from tap 12 2 (a point), and
            // it makes an empty quoted text a word of length 1 instead of an empty one.
            words.push_back("\x01" + word); // marks a quoted text
        } else {
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
            // A quote in the middle of an unquoted word is an ordinary character; only blanks end
            // the word.
            words.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return words;
}

void AutomationDriver::frame() {
    // The clock moves before the main loop so that the loop sees the new time as this frame's
    // delta.
    engine::Clock::advance(kFrame);
    Director::getInstance().mainLoop();
    // Profiled runs count each frame for the screen it ended on.
    if (engine::FrameProfile::isEnabled()) {
        _UIScene* active = SceneManager::getActiveScene();
        engine::FrameProfile::noteScreen(active ? sceneTypeName(active->sceneType) : "none");
    }
}

// Without a condition waitUntil() runs all its frames, and its result means nothing.
void AutomationDriver::wait(double seconds) { waitUntil(seconds, nullptr); }

// Runs frames for `seconds` of virtual time, or until the condition holds. The condition is tested
// before each frame and once more after the last, so a wait of 0 seconds still tests it once.
bool AutomationDriver::waitUntil(double seconds, const std::function<bool()>& until) {
    const auto start = std::chrono::steady_clock::now();
    auto budgetEnd = start + std::chrono::duration<double>(kInFlightBudgetSeconds);
    // Rounded, not cut off: 0.7 read as a float is about 0.69999999, which divided by 0.025 falls
    // just under 28 and would lose a frame. A wait below half a frame runs none: 0.01 / 0.025 is
    // 0.4.
    int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) {
        if (until && until()) return true;
        // Device work, replies and saves in flight arrive within the wait, however long
        // they take for real.
        if (m_hooks.awaitPlatform) {
            // What is left of the shared budget, in whole milliseconds; below one millisecond the
            // hook is no longer called.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(budgetEnd - std::chrono::steady_clock::now());
            if (left.count() > 0) m_hooks.awaitPlatform(static_cast<int>(left.count()));
        }
        // A queued main-thread call ends the sleep, so the frame below follows at once even while
        // other requests are still under way.
        while ((engine::HttpClient::getInstance().pendingCount() > 0 || engine::RenderTexture::pendingSaves() > 0) &&
               engine::MainThread::pendingCount() == 0 && std::chrono::steady_clock::now() < budgetEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Waiting on a condition, virtual time runs no faster than real time: work outside the
        // app (a book the service renders) takes as long as it really does, however loaded the
        // machine, while the app polls for it at its own pace.
        if (until) std::this_thread::sleep_until(start + std::chrono::duration<double>(i * kFrame));
        // With a condition, the frame for i = 40 starts no earlier than one real second after the
        // wait began (40 * 0.025). If the loop is already behind, sleep_until returns immediately
        // and the frames catch up.
        frame();
    }
    // Sees the effect of the last frame, which the test at the top of the loop could not.
    return until && until();
}

// Press and release get a frame each, so the app handles them at different times, 0.025 s apart.
// The result is empty in every case, which lets callers return it as their own.
std::string AutomationDriver::tapAt(float x, float y) {
    auto& touches = Director::getInstance().getTouchDispatcher();
    touches.touchBegan(0, engine::Vec2(x, y));
    frame();
    touches.touchEnded(0, engine::Vec2(x, y));
    frame();
    return "";
}

// The file is written as PNG whatever its name ends in. `error` is set only when the result is
// false.
bool AutomationDriver::saveScreenshot(const std::string& path, std::string& error) {
    engine::Image image = Director::getInstance().captureScreen();
    if (image.empty()) {
        error = "no picture to save";
        return false;
    }
    auto saved = image.saveFile(path, engine::ImageFormat::PNG);
    if (!saved) error = saved.error();
    return saved.ok();
}

bool AutomationDriver::saveDump(const std::string& path, std::string& error) {
    std::ofstream out(path);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    out << SceneInspector::dumpJson(Director::getInstance().getRunningScene());
    return static_cast<bool>(out);
}

// Fills in $NAME, ${NAME} and ${NAME:START:LENGTH}; $$ gives a single dollar sign. Values are
// inserted as they are and not searched for further names. An empty result can be valid, so
// callers must look at `error` to recognise a failure.
std::string AutomationDriver::expand(const std::string& text, std::string& error) const {
    auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    auto valueOf = [this](const std::string& name) -> std::optional<std::string> {
        // The order decides which value wins: AUTH cannot be replaced by a remembered value, and a
        // remembered name hides one of the same name kept by the service.
        if (name == "AUTH") return Globals::getAuthID();
        if (auto found = m_remembered.find(name); found != m_remembered.end()) return found->second;
        if (auto found = m_service.kept().find(name); found != m_service.kept().end()) return found->second;
        return std::nullopt;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A dollar sign at the end of the text has nothing to name and is copied.
        if (text[i] != '$' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[i + 1];
        if (next == '$') {
            out += '$';
            ++i;
            continue;
        }
        // `last` is the index of the final character of the reference; the loop's own increment
        // then steps past it.
        std::string name, range;
        size_t last;
        if (next == '{') {
            // Braces allow a name to touch the text after it, as in ${ID}x, and may hold
            // characters the bare form stops at.
            size_t close = text.find('}', i + 2);
            if (close == std::string::npos) {
                error = "no closing } after " + text.substr(i);
                return "";
            }
            std::string inside = text.substr(i + 2, close - i - 2);
            // Splits at the first colon only: "ID:0:8" gives the name "ID" and the range "0:8".
            // Without a colon, find returns npos and the whole inside is the name.
            name = inside.substr(0, inside.find(':'));
            if (name.size() < inside.size()) range = inside.substr(name.size() + 1);
            last = close;
        } else if (std::isalpha(static_cast<unsigned char>(next)) || next == '_') {
            size_t stop = i + 1;
            while (stop < text.size() && isNameChar(text[stop])) ++stop;
            name = text.substr(i + 1, stop - i - 1);
            last = stop - 1;
        } else {
            out += '$'; // "$19.99" and the like are plain text
            continue;
        }
        std::optional<std::string> value = valueOf(name);
        if (!value) {
            error = "unknown name " + name + " (keep it with remember or keep first)";
            return "";
        }
        if (range.empty()) {
            out += *value;
        } else {
            int from = 0, length = 0;
            size_t colon = range.find(':');
            // START may equal the value's length and then selects nothing; beyond that, substr
            // would throw, so it is refused here. A LENGTH past the end is cut short: for
            // "abcdef", 2:3 gives "cde" and 4:9 gives "ef".
            if (colon == std::string::npos || !parseInt(range.substr(0, colon), from) ||
                !parseInt(range.substr(colon + 1), length) || from < 0 || length < 0 ||
                static_cast<size_t>(from) > value->size()) {
                error = "bad range in ${" + name + ":" + range + "}";
                return "";
            }
            out += value->substr(static_cast<size_t>(from), static_cast<size_t>(length));
        }
        i = last;
    }
    return out;
}

// The words of one script line, read by the command that handles it.
class AutomationDriver::Line {
public:
    // Keeps a reference to the words, so they must outlive the Line; execute() holds them until
    // the command returns.
    explicit Line(const std::vector<std::string>& words) : w(words) {}

    // Needs at least one word, which run() ensures by skipping empty lines.
    const std::string& cmd() const { return w[0]; }
    // Counts the arguments without the command itself.
    bool argCount(size_t n) const { return w.size() == n + 1; }
    // Also false for an index past the end, so a command may ask before it has checked the count.
    // text() strips the marker unconditionally and should follow a positive answer.
    bool quoted(size_t i) const { return i < w.size() && !w[i].empty() && w[i][0] == '\x01'; }
    // A quoted word's text (names were filled in before the command ran).
    std::string text(size_t i) const { return w[i].substr(1); }
    // A file name, quoted or not.
    std::string path(size_t i) const { return quoted(i) ? text(i) : w[i]; }

    // The raw words: a quoted one still carries its marker here.
    const std::vector<std::string>& w;
};

// Built on the first call and shared from then on. Where several names lead to one handler, the
// handler looks at cmd() to tell them apart.
const std::map<std::string, AutomationDriver::Command>& AutomationDriver::commands() {
    static const std::map<std::string, Command> table = {
        {"wait", &AutomationDriver::cmdWait},
        {"wait-for", &AutomationDriver::cmdWaitFor},
        {"tap", &AutomationDriver::cmdTap},
        {"drag", &AutomationDriver::cmdDrag},
        {"down", &AutomationDriver::cmdTouch},
        {"move", &AutomationDriver::cmdTouch},
        {"up", &AutomationDriver::cmdTouch},
        {"type", &AutomationDriver::cmdType},
        {"key", &AutomationDriver::cmdKey},
        {"expect", &AutomationDriver::cmdExpect},
        {"expect-not", &AutomationDriver::cmdExpect},
        {"remember", &AutomationDriver::cmdRemember},
        {"expect-scene", &AutomationDriver::cmdExpectScene},
        {"log-contains", &AutomationDriver::cmdLogContains},
        {"log-not-contains", &AutomationDriver::cmdLogContains},
        {"screenshot", &AutomationDriver::cmdSave},
        {"dump", &AutomationDriver::cmdSave},
        {"setting", &AutomationDriver::cmdSetting},
        {"photo", &AutomationDriver::cmdDeviceFile},
        {"contacts", &AutomationDriver::cmdDeviceFile},
        {"card", &AutomationDriver::cmdCard},
        {"network", &AutomationDriver::cmdNetwork},
        {"service", &AutomationDriver::cmdService},
        {"drop", &AutomationDriver::cmdDrop},
        {"expect-color", &AutomationDriver::cmdExpectColor},
        {"wheel", &AutomationDriver::cmdWheel},
        {"clipboard", &AutomationDriver::cmdClipboard},
        {"expect-clipboard", &AutomationDriver::cmdClipboard},
        {"expect-editing", &AutomationDriver::cmdExpectEditing},
    };
    return table;
}

std::string AutomationDriver::execute(const std::vector<std::string>& words) {
    // One rule for every command and every word, quoted or not; only the name being kept is
    // taken as written.
    std::vector<std::string> expanded = words;
    // "keep" is not in the table below; it goes on to the service, which needs its name untouched
    // just as "remember" does.
    const bool keeps = !words.empty() && (words[0] == "remember" || words[0] == "keep");
    for (size_t i = 1; i < expanded.size(); ++i) {
        if (keeps && i == 1) continue;
        std::string error;
        // The marker is taken off before the names are filled in and put back afterwards. As the
        // line is already split, a value containing spaces stays within its one word.
        bool quoted = !words[i].empty() && words[i][0] == '\x01';
        std::string text = expand(quoted ? words[i].substr(1) : words[i], error);
        if (!error.empty()) return error;
        expanded[i] = quoted ? '\x01' + text : text;
    }
    Line line(expanded);
    const auto& table = commands();
    // The driver's own commands come first; the service sees only words the table does not know.
    if (auto found = table.find(line.cmd()); found != table.end()) return (this->*found->second)(line);
    // The service gets the filled-in words with their markers, and an empty optional means that
    // the command is not one of its own.
    if (auto handled = m_service.execute(expanded)) return *handled;
    return "unknown command";
}

std::string AutomationDriver::cmdWait(const Line& l) {
    float seconds = 0;
    if (!l.argCount(1) || !parseFloat(l.w[1], seconds) || seconds < 0) return "expected: wait SECONDS";
    wait(seconds);
    return "";
}

std::string AutomationDriver::cmdWaitFor(const Line& l) {
    float seconds = 0;
    if (!l.argCount(2) || !l.quoted(1) || !parseFloat(l.w[2], seconds) || seconds < 0)
        return "expected: wait-for \"TEXT\" SECONDS";
    // Taken out once, since the condition below uses it before every frame.
    const std::string text = l.text(1);
    bool shown = waitUntil(seconds, [&] {
        // The running scene is asked for anew at each test because the frames in between may
        // replace it.
        return SceneInspector::anyTextContains(Director::getInstance().getRunningScene(), text);
    });
    if (!shown) return "no visible label contains \"" + text + "\" after " + l.w[2] + " s";
    return "";
}

std::string AutomationDriver::cmdTap(const Line& l) {
    // A quoted first word selects the text form, so a text made of digits can be tapped as well.
    if ((l.argCount(1) || l.argCount(2)) && l.quoted(1)) {
        // Stays 0 when no N is given, which tapText() reads as "must be unique".
        int index = 0;
        if (l.argCount(2) && (!parseInt(l.w[2], index) || index < 1)) return "expected: tap \"TEXT\" [N], N from 1";
        return tapText(l.text(1), index);
    }
    float x = 0, y = 0;
    if (!l.argCount(2) || !parseFloat(l.w[1], x) || !parseFloat(l.w[2], y)) return "expected: tap X Y or tap \"TEXT\" [N]";
    return tapAt(x, y);
}

std::string AutomationDriver::cmdDrag(const Line& l) {
    // The last value is the duration, half a second unless the script gives one.
    float v[5] = {0, 0, 0, 0, 0.5f};
    // The sizes include the command: four coordinates make five words, a duration makes six.
    if (l.w.size() != 5 && l.w.size() != 6) return "expected: drag X1 Y1 X2 Y2 [SECONDS]";
    for (size_t i = 1; i < l.w.size(); ++i)
        if (!parseFloat(l.w[i], v[i - 1])) return "not a number: " + l.w[i];
    return drag(engine::Vec2(v[0], v[1]), engine::Vec2(v[2], v[3]), v[4]);
}

std::string AutomationDriver::drag(engine::Vec2 from, engine::Vec2 to, float seconds) {
    auto& touches = Director::getInstance().getTouchDispatcher();
    // One move per frame: 0.5 s makes 20 moves. The minimum of one covers a duration of zero or
    // less, so the finger reaches the end point in any case.
    int steps = std::max(1, static_cast<int>(std::lround(seconds / kFrame)));
    touches.touchBegan(0, from);
    frame();
    for (int s = 1; s <= steps; ++s) {
        // Runs from 1/steps to 1, so the last move is at the end point. From x 100 to 300 in 20
        // steps, the finger moves 10 per frame.
        float t = static_cast<float>(s) / static_cast<float>(steps);
        touches.touchMoved(0, from + (to - from) * t);
        frame();
    }
    touches.touchEnded(0, to);
    frame();
    return "";
}

// Sends a single touch event and runs no frame, unlike tap and drag. That allows several fingers
// with different IDs to change before the app's next frame, but the script must wait before it
// checks the outcome.
std::string AutomationDriver::cmdTouch(const Line& l) {
    int id = 0;
    float x = 0, y = 0;
    if (!l.argCount(3) || !parseInt(l.w[1], id) || !parseFloat(l.w[2], x) || !parseFloat(l.w[3], y))
        return "expected: " + l.cmd() + " ID X Y";
    auto& touches = Director::getInstance().getTouchDispatcher();
    if (l.cmd() == "down") touches.touchBegan(id, engine::Vec2(x, y));
    else if (l.cmd() == "move") touches.touchMoved(id, engine::Vec2(x, y));
    else touches.touchEnded(id, engine::Vec2(x, y));
    return "";
}

std::string AutomationDriver::cmdType(const Line& l) {
    if (!l.argCount(1) || !l.quoted(1)) return "expected: type \"TEXT\"";
    // Checked first so that the script fails here instead of typing into nothing.
    if (!Director::getInstance().getFocusedEditBox()) return "no text field is being edited";
    Director::getInstance().handleTextInput(l.text(1));
    frame();
    return "";
}

std::string AutomationDriver::cmdKey(const Line& l) {
    const char* usage = "expected: key [shift+][ctrl+]NAME, NAME one of return, backspace, escape, tab, left, right, "
                        "home, end, delete, and with ctrl a, c, x, v";
    if (!l.argCount(1)) return usage;
    static const std::map<std::string, engine::KeyCode> names = {
        {"return", engine::KeyCode::Return}, {"backspace", engine::KeyCode::Backspace},
        {"escape", engine::KeyCode::Escape}, {"tab", engine::KeyCode::Tab},
        {"left", engine::KeyCode::Left},     {"right", engine::KeyCode::Right},
        {"home", engine::KeyCode::Home},     {"end", engine::KeyCode::End},
        {"delete", engine::KeyCode::Delete}, {"a", engine::KeyCode::A},
        {"c", engine::KeyCode::C},           {"x", engine::KeyCode::X},
        {"v", engine::KeyCode::V},
    };
    engine::KeyModifiers modifiers;
    std::string name = l.w[1];
    // Strips one modifier per round: "shift+ctrl+left" sets both flags and leaves "left".
    // Modifiers may come in any order.
    for (size_t plus; (plus = name.find('+')) != std::string::npos; name = name.substr(plus + 1)) {
        std::string modifier = name.substr(0, plus);
        if (modifier == "shift") modifiers.shift = true;
        else if (modifier == "ctrl") modifiers.control = true;
        else return "unknown modifier " + modifier;
    }
    auto found = names.find(name);
    if (found == names.end()) return "unknown key " + l.w[1];
    // The table's one-character names are exactly its letters, so the length tells them from keys
    // such as return.
    bool letter = name.size() == 1;
    if (letter && !modifiers.control) return "a letter is typed with type \"TEXT\"; key takes it with ctrl";
    Director::getInstance().handleKey(found->second, modifiers);
    frame();
    return "";
}

std::string AutomationDriver::cmdWheel(const Line& l) {
    float x = 0, y = 0, down = 0, right = 0;
    if ((!l.argCount(3) && !l.argCount(4)) || !parseFloat(l.w[1], x) || !parseFloat(l.w[2], y) ||
        !parseFloat(l.w[3], down) || (l.argCount(4) && !parseFloat(l.w[4], right)))
        return "expected: wheel X Y STEPS [SIDEWAYS] (steps down positive, sideways to the right positive)";
    auto& director = Director::getInstance();
    // wheelDelta() takes the sideways steps first, the reverse of the script's order. `right` is
    // still 0 if the script left it out.
    director.handleWheel(engine::Vec2(x, y), director.wheelDelta(right, down));
    frame();
    return "";
}

std::string AutomationDriver::cmdExpectEditing(const Line& l) {
    const char* usage = "expected: expect-editing \"TEXT\" or expect-editing none";
    if (!l.argCount(1)) return usage;
    engine::EditBox* box = Director::getInstance().getFocusedEditBox();
    // Reads through `box`, so it may be called only once a focused field is known to exist.
    auto which = [box] {
        return "the field with placeholder \"" + box->getPlaceHolder() + "\" and text \"" + box->getText() +
               "\" is being edited";
    };
    // Only the unquoted word none means that no field has the focus; "none" in quotes is looked
    // for as a text.
    if (!l.quoted(1)) {
        if (l.w[1] != "none") return usage;
        return box ? which() : "";
    }
    if (!box) return "no text field is being edited";
    std::string text = l.text(1);
    // Either the placeholder or the text must match in full; a part of it is not enough, unlike
    // with expect.
    return box->getPlaceHolder() == text || box->getText() == text ? "" : which();
}

std::string AutomationDriver::cmdClipboard(const Line& l) {
    if (!l.argCount(1) || !l.quoted(1)) return "expected: " + l.cmd() + " \"TEXT\"";
    if (l.cmd() == "clipboard") {
        engine::Clipboard::setText(l.text(1));
        return "";
    }
    std::string held = engine::Clipboard::getText();
    // The whole clipboard text has to match.
    return held == l.text(1) ? "" : "the clipboard holds \"" + held + "\"";
}

// Tests the screen as it is now, without running a frame; wait-for is the command that gives the
// app time.
std::string AutomationDriver::cmdExpect(const Line& l) {
    if (!l.argCount(1) || !l.quoted(1)) return "expected: " + l.cmd() + " \"TEXT\"";
    bool shown = SceneInspector::anyTextContains(Director::getInstance().getRunningScene(), l.text(1));
    if (l.cmd() == "expect" && !shown) return "no visible label contains \"" + l.text(1) + "\"";
    if (l.cmd() == "expect-not" && shown) return "a visible label contains \"" + l.text(1) + "\"";
    return "";
}

std::string AutomationDriver::cmdRemember(const Line& l) {
    // A text the app made up (an ID, a code) for later quoted texts as ${NAME} or
    // ${NAME:START:LENGTH}: what follows PREFIX in the topmost visible text that starts
    // with it, or with "log", in the latest log line holding it (up to a quote, space or &).
    if (l.w.size() < 3 || l.quoted(1) || !l.quoted(2)) return "expected: remember NAME \"PREFIX\" [log] [lower]";
    bool fromLog = false, lower = false;
    // Options may come in any order.
    for (size_t i = 3; i < l.w.size(); ++i) {
        if (l.w[i] == "log") fromLog = true;
        else if (l.w[i] == "lower") lower = true;
        else return "unknown option " + l.w[i];
    }
    const std::string prefix = l.text(2);
    std::optional<std::string> found = fromLog ? findInLog(prefix) : findOnScreen(prefix);
    if (!found) return std::string(fromLog ? "no log line" : "no visible text") + " holds \"" + prefix + "\"";
    if (lower)
        for (char& c : *found) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Replaces an earlier value of the same name. A search that fails returned above, so the old
    // value then survives.
    m_remembered[l.w[1]] = *found;
    return "";
}

// Goes through the log from the newest line back and takes the last occurrence within a line: for
// "id=" in "id=7 id=42&x=1" the result is "42". A prefix with nothing after it counts as found and
// gives an empty text.
std::optional<std::string> AutomationDriver::findInLog(const std::string& prefix) const {
    auto lines = m_log.lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        size_t at = it->rfind(prefix);
        if (at == std::string::npos) continue;
        std::string rest = it->substr(at + prefix.size());
        // If no ending character follows, find_first_of returns npos and the rest of the line is
        // taken.
        return rest.substr(0, rest.find_first_of("\" \t\r\n&"));
    }
    return std::nullopt;
}

// Walks the drawing order backwards, so the topmost matching text wins. "Order no. 1234 " with the
// prefix "Order no." gives "1234".
std::optional<std::string> AutomationDriver::findOnScreen(const std::string& prefix) const {
    auto nodes = SceneInspector::visibleNodes(Director::getInstance().getRunningScene());
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (it->text.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = it->text.substr(prefix.size());
        rest.erase(0, rest.find_first_not_of(" \t"));
        // If nothing but blanks is left, find_last_not_of returns npos, adding 1 wraps it to 0,
        // and the whole text is erased.
        rest.erase(rest.find_last_not_of(" \t\r\n") + 1);
        return rest;
    }
    return std::nullopt;
}

std::string AutomationDriver::cmdExpectScene(const Line& l) {
    if (!l.argCount(1)) return "expected: expect-scene NAME";
    std::string name = l.path(1);
    // Asks the app's scene manager and not the director, whose running scene may be a transition.
    _UIScene* active = SceneManager::getActiveScene();
    // With no active scene the name is "none", so expect-scene none passes.
    std::string actual = active ? sceneTypeName(active->sceneType) : "none";
    if (actual != name) return "the active scene is " + actual;
    return "";
}

std::string AutomationDriver::cmdLogContains(const Line& l) {
    if (!l.argCount(1) || !l.quoted(1)) return "expected: " + l.cmd() + " \"TEXT\"";
    bool logged = m_log.contains(l.text(1));
    if (l.cmd() == "log-contains") return logged ? "" : "no log line contains \"" + l.text(1) + "\"";
    return logged ? "a log line contains \"" + l.text(1) + "\"" : "";
}

std::string AutomationDriver::cmdSave(const Line& l) {
    if (!l.argCount(1)) return "expected: " + l.cmd() + " FILE";
    std::string error;
    bool ok = l.cmd() == "screenshot" ? saveScreenshot(l.path(1), error) : saveDump(l.path(1), error);
    return ok ? "" : error;
}

std::string AutomationDriver::cmdSetting(const Line& l) {
    if (!l.argCount(2) || !l.quoted(2)) return "expected: setting KEY \"VALUE\"";
    auto& settings = engine::Settings::getInstance();
    settings.setStringForKey(l.w[1], l.text(2));
    // Written out at once, so a failure is reported at this line of the script.
    return settings.flush() ? "" : "the settings could not be written";
}

std::string AutomationDriver::cmdDeviceFile(const Line& l) {
    if (!l.argCount(1)) return "expected: " + l.cmd() + " FILE";
    bool photo = l.cmd() == "photo";
    // Only pictures are looked up among the app's assets; a contacts file is passed on as written.
    std::string path = photo ? photoPath(l.path(1)) : l.path(1);
    // A reference to the hook itself; an empty one means that nobody has installed it.
    auto& hook = photo ? m_hooks.setNextPhoto : m_hooks.setContacts;
    if (!hook) return "the platform layer is not running";
    // The hook's own message, empty on success, becomes the command's result.
    return hook(path);
}

std::string AutomationDriver::photoPath(const std::string& path) {
    // A picture not found here may be one of the app's own.
    if (std::filesystem::is_regular_file(path)) return path;
    std::string asset = engine::FileUtils::getInstance().fullPathForFilename(path);
    // If neither place has the file, the path comes back unchanged, so a later error names what
    // the script wrote.
    return !asset.empty() && std::filesystem::is_regular_file(asset) ? asset : path;
}

std::string AutomationDriver::cmdCard(const Line& l) {
    if (!l.argCount(1) || !l.quoted(1)) return "expected: card \"NAME|NUMBER|MONTH|YEAR|CVC|ZIP\"";
    if (!m_hooks.setCard) return "the platform layer is not running";
    // The text is handed over whole; splitting it into its fields is left to the hook.
    return m_hooks.setCard(l.text(1));
}

std::string AutomationDriver::cmdNetwork(const Line& l) {
    if (!l.argCount(1) || (l.w[1] != "on" && l.w[1] != "off")) return "expected: network on|off";
    if (!m_hooks.setNetwork) return "the platform layer is not running";
    return m_hooks.setNetwork(l.w[1] == "on");
}

std::string AutomationDriver::cmdDrop(const Line& l) {
    if (!l.argCount(1)) return "expected: drop FILE";
    std::string path = photoPath(l.path(1));
    // Checked here because handleFileDrop() gives this command no result to report.
    if (!std::filesystem::is_regular_file(path)) return "no such file: " + path;
    Director::getInstance().handleFileDrop(path);
    frame();
    return "";
}

std::string AutomationDriver::cmdExpectColor(const Line& l) {
    const char* usage = "expected: expect-color X Y R G B [TOLERANCE]";
    float x = 0, y = 0;
    // The tolerance applies to each colour channel separately: with 24, an expected 200 accepts
    // 176 to 224.
    int rgb[3] = {0, 0, 0}, tolerance = 24;
    if ((!l.argCount(5) && !l.argCount(6)) || !parseFloat(l.w[1], x) || !parseFloat(l.w[2], y)) return usage;
    for (int c = 0; c < 3; ++c)
        if (!parseInt(l.w[3 + c], rgb[c])) return usage;
    if (l.argCount(6) && !parseInt(l.w[6], tolerance)) return usage;
    engine::Image screen = Director::getInstance().captureScreen();
    // Script coordinates count from the bottom. On a screen 100 rows high, y = 0 is row 99 and y =
    // 99 is row 0.
    int px = static_cast<int>(x), py = screen.height - 1 - static_cast<int>(y); // rows run from the top
    // Must come before pixel(), which is given only positions inside the picture.
    if (screen.empty() || px < 0 || py < 0 || px >= screen.width || py >= screen.height) return "no such point on the screen";
    const std::uint8_t* p = screen.pixel(px, py);
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - rgb[c]) > tolerance) {
            char seen[64];
            std::snprintf(seen, sizeof seen, "the screen shows (%d, %d, %d) there", p[0], p[1], p[2]);
            return seen;
        }
    return "";
}

std::string AutomationDriver::cmdService(const Line& l) {
    if (!l.argCount(1) || (l.w[1] != "on" && l.w[1] != "off")) return "expected: service on|off";
    if (!m_hooks.setService) return "no embedded service";
    return m_hooks.setService(l.w[1] == "on");
}

int AutomationDriver::runFile(const std::string& scriptPath) {
    std::ifstream in(scriptPath);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the script\n", scriptPath.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string base = scriptPath;
    // Drops the extension only if the dot is in the last part of the path: "tests/login.txt"
    // becomes "tests/login", while "a.b/run" stays whole. Failure files are named after this base.
    if (auto dot = base.rfind('.'); dot != std::string::npos && base.find('/', dot) == std::string::npos)
        base = base.substr(0, dot);
    return run(text.str(), scriptPath, base);
}

// Returns 0 when all lines pass, which includes a script with no commands, and 1 at the first
// failure; the lines after it are not run.
int AutomationDriver::run(const std::string& script, const std::string& name, const std::string& artifactBase) {
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counts blank and comment lines too, so that the number in a message fits the script
        // file.
        ++number;
        std::string error;
        auto words = tokenize(line, error);
        if (error.empty() && words.empty()) continue;
        // A line that could not be split is not executed; its error goes straight to the report
        // below.
        if (error.empty()) error = execute(words);
        // ZEDEZADA_DAMAGE_CHECK: each frame drawn by damage was also drawn whole and compared.
        if (error.empty() && Director::getInstance().damageCheckFailures() > 0)
            error = "a frame drawn by damage differs from a full redraw (see the log)";
        if (!error.empty()) {
            // Trailing blanks and the carriage return of a Windows line ending would spoil the
            // message.
            std::string trimmed = line.substr(0, line.find_last_not_of(" \t\r") + 1);
            std::fprintf(stderr, "%s:%d: %s: %s\n", name.c_str(), number, trimmed.c_str(), error.c_str());
            // Trouble with writing these files must not take the place of the error that stopped
            // the script.
            std::string ignored;
            saveScreenshot(artifactBase + ".failure.png", ignored);
            saveDump(artifactBase + ".failure.json", ignored);
            std::fprintf(stderr, "wrote %s.failure.png and %s.failure.json\n", artifactBase.c_str(), artifactBase.c_str());
            return 1;
        }
    }
    // The summary appears only in runs that make the comparison; reaching this point means no
    // command ended with a mismatch on record.
    if (Director::getInstance().isDamageCheck())
        std::fprintf(stderr, "%s: %d frames drawn by damage matched a full redraw\n", name.c_str(),
                     Director::getInstance().damageChecks());
    return 0;
}
