// Load for the service benchmark (run-bench.sh), one kind per command:
//   server_load_clients hold PORT IDLE SLOW SECONDS
//       IDLE connections that send nothing and SLOW ones that send a header one byte every
//       half second, reopened whenever the service closes them, for SECONDS.
//   server_load_clients logins BASE_URL COUNT WRITES_PER_SECOND CLIENTS
//       COUNT correct logins over CLIENTS connections while another client creates events
//       at WRITES_PER_SECOND; prints the failures and the login latency.
//   server_load_clients pictures BASE_URL COUNT KIND
//       COUNT uploads at once of a picture bomb (KIND "bomb": a 12000 x 12000 PNG) or of a
//       large picture within the budget (KIND "large": 6000 x 6000 PNG; KIND "progressive":
//       a 7300 x 5470 progressive JPEG, whose check needs its whole coefficient buffer).
#include "BenchClient.h"

#include <httplib.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using benchclient::Base;
using benchclient::connectFrom;
using benchclient::hashOf;
using benchclient::parse;
using benchclient::raiseFileLimit;
using benchclient::splitBase;

// Serves all connections from one thread around poll. Each round reopens closed connections, then
// sends the slow ones a byte and prints a report if these are due. The 100 ms poll timeout keeps
// the two timers moving when no socket has news.
int hold(int port, int idle, int slow, int seconds) {
    raiseFileLimit();
    struct Conn {
        int fd = -1;
        bool slow = false;
        std::string source;
        std::size_t sent = 0;
    };
    std::vector<Conn> conns;
    // Each group of 200 idle connections shares a source address: of 450, the first 200 get the
    // last octet 2, the next 200 get 3 and the other 50 get 4.
    for (int i = 0; i < idle; ++i) conns.push_back({-1, false, "127.0.0." + std::to_string(2 + i / 200), 0});
    for (int i = 0; i < slow; ++i) conns.push_back({-1, true, "127.0.0.250", 0});
    // Lacks the blank line that would complete the header. At two bytes a second the 4000 filler
    // characters alone last over half an hour.
    const std::string header = "GET /mem/svcs/events/getEventList.php HTTP/1.1\r\nHost: bench\r\nX-Slow: " + std::string(4000, 'a');
    long reopened = 0;
    // Resets sent, so a reopened slow connection starts its header again from the first byte. On
    // failure fd becomes -1, which poll skips and the next round takes as a request to try again.
    auto open = [&](Conn& c) {
        c.fd = connectFrom(c.source, port);
        c.sent = 0;
    };
    for (auto& c : conns) open(c);
    auto end = Clock::now() + std::chrono::seconds(seconds);
    auto nextByte = Clock::now();
    auto nextReport = Clock::now() + std::chrono::seconds(5);
    std::vector<pollfd> fds(conns.size());
    while (Clock::now() < end) {
        for (std::size_t i = 0; i < conns.size(); ++i) fds[i] = {conns[i].fd, POLLIN, 0};
        ::poll(fds.data(), fds.size(), 100);
        for (std::size_t i = 0; i < conns.size(); ++i) {
            Conn& c = conns[i];
            if (c.fd < 0) {
                open(c);
                continue;
            }
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                // A result of 0 means the service closed its side; an error other than "nothing to
                // read yet" means the connection is lost. Bytes that do arrive are read and
                // dropped.
                if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
                    ::close(c.fd);
                    ++reopened;
                    open(c);
                }
            }
        }
        if (Clock::now() >= nextByte) {
            nextByte += std::chrono::milliseconds(500);
            for (auto& c : conns) {
                if (!c.slow || c.fd < 0 || c.sent >= header.size()) continue;
                // While a connect is pending or the send buffer is full, send fails and sent stays
                // put, so the same byte is tried at the next turn. MSG_NOSIGNAL keeps a closed
                // peer from ending the process with SIGPIPE.
                if (::send(c.fd, header.data() + c.sent, 1, MSG_NOSIGNAL) == 1) ++c.sent;
            }
        }
        if (Clock::now() >= nextReport) {
            nextReport += std::chrono::seconds(5);
            long open = std::count_if(conns.begin(), conns.end(), [](const Conn& c) { return c.fd >= 0; });
            std::fprintf(stderr, "hold: %ld open, %ld reopened after the service closed them\n", open, reopened);
        }
    }
    for (auto& c : conns) {
        if (c.fd >= 0) ::close(c.fd);
    }
    std::printf("held %d idle and %d slow-header connections for %d s; %ld reopened\n", idle, slow, seconds, reopened);
    return 0;
}

// Creates the account or, if the reply brings no auth, logs in with the same credentials, so that
// a name already taken can still serve. Returns "" if a request gets no reply or the login brings
// no auth either.
std::string registerUser(httplib::Client& c, const Base& b, const std::string& name) {
    auto r = c.Post((b.path + "acct/createAccount.php").c_str(),
                    "id=0&uname=" + name + "&email=" + name + "%40example.com&pwhash=" + hashOf("pw-" + name) + "&info=i",
                    "application/x-www-form-urlencoded");
    if (!r) return "";
    std::string auth = parse(r->body).get("auth", "").asString();
    if (!auth.empty()) return auth;
    r = c.Post((b.path + "acct/userLogin.php").c_str(), "email=" + name + "%40example.com&pwhash=" + hashOf("pw-" + name) + "&info=i",
               "application/x-www-form-urlencoded");
    return r ? parse(r->body).get("auth", "").asString() : "";
}

// Registers two accounts, starts the writers, then times the logins. The writers are stopped only
// after the last login has finished, so the load lasts throughout.
int logins(const std::string& url, int count, int writesPerSecond, int clients) {
    Base b = splitBase(url);
    httplib::Client setup(b.host, b.port);
    std::string writer = registerUser(setup, b, "benchwriter");
    registerUser(setup, b, "benchlogin");
    if (writer.empty()) {
        std::fprintf(stderr, "could not register\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0}, writeFailures{0};
    // Several writers share the rate, so that one slow commit does not lower it.
    const int writers = 4;
    std::vector<std::thread> writerThreads;
    for (int w = 0; w < writers; ++w) {
        writerThreads.emplace_back([&, w] {
            httplib::Client c(b.host, b.port);
            c.set_keep_alive(true);
            // Each writer posts once per period, offset by its share of it. At 20 writes per
            // second the period is 200 ms and the four start at 0, 50, 100 and 150 ms, which makes
            // one write every 50 ms.
            auto period = std::chrono::microseconds(1000000LL * writers / std::max(1, writesPerSecond));
            auto next = Clock::now() + period * w / writers;
            while (!stop) {
                // next follows the plan, not the clock, so a writer held up by a slow reply posts
                // without pause until it has caught up.
                std::this_thread::sleep_until(next);
                next += period;
                auto r = c.Post((b.path + "events/insertNewEvent.php").c_str(),
                                "auth=" + writer + "&EvtName=Load&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime=2027-01-01%2010%3A00&EvtTheme=standard",
                                "application/x-www-form-urlencoded");
                if (r && parse(r->body)["stat"].asString() == "OK") ++writes;
                else ++writeFailures;
            }
        });
    }
    std::atomic<int> next{0}, failures{0};
    std::mutex mutex;
    std::vector<double> latencies;
    std::string sample;
    auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&] {
            httplib::Client c(b.host, b.port);
            c.set_keep_alive(true);
            c.set_read_timeout(30, 0);
            const std::string body = "email=benchlogin%40example.com&pwhash=" + hashOf("pw-benchlogin") + "&info=ei";
            // The shared counter's increment is atomic, so each login goes to one thread and
            // exactly count are made, however unevenly the threads progress.
            while (next++ < count) {
                auto t0 = Clock::now();
                auto r = c.Post((b.path + "acct/userLogin.php").c_str(), body, "application/x-www-form-urlencoded");
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                bool ok = r && parse(r->body)["stat"].asString() == "OK";
                // Taken after the timing, so waiting for the lock is not part of a latency. It
                // guards latencies and sample; failed logins are timed as well.
                std::lock_guard<std::mutex> lock(mutex);
                latencies.push_back(ms);
                if (!ok) {
                    ++failures;
                    if (sample.empty()) sample = r ? r->body : "no reply";
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    stop = true;
    for (auto& t : writerThreads) t.join();
    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted list. Takes the element at p times the size, rounded down: of 200
    // latencies, p50 is the one at index 100. An empty list gives 0.
    auto pct = [&](double p) { return latencies.empty() ? 0 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))]; };
    std::printf("logins: %d in %.1f s over %d connections, %d failed; latency p50 %.1f ms, p99 %.1f ms; "
                "writes meanwhile: %d (%.1f/s), %d failed\n",
                count, seconds, clients, failures.load(), pct(0.5), pct(0.99), writes.load(), writes.load() / seconds,
                writeFailures.load());
    if (!sample.empty()) std::printf("first failure: %s\n", sample.c_str());
    // Only failed logins decide the exit status; failed writes are just printed.
    return failures == 0 ? 0 : 1;
}

// libpng calls this with each piece of the file; the io pointer is the string that png() hands to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Has to exist although there is nothing to flush: for a null pointer libpng would use its
// default, which treats the io pointer as a FILE.
void noFlush(png_structp) {}

// Grey noise over a quarter of the rows so that the file is not only zeros, black below.
std::string png(unsigned width, unsigned height) {
    std::string out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(p, &out, appendBytes, noFlush);
    png_set_IHDR(p, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(p, 9);
    png_write_info(p, info);
    std::vector<png_byte> row(width, 0), noise(width);
    std::uint32_t state = 12345;
    for (auto& v : noise) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<png_byte>(state >> 24);
    }
    // The first 24 rows repeat one noise row and the others are black. At 12000 x 12000 that is
    // 11976 black rows, so a small file unpacks to 144,000,000 bytes of pixels.
    for (unsigned y = 0; y < height; ++y) png_write_row(p, y < 24 ? noise.data() : row.data());
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return out;
}

// Noise rows over a grey gradient, so that the file has real content to decode.
std::string progressiveJpeg(unsigned width, unsigned height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates one and enlarges it as needed; it belongs to the
    // caller, hence the free below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Depends on in_color_space, which has to be set before; quality and progression change what
    // it fills in and have to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    std::uint32_t state = 99;
    while (info.next_scanline < info.image_height) {
        for (unsigned x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // A ramp from left to right plus noise of 0 to 15: the middle column of 7300 gives 127
            // to 142. Near the right edge the sum can pass 255 and wraps to a small value.
            unsigned char v = static_cast<unsigned char>((x * 255 / width + (state >> 28)) & 255);
            row[x * 3] = v;
            row[x * 3 + 1] = static_cast<unsigned char>(info.next_scanline * 255 / height);
            row[x * 3 + 2] = static_cast<unsigned char>(255 - v);
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    // buffer and size are final only after this call, so the copy into out follows it, and the
    // free follows the copy.
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

int pictures(const std::string& url, int count, const std::string& kind) {
    Base b = splitBase(url);
    httplib::Client setup(b.host, b.port);
    std::string auth = registerUser(setup, b, "benchpictures");
    if (auth.empty()) return 1;
    // Built once, before the clock starts, and only read by the threads. A kind other than bomb or
    // progressive gets the 6000 x 6000 PNG.
    std::string bytes = kind == "bomb" ? png(12000, 12000) : kind == "progressive" ? progressiveJpeg(7300, 5470) : png(6000, 6000);
    std::mutex mutex;
    std::vector<std::string> answers;
    auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            httplib::Client c(b.host, b.port);
            c.set_read_timeout(120, 0);
            auto r = c.Post((b.path + "images/uploadMemo.php?auth=" + auth + "&rtype=evt&EvtID=20000000053").c_str(), bytes,
                            "application/octet-stream");
            Json::Value v = r ? parse(r->body) : Json::Value();
            std::string answer = !r ? "no reply" : v["stat"].asString() == "OK" ? "OK" : v["error"].get("errtag", "?").asString();
            std::lock_guard<std::mutex> lock(mutex);
            answers.push_back(answer);
        });
    }
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::sort(answers.begin(), answers.end());
    std::string summary;
    // Sorting has put equal answers side by side, so each pass counts one run from i to j: A, B, A
    // becomes "2 x A, 1 x B".
    for (std::size_t i = 0; i < answers.size();) {
        std::size_t j = i;
        while (j < answers.size() && answers[j] == answers[i]) ++j;
        summary += (summary.empty() ? "" : ", ") + std::to_string(j - i) + " x " + answers[i];
        i = j;
    }
    std::printf("%d parallel uploads of a %s (%zu KiB): %s in %.2f s\n", count,
                kind == "bomb" ? "12000 x 12000 PNG" : kind == "progressive" ? "7300 x 5470 progressive JPEG" : "6000 x 6000 PNG",
                bytes.size() / 1024, summary.c_str(), seconds);
    // The status is 0 whatever the service answered; a failed registration gives 1.
    return 0;
}

} // namespace

// Each command needs its exact number of arguments, argc counting the program and the command too;
// anything else prints the usage and returns 2. atoi turns text that is not a number into 0.
int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "hold" && argc == 6) return hold(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (command == "logins" && argc == 6) return logins(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (command == "pictures" && argc == 5) return pictures(argv[2], std::atoi(argv[3]), argv[4]);
    std::fprintf(stderr, "usage: server_load_clients hold PORT IDLE SLOW SECONDS | logins BASE_URL COUNT WRITES_PER_SECOND CLIENTS"
                         " | pictures BASE_URL COUNT bomb|large|progressive\n");
    return 2;
}
