// The client end of a machine service's Unix socket: one connection per
// client object (the process keeps one per service), shared by all threads.
// Requests from several threads are outstanding at once and replies are
// matched to them by request id, so one thread blocked in a long request (a
// wait for a change) does not hold up the others. No thread of its own: a
// caller waiting for its reply takes the reader's role while no one else
// has it, files every reply it reads for the caller it belongs to and wakes
// that caller alone; with its own reply in, it hands the role to one caller
// still waiting.
#pragma once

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

protected:
    DWORD DoCall(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
                 IpcConnectionId connection, IpcConnectionId* used) override;

private:
    struct Pending {
        bool done = false;
        std::vector<uint8_t> payload;
        std::condition_variable wake;  // the caller's, with the client's mutex
    };
    struct Connection {
        ~Connection();
        int fd = -1;
        IpcConnectionId id = 0;
        bool broken = false;       // guarded by the client's mutex
        bool reading = false;      // a caller holds the reader's role
        std::map<uint32_t, Pending> pending;
        std::mutex writeMutex;     // one frame at a time on the socket
        IpcFrameDecoder decoder;   // touched only by the reader
    };

    DWORD Connect(std::shared_ptr<Connection>& out);
    // Blocks until one whole frame is read; false when the connection broke
    // or the peer sent something malformed.
    static bool ReadFrame(Connection& c, IpcFrame& frame);
    static bool SendAll(int fd, std::span<const uint8_t> bytes);
    // Both with the client's mutex held.
    static void MarkBroken(Connection& c);
    static void HandOffReading(Connection& c);

    std::function<std::filesystem::path()> m_path;
    std::mutex m_mutex;
    std::shared_ptr<Connection> m_connection;
    uint32_t m_nextRequest = 1;
};
