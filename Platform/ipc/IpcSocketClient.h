// The client end of a machine service's Unix socket: one connection per
// client object (the process keeps one per service), shared by all threads.
// Requests from several threads are outstanding at once and replies are
// matched to them by request id, so one thread blocked in a long request (a
// wait for a change) does not hold up the others. No thread of its own: a
// caller waiting for its reply takes the reader's role while no one else
// has it, files every reply it reads for the caller it belongs to and wakes
// that caller alone; with its own reply in, it hands the role to one caller
// still waiting.
//
// A service with no room for another client turns a new connection away
// busy, having read nothing on it (or keeps it waiting in its backlog): the
// call then tries again on a new connection, after pauses that grow, for at
// most kBusyRetryLimit, and answers RPC_S_SERVER_TOO_BUSY when the service
// still had no room. A request the service refused busy on a connection it
// serves is answered RPC_S_SERVER_TOO_BUSY at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/ipc/IpcFrame.h"
#include "Platform/ipc/IpcTransport.h"

class IpcSocketClient final : public IpcTransport {
public:
    // `path` is asked for the socket's path at each connect, so a process
    // that moves to another machine root reaches that machine's service.
    explicit IpcSocketClient(std::function<std::filesystem::path()> path);
    ~IpcSocketClient() override;
    IpcSocketClient(const IpcSocketClient&) = delete;
    IpcSocketClient& operator=(const IpcSocketClient&) = delete;

    // Breaks the live connection (tests of the reconnect path).
    void Disconnect();

    static constexpr std::chrono::milliseconds kBusyRetryLimit{5000};

protected:
    DWORD DoCall(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
                 IpcConnectionId connection, IpcConnectionId* used) override;

private:
    using Clock = std::chrono::steady_clock;

    struct Pending {
        bool done = false;
        bool busy = false;             // the service refused the request
        std::vector<uint8_t> payload;
        std::condition_variable wake;  // the caller's, with the client's mutex
    };
    struct Connection {
        ~Connection();
        int fd = -1;
        IpcConnectionId id = 0;
        bool broken = false;       // guarded by the client's mutex
        bool turnedAway = false;   // broken by the service's busy answer: nothing on it ran
        bool reading = false;      // a caller holds the reader's role
        std::map<uint32_t, Pending> pending;
        std::mutex writeMutex;     // one frame at a time on the socket
        IpcFrameDecoder decoder;   // touched only by the reader
    };

    // A connect waits in a full backlog until `deadline` at most.
    DWORD Connect(std::shared_ptr<Connection>& out, Clock::time_point deadline);
    // Blocks until one whole frame is read; false when the connection broke
    // or the peer sent something malformed.
    static bool ReadFrame(Connection& c, IpcFrame& frame);
    // Files a frame read off `c` for the caller it answers; anything else
    // breaks the connection. With the client's mutex held.
    static void File(Connection& c, bool ok, IpcFrame& in);
    // After a send failed: reads, without waiting, what the service said
    // before it closed (a busy answer). With the client's mutex held.
    static void ReadLeftovers(Connection& c);
    // Sleeps with the client's mutex let go before the next try, the first
    // after a broken connection at once; false when the tries are over.
    static bool PauseBeforeRetry(std::unique_lock<std::mutex>& lock, int attempt, Clock::time_point deadline);
    static bool SendAll(int fd, std::span<const uint8_t> bytes);
    // Both with the client's mutex held.
    static void MarkBroken(Connection& c);
    static void HandOffReading(Connection& c);

    std::function<std::filesystem::path()> m_path;
    std::mutex m_mutex;
    std::shared_ptr<Connection> m_connection;
    uint32_t m_nextRequest = 1;
};
