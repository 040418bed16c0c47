// Request/reply over a Unix stream socket, shared by the process's threads.
#include "Platform/ipc/IpcSocketClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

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

DWORD IpcSocketClient::Connect(std::shared_ptr<Connection>& out) {
    auto address = UnixSocketAddress::For(m_path());
    if (!address) return RPC_S_SERVER_UNAVAILABLE;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return RPC_S_SERVER_UNAVAILABLE;
    int rc;
    do {
        rc = connect(fd, address->get(), address->size());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // No socket file, or a file that no service listens on any more.
        close(fd);
        return RPC_S_SERVER_UNAVAILABLE;
    }
    out = std::make_shared<Connection>();
    out->fd = fd;
    out->id = NewIpcConnectionId();
    return ERROR_SUCCESS;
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

DWORD IpcSocketClient::DoCall(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
                              IpcConnectionId connection, IpcConnectionId* used) {
    if (type == 0 || request.size() > kIpcMaxPayloadBytes) return ERROR_INVALID_PARAMETER;
    std::unique_lock lock(m_mutex);
    for (int attempt = 0;; ++attempt) {
        if (!m_connection || m_connection->broken) {
            // A handle's connection is never replaced: its server-side state died with it.
            if (connection != 0) return ERROR_INVALID_HANDLE;
            std::shared_ptr<Connection> fresh;
            if (DWORD e = Connect(fresh)) return e;
            m_connection = std::move(fresh);
        }
        std::shared_ptr<Connection> c = m_connection;
        if (connection != 0 && c->id != connection) return ERROR_INVALID_HANDLE;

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
            // new connection cannot run it twice.
            c->pending.erase(id);
            MarkBroken(*c);
            if (connection == 0 && attempt == 0) continue;
            return connection != 0 ? ERROR_INVALID_HANDLE : RPC_S_CALL_FAILED;
        }

        for (;;) {
            auto it = c->pending.find(id);
            if (it->second.done) {
                reply = std::move(it->second.payload);
                c->pending.erase(it);
                if (used) *used = c->id;
                // A reader that leaves gives its role to a caller still waiting.
                if (!c->reading) HandOffReading(*c);
                return ERROR_SUCCESS;
            }
            if (c->broken) {
                c->pending.erase(it);
                return RPC_S_CALL_FAILED;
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
            auto owner = ok && in.IsReply() ? c->pending.find(in.requestId) : c->pending.end();
            if (owner != c->pending.end() && !owner->second.done) {
                owner->second.done = true;
                owner->second.payload = std::move(in.payload);
                owner->second.wake.notify_one();
            } else {
                // A broken socket, a malformed frame, or a reply to nothing we
                // asked: nothing more on this connection can be trusted.
                MarkBroken(*c);
            }
        }
    }
}
