/*
 * Runs the server binary as a child process with fork and execv, and learns its port from what it
 * prints into a pipe. launch() comes first and returns without waiting, so several children can
 * start at once; started() then blocks on the pipe and closes it. kill9() and stop() both reap the
 * child and reset pid, so a repeated call does nothing.
 */
#include "ClusterProcess.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

void ClusterProcess::launch(const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::vector<std::string> all = {ZEDEZADA_SERVER_BINARY, "--port", "0"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(ZEDEZADA_SERVER_BINARY, argv.data());
        _exit(127);
    }
    // The parent gives up its write end; otherwise a child that died early would never cause end
    // of file, and started() would block.
    close(out[1]);
    output = out[0];
    behindProxy = false;
    for (const auto& a : arguments) behindProxy = behindProxy || a == "--public-url";
}

bool ClusterProcess::started() {
    if (output < 0) return false;
    auto readLine = [this] {
        std::string line;
        char c;
        while (read(output, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    };
    std::string line = readLine();
    // With --public-url the first line is the public base and the second names the port.
    if (behindProxy) {
        line = readLine();
        const std::string prefix = "listening on port ";
        if (line.rfind(prefix, 0) == 0) port = std::atoi(line.c_str() + prefix.size());
    } else {
        // The last colon counts: a line ending in ":8080" gives 8080, whatever colons come before.
        auto colon = line.rfind(':');
        if (colon != std::string::npos) port = std::atoi(line.c_str() + colon + 1);
    }
    close(output);
    output = -1;
    return port > 0;
}

void ClusterProcess::kill9() {
    if (output >= 0) {
        close(output);
        output = -1;
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

void ClusterProcess::stop() {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}
