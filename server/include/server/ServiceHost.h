#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace server {

// Runs the reference service on a background thread pool (event-driven: idle and slow
// connections hold no thread). The desktop app starts one
// in-process on 127.0.0.1 when no service address is configured; zedezada-server runs
// one alone.
class ServiceHost {
public:
    ServiceHost();
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    // Opens (or creates) the database and files under dataDir, binds host:port (0 = any
    // free port) and starts serving. Returns the service base address, e.g.
    // "http://127.0.0.1:40123/mem/svcs/", or "" when it could not start (logged).
    std::string start(const std::string& host, int port, const std::string& dataDir);
    // How many connections one client address may hold open at once (default 256);
    // more are closed as they arrive. Takes effect at the next start().
    void setMaxConnectionsPerAddress(unsigned count);
    // How many connections may be open in all (default 16 384); near it the oldest idle or
    // slow connections of the addresses holding most make room. Takes effect at the next start().
    void setMaxConnections(unsigned count);
    // The folder of demonstration cards the build prepared (the app's assets "demo-cards"),
    // linked or copied into a new database's files; without it they are drawn at start.
    // Takes effect at the next start().
    void setPreparedCardFolder(const std::string& folder);
    // The database: "" (the default) for SQLite in the data folder, or a "postgresql://"
    // address that several service processes may share. Takes effect at the next start().
    void setDatabase(const std::string& location);
    // Where the stored files live ("" for the data folder); processes on one PostgreSQL
    // database are all given the same folder. Takes effect at the next start().
    void setFilesFolder(const std::string& folder);
    // Peer addresses (a proxy in front of the service) whose X-Forwarded-For names the
    // client. Takes effect at the next start().
    void setTrustedProxies(std::vector<std::string> addresses);
    // The address clients reach the service at, e.g. "http://127.0.0.1:8080" for a proxy in
    // front of several processes ("" for the listening address); the addresses in replies
    // (book pages, pictures, links) are made from it. Takes effect at the next start().
    void setPublicAddress(const std::string& address);
    // Stops serving and waits for running requests and the book renderer. Safe to repeat.
    void stop();

    bool isRunning() const;
    int port() const;
    std::string baseURL() const;       // ".../mem/svcs/"
    std::string invitationHost() const; // ".../mem/", the host of the invitation page
    std::string pictureHost() const;    // ".../mem/pics/", venue and logo pictures

    // Blocks until stop() is called from another thread (used by zedezada-server).
    void wait();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace server
