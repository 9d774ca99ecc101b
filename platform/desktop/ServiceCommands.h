#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// UI-script commands that reach past the screens: requests straight to the service (to seed
// what no screen can make yet, or to check what the service stored) and the e-mail outbox.
//   request "PATH" "BODY"      POST under the service's base address; $AUTH is the session's auth value
//   upload "PATH" FILE         the file's bytes as the body; PATH carries the parameters
//   queue "NAME" FILE          leaves the file in the writable folder as the pending upload NAME
//                              as the platform queues a card
//   expect-reply "TEXT"        the last reply contains TEXT (expect-reply-not: does not)
//   keep NAME "KEY"            NAME takes the text of the first "KEY":"..." of the last reply;
//                              the driver fills in $NAME and ${NAME} before a command runs
//   mail-count N               the outbox holds N messages
//   expect-mail "TEXT"         some message (headers and decoded bodies) contains TEXT
//   expect-no-mail "TEXT"      no message contains TEXT
class ServiceCommands {
public:
    // `frame` runs one frame, so that replies arrive.
    explicit ServiceCommands(std::function<void()> frame) : m_frame(std::move(frame)) {}

    // None when `words` is not one of these commands; else the error text or "".
    std::optional<std::string> execute(const std::vector<std::string>& words);

    // The outbox messages' headers and decoded text and HTML parts, one text per message.
    static std::vector<std::string> readOutbox(const std::string& folder);
    static std::string decodeMessage(const std::string& raw);
    // What `keep` took, by name.
    const std::map<std::string, std::string>& kept() const { return m_kept; }

private:
    std::string send(const std::string& path, const std::string& body, bool binary);

    std::function<void()> m_frame;
    std::map<std::string, std::string> m_kept;
    std::string m_lastReply;
};
