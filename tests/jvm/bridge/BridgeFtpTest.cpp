// Transfers to the photo printer over real FTP, against a local server started by the test.
#include "JvmTestSupport.h"

#include "bridge/FTPFileDelegate.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using jvmtest::JvmTest;

namespace {

// Keeps the results in order of arrival, each with the path it belongs to, so that several
// transfers can share one delegate.
struct Transfers : FTPFileDelegate {
    std::vector<std::pair<bool, std::string>> results;
    bool onMainThread = true;
    void didFTPFile(bool success, std::string path) override {
        results.emplace_back(success, path);
        onMainThread = onMainThread && engine::MainThread::isMainThread();
    }
};

// pyftpdlib serving a folder to anonymous uploads; stopped by the destructor.
class LocalFtpServer {
public:
    // Starts the script as a child process and blocks until it prints its port as the first line
    // of its output. If the script cannot run, the pipe closes without a line, atoi turns the
    // empty text into 0, and port() reports 0.
    explicit LocalFtpServer(const std::string& folder) {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            // After the copy both original descriptors are closed, leaving standard output as the
            // child's only write end.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
            execlp(python, python, ZEDEZADA_FTP_SERVER_SCRIPT, folder.c_str(), static_cast<char*>(nullptr));
            // Reached only when execlp fails. _exit skips the exit handlers inherited from the
            // test process, one of which deletes the temporary folders still in use by the parent.
            _exit(127);
        }
        // The parent must give up its own write end, or the read below would never see the end of
        // the pipe when the child dies.
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        m_port = std::atoi(line.c_str());
    }
    ~LocalFtpServer() {
        // m_pid stays -1 when the pipe or the fork failed, and kill with -1 would signal every
        // process the user may reach. waitpid then collects the child so that no zombie remains.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

TEST_F(JvmTest, AFileReachesTheFtpServerByteForByte) {
    const std::string served = jvmtest::folders().root + "ftp/";
    std::system(("mkdir -p '" + served + "'").c_str());
    LocalFtpServer server(served);
    ASSERT_GT(server.port(), 0) << "the FTP server did not start (python3-pyftpdlib)";

    std::string bytes;
    // As 7 is odd, i * 7 runs through all 256 values before it repeats: 0, 7, 14 and so on, with i
    // = 37 giving 259 and so 3. The 70000 bytes also exceed 64 KiB.
    for (int i = 0; i < 70000; i++)
        bytes += static_cast<char>((i * 7) & 0xFF); // every byte value, CR and LF too
    const std::string name = "PendingUpload_aprint_000004_E1_U7.jpg";
    jvmtest::writeFile(writable() + name, bytes);

    Transfers transfers;
    PlatformBridge::ftpFile(&transfers, name, "127.0.0.1:" + std::to_string(server.port()), "photo", "none");
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return !transfers.results.empty(); }, 10000));
    EXPECT_TRUE(transfers.results[0].first);
    EXPECT_EQ(transfers.results[0].second, name);
    EXPECT_TRUE(transfers.onMainThread);
    EXPECT_EQ(jvmtest::readFile(served + name), bytes);
    EXPECT_EQ(PlatformBridge::getInstance()->ftpDelegate, &transfers) << "the FTP delegate stays registered";
}

TEST_F(JvmTest, AFailedTransferIsReportedAsFailure) {
    const std::string name = "PendingUpload_aprint_000005_E1_U7.jpg";
    jvmtest::writeFile(writable() + name, "picture");
    Transfers transfers;
    PlatformBridge::ftpFile(&transfers, name, "127.0.0.1:" + std::to_string(jvmtest::closedPort()), "photo",
                            "none");
    // A second kind of failure: this file was never written, whereas the first transfer has a file
    // but no server.
    PlatformBridge::ftpFile(&transfers, "PendingUpload_aprint_000006_missing.jpg", "127.0.0.1:21", "photo",
                            "none");
    // Both results are awaited before checking, and no order between them is assumed.
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return transfers.results.size() == 2; }, 10000));
    for (const auto& [success, path] : transfers.results)
        EXPECT_FALSE(success) << path;
    EXPECT_TRUE(engine::FileUtils::getInstance().isFileExist(writable() + name))
        << "the core decides what to drop";
}

} // namespace
