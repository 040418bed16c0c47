// The server end of a machine service's Unix socket: an accept loop and a
// thread per connection that reads frames, hands each request to the
// handler and writes its reply. Requests the handler marks as blocking run on
// threads of their own, so a client waiting for a change does not stop its
// other threads' requests. A malformed frame, a frame that is not a request,
// or a request the handler refuses closes that connection; the others go on.
//
// The service is its machine's, and the machine one account's: the socket is
// created 0600 and a connection from any other account than the server's
// own, or root, is closed as soon as it is accepted. What one client can
// hold is bounded per server: at most kMaxConnections connections and
// kMaxBlocking blocking requests at once, so the server's threads never
// number more than kMaxConnections + kMaxBlocking + 1. A client beyond a
// bound, or one a thread cannot be made for, is answered busy (IpcFrame.h)
// rather than dropped: a connection is turned away, a request refused, and
// the service goes on.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "Platform/base/WinTypes.h"
#include "Platform/ipc/IpcFrame.h"
#include "Platform/ipc/IpcHandler.h"

class IpcServer {
public:
    // The handler must outlive the server.
    IpcServer(std::filesystem::path socketPath, IpcHandler& handler);
    // Stops the server when it runs.
    ~IpcServer();
    IpcServer(const IpcServer&) = delete;
    IpcServer& operator=(const IpcServer&) = delete;

    // Creates the socket's folder, binds and starts accepting. A socket file
    // left by a server that died is replaced; one a live server answers on
    // gives ERROR_ALREADY_EXISTS, and a path that is not a socket
    // ERROR_FILE_EXISTS. Other failures (no thread for the accept loop
    // among them): ERROR_OPEN_FAILED.
    DWORD Start();
    // Closes every connection, waits for every request to finish (handlers
    // must return once CancelBlocked is called for their peer), and removes
    // the socket file.
    void Stop();

    const std::filesystem::path& path() const { return m_path; }
    // Connections being served now.
    size_t connections() const;

    // More clients than this at once are turned away at accept: each costs a thread.
    static constexpr size_t kMaxConnections = 256;
    // Blocking requests running at once, on all connections together and on
    // one connection; each costs a thread.
    static constexpr size_t kMaxBlocking = 128;
    static constexpr size_t kMaxBlockingPerConnection = 64;

private:
    struct Connection;

    // Whether the account of a peer may use the service.
    bool Admits(uid_t uid) const { return uid == m_owner || uid == 0; }
    void Admit(int fd, const ucred& cred);
    // Counts a blocking request against kMaxBlocking; false when full.
    bool TakeBlockingPlace();
    void AcceptLoop();
    void Serve(const std::shared_ptr<Connection>& c);
    // Runs a blocking request on a thread of its own; false, with nothing of
    // it run, when a bound is reached or no thread can be had.
    bool StartBlocking(const std::shared_ptr<Connection>& c, IpcFrame& frame);
    // The busy reply to one request; false when the connection broke.
    static bool SendBusy(Connection& c, uint16_t type, uint32_t requestId);
    bool Dispatch(const std::shared_ptr<Connection>& c, uint16_t type, uint32_t requestId,
                  std::vector<uint8_t> payload);
    void Reap(bool all);

    const std::filesystem::path m_path;
    IpcHandler& m_handler;
    const uid_t m_owner;
    std::atomic<size_t> m_blockingRunning{0};
    int m_listen = -1;
    int m_wake[2] = {-1, -1};   // written by Stop to end the accept loop
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::list<std::shared_ptr<Connection>> m_connections;
};
