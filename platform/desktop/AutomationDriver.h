#pragma once

#include "ServiceCommands.h"

#include "engine/base/LogRecorder.h"
#include "engine/math/Geometry.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Runs a UI script against the headless app: one command per line, '#' starts a
// comment, texts in double quotes, coordinates in engine points (origin bottom-left).
// Time is virtual: `wait` runs frames at the frame interval and awaits HTTP replies and
// file saves in flight (real time, at most 10 s per wait) so they arrive within it;
// `wait-for` waits for a text to show, its virtual time held to real time.
class AutomationDriver {
public:
    // Device services the driver can steer; each returns an error text or "".
    struct DeviceHooks {
        std::function<std::string(const std::string& path)> setNextPhoto;
        std::function<std::string(const std::string& path)> setContacts;
        std::function<std::string(bool on)> setNetwork;
        // The card the checkout's payment form takes without a display: "NAME|NUMBER|MONTH|YEAR|CVC|ZIP".
        std::function<std::string(const std::string& card)> setCard;
        // Stops or restarts the embedded service.
        std::function<std::string(bool on)> setService;
        // Waits until the platform's own threads are idle (work started by the app).
        std::function<bool(int timeoutMillis)> awaitPlatform;
    };

    AutomationDriver();
    void setDeviceHooks(DeviceHooks hooks) { m_hooks = std::move(hooks); }
    ~AutomationDriver();

    // Returns the exit status: 0 when every command succeeded, 1 otherwise (the failing
    // line is printed and a screenshot and scene dump are written beside the script).
    int runFile(const std::string& scriptPath);
    // Runs script text; `name` is used in messages, `artifactBase` for failure files.
    int run(const std::string& text, const std::string& name, const std::string& artifactBase);

    // One frame of virtual time.
    void frame();
    // Advances virtual time by `seconds`, awaiting work in flight.
    void wait(double seconds);
    // As wait, but stops at the first frame `until` holds (true then) and runs no faster than
    // real time; false when `seconds` passed without it.
    bool waitUntil(double seconds, const std::function<bool()>& until);

    static std::vector<std::string> tokenize(const std::string& line, std::string& error);

private:
    class Line;
    using Command = std::string (AutomationDriver::*)(const Line&);
    // Command name -> handler; each handler reads its own arguments and returns an error or "".
    static const std::map<std::string, Command>& commands();
    std::string execute(const std::vector<std::string>& words);

    std::string cmdWait(const Line&);
    std::string cmdWaitFor(const Line&);
    std::string cmdTap(const Line&);
    std::string cmdDrag(const Line&);
    std::string cmdTouch(const Line&);
    std::string cmdType(const Line&);
    std::string cmdKey(const Line&);
    std::string cmdExpect(const Line&);
    std::string cmdRemember(const Line&);
    std::string cmdExpectScene(const Line&);
    std::string cmdLogContains(const Line&);
    std::string cmdSave(const Line&);
    std::string cmdSetting(const Line&);
    std::string cmdDeviceFile(const Line&);
    std::string cmdCard(const Line&);
    std::string cmdNetwork(const Line&);
    std::string cmdService(const Line&);
    std::string cmdDrop(const Line&);
    std::string cmdExpectColor(const Line&);
    std::string cmdWheel(const Line&);
    std::string cmdClipboard(const Line&);
    std::string cmdExpectEditing(const Line&);

    std::string drag(engine::Vec2 from, engine::Vec2 to, float seconds);
    std::optional<std::string> findInLog(const std::string& prefix) const;
    std::optional<std::string> findOnScreen(const std::string& prefix) const;
    static std::string photoPath(const std::string& path);
    std::string tapAt(float x, float y);
    // Taps the node showing `text`; `index` (from 1) picks among several in reading order.
    std::string tapText(const std::string& text, int index);
    bool saveScreenshot(const std::string& path, std::string& error);
    bool saveDump(const std::string& path, std::string& error);

    // Replaces each ${NAME} by the text remembered under NAME.
    // `$NAME`, `${NAME}` and `${NAME:START:LENGTH}` filled in ("$$" is a "$"); NAME is AUTH (the
    // session's auth value) or one kept with `remember` or `keep`. An unknown name sets `error`.
    std::string expand(const std::string& text, std::string& error) const;

    DeviceHooks m_hooks;
    engine::LogRecorder m_log;
    std::map<std::string, std::string> m_remembered; // `remember NAME "PREFIX"`
    ServiceCommands m_service{[this] { frame(); }};
};
