// Accept loop, per-connection readers and request dispatch.
#include "Machine/ipc/IpcServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "Platform/base/WinError.h"
#include "Platform/ipc/IpcFrame.h"
#include "Platform/ipc/UnixSocketAddress.h"

struct IpcServer::Connection {
    ~Connection() {
        if (fd >= 0) close(fd);
    }
    int fd = -1;
    IpcPeer peer;
    std::thread reader;
    std::atomic<bool> finished{false};
    std::mutex writeMutex;
    // Blocking requests, each on its thread; guarded by blockingMutex.
    struct Worker {
        std::thread thread;
        bool done = false;
    };
    std::mutex blockingMutex;
    std::condition_variable blockingDone;
    std::list<Worker> blocking;
    size_t blockingRunning = 0;
};

namespace {

// The socket file's mode, given to the socket before bind creates the file
// from it: only the machine's account reaches the service.
constexpr mode_t kSocketMode = 0600;

bool SendAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

// When process `pid` started, in clock ticks since boot (field 22 of its
// /proc stat line, counted after the parenthesised name); 0 when unknown.
uint64_t ProcessStartTime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
    return 0;
}

// Tells a client turned away at accept so; it may come back later. A
// new connection's buffer is empty, so the frame never waits.
void TurnAway(int fd) {
    const auto frame = EncodeIpcConnectionBusy();
    (void)!send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Whether a live server answers on the socket at `address`.
bool SomeoneListens(const UnixSocketAddress& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool live = connect(fd, address.get(), address.size()) == 0;
    close(fd);
    return live;
}

}  // namespace

IpcServer::IpcServer(std::filesystem::path socketPath, IpcHandler& handler)
    : m_path(std::move(socketPath)), m_handler(handler), m_owner(geteuid()) {}

IpcServer::~IpcServer() { Stop(); }

size_t IpcServer::connections() const {
    std::lock_guard lock(m_mutex);
    size_t n = 0;
    for (auto& c : m_connections)
        if (!c->finished) ++n;
    return n;
}

DWORD IpcServer::Start() {
    if (m_listen >= 0) return ERROR_ALREADY_EXISTS;
    std::error_code ec;
    std::filesystem::create_directories(m_path.parent_path(), ec);
    auto address = UnixSocketAddress::For(m_path);
    if (!address) return ERROR_OPEN_FAILED;

    struct stat st {};
    if (lstat(m_path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return ERROR_FILE_EXISTS;
        if (SomeoneListens(*address)) return ERROR_ALREADY_EXISTS;
        unlink(m_path.c_str());
    }
    m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return ERROR_OPEN_FAILED;
    const bool listening = fchmod(m_listen, kSocketMode) == 0 && bind(m_listen, address->get(), address->size()) == 0 &&
                           listen(m_listen, SOMAXCONN) == 0;
    if (!listening || pipe2(m_wake, O_CLOEXEC) != 0) {
        if (listening) unlink(m_path.c_str());
        close(m_listen);
        m_listen = -1;
        return ERROR_OPEN_FAILED;
    }
    m_stopping = false;
    try {
        m_acceptor = std::thread([this] { AcceptLoop(); });
    } catch (const std::system_error&) {
        close(m_listen);
        close(m_wake[0]);
        close(m_wake[1]);
        m_listen = m_wake[0] = m_wake[1] = -1;
        unlink(m_path.c_str());
        return ERROR_OPEN_FAILED;
    }
    return ERROR_SUCCESS;
}

void IpcServer::Stop() {
    if (m_listen < 0) return;
    m_stopping = true;
    const char byte = 1;
    (void)!write(m_wake[1], &byte, 1);
    m_acceptor.join();
    {
        std::lock_guard lock(m_mutex);
        for (auto& c : m_connections) shutdown(c->fd, SHUT_RDWR);
    }
    Reap(true);
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
    m_listen = m_wake[0] = m_wake[1] = -1;
    unlink(m_path.c_str());
}

void IpcServer::Reap(bool all) {
    std::list<std::shared_ptr<Connection>> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (all || (*it)->finished) {
                done.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : done) c->reader.join();
}

void IpcServer::AcceptLoop() {
    pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    while (!m_stopping) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Reap(false);
        ucred cred{};
        socklen_t len = sizeof cred;
        // Another account is not told anything, not even that it was refused.
        if (m_stopping || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || !Admits(cred.uid)) {
            close(fd);
            continue;
        }
        if (connections() >= kMaxConnections) {
            TurnAway(fd);
            close(fd);
            continue;
        }
        Admit(fd, cred);
    }
}

void IpcServer::Admit(int fd, const ucred& cred) {
    std::shared_ptr<Connection> c;
    try {
        c = std::make_shared<Connection>();
        c->fd = fd;  // closed with the connection from here on
        c->peer.connection = NewIpcConnectionId();
        c->peer.uid = static_cast<uint32_t>(cred.uid);
        c->peer.pid = static_cast<uint32_t>(cred.pid);
        c->peer.startTime = ProcessStartTime(cred.pid);
        std::lock_guard lock(m_mutex);
        m_connections.push_back(c);
        try {
            c->reader = std::thread([this, c] { Serve(c); });
        } catch (...) {
            m_connections.pop_back();
            throw;
        }
    } catch (const std::exception&) {
        // No thread to be had (the process or the account is at its limit),
        // or no memory: this client may come back later; the others are
        // served on.
        TurnAway(fd);
        if (!c) close(fd);
    }
}

bool IpcServer::TakeBlockingPlace() {
    size_t running = m_blockingRunning.load();
    do {
        if (running >= kMaxBlocking) return false;
    } while (!m_blockingRunning.compare_exchange_weak(running, running + 1));
    return true;
}

bool IpcServer::Dispatch(const std::shared_ptr<Connection>& c, uint16_t type, uint32_t requestId,
                         std::vector<uint8_t> payload) {
    auto answer = m_handler.HandleRequest(c->peer, type, payload);
    if (!answer || answer->size() > kIpcMaxPayloadBytes) return false;
    const auto frame = EncodeIpcFrame(type, kIpcFlagReply, requestId, *answer);
    std::lock_guard write(c->writeMutex);
    return SendAll(c->fd, frame);
}

bool IpcServer::SendBusy(Connection& c, uint16_t type, uint32_t requestId) {
    const auto frame = EncodeIpcBusyReply(type, requestId);
    std::lock_guard write(c.writeMutex);
    return SendAll(c.fd, frame);
}

bool IpcServer::StartBlocking(const std::shared_ptr<Connection>& c, IpcFrame& frame) {
    std::lock_guard lock(c->blockingMutex);
    // Threads of requests answered earlier are joined here, so a client
    // that waits for changes all day does not pile up finished threads.
    for (auto it = c->blocking.begin(); it != c->blocking.end();) {
        if (it->done) {
            it->thread.join();
            it = c->blocking.erase(it);
        } else {
            ++it;
        }
    }
    if (c->blockingRunning >= kMaxBlockingPerConnection || !TakeBlockingPlace()) return false;
    try {
        auto& worker = c->blocking.emplace_back();
        try {
            worker.thread = std::thread([this, c, &worker, type = frame.type, id = frame.requestId,
                                         payload = std::move(frame.payload)]() mutable {
                if (!Dispatch(c, type, id, std::move(payload))) shutdown(c->fd, SHUT_RDWR);
                std::lock_guard done(c->blockingMutex);
                --c->blockingRunning;
                --m_blockingRunning;
                worker.done = true;
                c->blockingDone.notify_all();
            });
        } catch (...) {
            c->blocking.pop_back();
            throw;
        }
    } catch (const std::exception&) {
        // No thread to be had: the request is refused, the service goes on.
        --m_blockingRunning;
        return false;
    }
    ++c->blockingRunning;
    return true;
}

void IpcServer::Serve(const std::shared_ptr<Connection>& c) {
    IpcFrameDecoder decoder;
    uint8_t buffer[16384];
    bool open = true;
    while (open) {
        IpcFrame frame;
        const auto status = decoder.Next(frame);
        if (status == IpcFrameDecoder::Status::eMalformed) break;
        if (status == IpcFrameDecoder::Status::eNeedMore) {
            const ssize_t n = recv(c->fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            decoder.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
            continue;
        }
        // Clients send requests only.
        if (frame.IsReply()) break;
        if (!m_handler.MayBlock(frame.type)) {
            open = Dispatch(c, frame.type, frame.requestId, std::move(frame.payload));
            continue;
        }
        if (!StartBlocking(c, frame)) open = SendBusy(*c, frame.type, frame.requestId);
    }
    // No more requests are read; replies still being written fail fast.
    shutdown(c->fd, SHUT_RDWR);
    m_handler.CancelBlocked(c->peer);
    {
        std::unique_lock lock(c->blockingMutex);
        c->blockingDone.wait(lock, [&] { return c->blockingRunning == 0; });
    }
    for (auto& w : c->blocking) w.thread.join();
    m_handler.OnDisconnect(c->peer);
    c->finished = true;
}
