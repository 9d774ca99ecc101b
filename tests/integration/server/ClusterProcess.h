#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// One real zedezada-server in a child process (so that it can be killed with SIGKILL),
// started with the given arguments after "--port 0".
struct ClusterProcess {
    pid_t pid = -1;
    int port = 0;
    int output = -1; // its standard output, read up to its address by started()
    bool behindProxy = false;

    // Starts the process; started() then waits for its address.
    void launch(const std::vector<std::string>& arguments);
    bool started();
    bool start(const std::vector<std::string>& arguments) {
        launch(arguments);
        return started();
    }
    void kill9();
    // SIGTERM, and waits for it to finish its requests.
    void stop();
    ~ClusterProcess() { kill9(); }
};
