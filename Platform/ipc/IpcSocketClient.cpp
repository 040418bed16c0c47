// Request/reply over a Unix stream socket, shared by the process's threads.
#include "Platform/ipc/IpcSocketClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "Platform/base/WinError.h"
#include "Platform/ipc/UnixSocketAddress.h"

IpcSocketClient::Connection::~Connection() {
    if (fd >= 0) close(fd);
}

IpcSocketClient::IpcSocketClient(std::function<std::filesystem::path()> path) : m_path(std::move(path)) {}

IpcSocketClient::~IpcSocketClient() { Disconnect(); }

void IpcSocketClient::Disconnect() {
    std::lock_guard lock(m_mutex);
    if (m_connection) MarkBroken(*m_connection);
    m_connection.reset();
}

void IpcSocketClient::MarkBroken(Connection& c) {
    if (c.broken) return;
    c.broken = true;
    // Wakes a reader blocked in recv; the descriptor itself is closed when
    // the last caller lets go of the connection.
    shutdown(c.fd, SHUT_RDWR);
    // Every caller learns that no reply will come.
    for (auto& [id, p] : c.pending) p.wake.notify_one();
}

void IpcSocketClient::HandOffReading(Connection& c) {
    for (auto& [id, p] : c.pending)
        if (!p.done) {
            p.wake.notify_one();
            return;
        }
}

namespace {

void SetSendTimeout(int fd, std::chrono::microseconds wait) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(wait.count() / 1'000'000);
    tv.tv_usec = static_cast<suseconds_t>(wait.count() % 1'000'000);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

DWORD IpcSocketClient::Connect(std::shared_ptr<Connection>& out, Clock::time_point deadline) {
    auto address = UnixSocketAddress::For(m_path());
    if (!address) return RPC_S_SERVER_UNAVAILABLE;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return RPC_S_SERVER_UNAVAILABLE;
    // A connect waits while the service's backlog is full: for as long as
    // the call may try (the time-out of a connect is the socket's send
    // time-out; none, 0, would wait for ever).
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    SetSendTimeout(fd, std::max(left, std::chrono::microseconds(1000)));
    int rc;
    do {
        rc = connect(fd, address->get(), address->size());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int e = errno;
        close(fd);
        // EAGAIN: the backlog stayed full. Otherwise no socket file, or a
        // file that no service listens on any more.
        return e == EAGAIN ? RPC_S_SERVER_TOO_BUSY : RPC_S_SERVER_UNAVAILABLE;
    }
    SetSendTimeout(fd, std::chrono::microseconds(0));
    out = std::make_shared<Connection>();
    out->fd = fd;
    out->id = NewIpcConnectionId();
    return ERROR_SUCCESS;
}

bool IpcSocketClient::PauseBeforeRetry(std::unique_lock<std::mutex>& lock, int attempt, Clock::time_point deadline) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    if (attempt == 0) return true;
    auto pause = std::chrono::milliseconds(10) * (1 << std::min(attempt - 1, 5));
    if (pause > std::chrono::milliseconds(200)) pause = std::chrono::milliseconds(200);
    lock.unlock();
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    lock.lock();
    return true;
}

bool IpcSocketClient::SendAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a service that went away is an error result, not SIGPIPE.
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

bool IpcSocketClient::ReadFrame(Connection& c, IpcFrame& frame) {
    uint8_t buffer[16384];
    for (;;) {
        switch (c.decoder.Next(frame)) {
        case IpcFrameDecoder::Status::eFrame: return true;
        case IpcFrameDecoder::Status::eMalformed: return false;
        case IpcFrameDecoder::Status::eNeedMore: break;
        }
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        c.decoder.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
    }
}

void IpcSocketClient::File(Connection& c, bool ok, IpcFrame& in) {
    if (ok && in.IsReply() && in.TurnsConnectionAway()) {
        // Nothing on the connection ran: every caller on it may try again.
        c.turnedAway = true;
        MarkBroken(c);
        return;
    }
    auto owner = ok && in.IsReply() ? c.pending.find(in.requestId) : c.pending.end();
    if (owner != c.pending.end() && !owner->second.done) {
        owner->second.done = true;
        owner->second.busy = in.IsBusy();
        owner->second.payload = std::move(in.payload);
        owner->second.wake.notify_one();
    } else {
        // A broken socket, a malformed frame, or a reply to nothing we
        // asked: nothing more on this connection can be trusted.
        MarkBroken(c);
    }
}

void IpcSocketClient::ReadLeftovers(Connection& c) {
    if (c.reading || c.broken) return;
    uint8_t buffer[256];
    const ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return;
    c.decoder.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
    IpcFrame in;
    if (c.decoder.Next(in) == IpcFrameDecoder::Status::eFrame) File(c, true, in);
}

DWORD IpcSocketClient::DoCall(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
                              IpcConnectionId connection, IpcConnectionId* used) {
    if (type == 0 || type == kIpcConnectionType || request.size() > kIpcMaxPayloadBytes)
        return ERROR_INVALID_PARAMETER;
    const auto deadline = Clock::now() + kBusyRetryLimit;
    // Whether the service said it had no room, for the answer once the tries are over.
    bool sawBusy = false;
    std::unique_lock lock(m_mutex);
    for (int attempt = 0;; ++attempt) {
        if (!m_connection || m_connection->broken) {
            // A handle's connection is never replaced: its server-side state died with it.
            if (connection != 0) return ERROR_INVALID_HANDLE;
            std::shared_ptr<Connection> fresh;
            if (DWORD e = Connect(fresh, deadline)) return e;
            m_connection = std::move(fresh);
        }
        std::shared_ptr<Connection> c = m_connection;
        if (connection != 0 && c->id != connection) return ERROR_INVALID_HANDLE;

        // Request id 0 belongs to the service's answer to the connection.
        if (m_nextRequest == kIpcConnectionRequestId) ++m_nextRequest;
        const uint32_t id = m_nextRequest++;
        c->pending[id];
        const auto frame = EncodeIpcFrame(type, 0, id, request);
        lock.unlock();
        bool sent;
        {
            std::lock_guard write(c->writeMutex);
            sent = SendAll(c->fd, frame);
        }
        lock.lock();
        if (!sent) {
            // The service never saw the whole frame, so sending it again on a
            // new connection cannot run it twice. A service that turned the
            // connection away said so before it closed.
            c->pending.erase(id);
            ReadLeftovers(*c);
            sawBusy = sawBusy || c->turnedAway;
            MarkBroken(*c);
            if (connection == 0 && PauseBeforeRetry(lock, attempt, deadline)) continue;
            if (connection != 0) return ERROR_INVALID_HANDLE;
            return sawBusy ? RPC_S_SERVER_TOO_BUSY : RPC_S_CALL_FAILED;
        }

        bool retry = false;
        while (!retry) {
            auto it = c->pending.find(id);
            if (it->second.done) {
                const bool busy = it->second.busy;
                if (!busy) reply = std::move(it->second.payload);
                c->pending.erase(it);
                if (used && !busy) *used = c->id;
                // A reader that leaves gives its role to a caller still waiting.
                if (!c->reading) HandOffReading(*c);
                return busy ? RPC_S_SERVER_TOO_BUSY : ERROR_SUCCESS;
            }
            if (c->broken) {
                c->pending.erase(it);
                if (!c->turnedAway || connection != 0) return RPC_S_CALL_FAILED;
                sawBusy = true;
                if (!PauseBeforeRetry(lock, std::max(attempt, 1), deadline)) return RPC_S_SERVER_TOO_BUSY;
                retry = true;
                continue;
            }
            if (c->reading) {
                it->second.wake.wait(lock);
                continue;
            }
            c->reading = true;
            lock.unlock();
            IpcFrame in;
            const bool ok = ReadFrame(*c, in);
            lock.lock();
            c->reading = false;
            File(*c, ok, in);
        }
    }
}
