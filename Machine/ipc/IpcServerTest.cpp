/*
 * Runs IpcServer end to end against the platform's IpcSocketClient, against raw sockets that send
 * bytes no client would, and against a one-shot fake service that sends replies no server would.
 * Each test gets its own ScopedMachineRoot, so the socket lives under a fresh folder, and a
 * TestHandler whose state sits behind one mutex and condition variable. A test starts waiting
 * requests, uses WaitBlocked to wait until the handler holds them, and ends them with Release, a
 * ticket or the server's CancelBlocked. The tests that need a second account of the host are
 * skipped when none is available.
 */
#include "Machine/ipc/IpcServer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcCodec.h"
#include "Platform/ipc/IpcFrame.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "OtherAccount.h"

namespace {

// The reply is the payload reversed, so a reply can be told from its own request: {1, 2, 3} comes
// back as {3, 2, 1}.
constexpr uint16_t kEcho = 1;      // payload back, reversed
// HandleRequest returns nullopt for this type, which makes the server close the connection.
constexpr uint16_t kRefuse = 2;    // the handler drops the client
// The reply is {1} when released and {0} when cancelled; cancelled wins when both are set.
constexpr uint16_t kBlock = 3;     // waits until released or cancelled
constexpr uint16_t kTicket = 4;    // waits until its ticket (the payload's byte) is released, or cancelled

// Every field is guarded by m_mutex, and each change notifies m_changed, so the Wait helpers and
// the waiting requests all see it.
class TestHandler final : public IpcHandler {
public:
    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, uint16_t type,
                                                      std::span<const uint8_t> payload) override {
        {
            std::lock_guard lock(m_mutex);
            // The peer is recorded before the type is looked at, so refused and waiting requests
            // are recorded too.
            lastPeer = peer;
        }
        if (type == kRefuse) return std::nullopt;
        if (type == kBlock) {
            std::unique_lock lock(m_mutex);
            // The count goes up under the lock before the wait, so WaitBlocked returns only once
            // this request is inside the handler and will see a later Release.
            ++blocked;
            m_changed.notify_all();
            // released is never reset, so after Release every later kBlock request returns {1} at
            // once; the last check of the bounds test depends on this.
            m_changed.wait(lock, [&] { return released || cancelled; });
            --blocked;
            return std::vector<uint8_t>{cancelled ? uint8_t(0) : uint8_t(1)};
        }
        // A kTicket request whose payload is not exactly one byte takes the echo path below
        // instead. Tickets are never removed, so a released ticket also frees every later request
        // that carries it.
        if (type == kTicket && payload.size() == 1) {
            std::unique_lock lock(m_mutex);
            ++blocked;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return tickets.contains(payload[0]) || cancelled; });
            --blocked;
            // The ticket is echoed back unreversed, even when the request was cancelled.
            return std::vector<uint8_t>(payload.begin(), payload.end());
        }
        return std::vector<uint8_t>(payload.rbegin(), payload.rend());
    }
    // Only these two types run on threads of their own; kEcho and kRefuse run on the connection's
    // thread, so echoes are not limited by the blocking bounds.
    bool MayBlock(uint16_t type) const override { return type == kBlock || type == kTicket; }
    // The peer is ignored: one cancel ends the waits of every connection, and it stays in force.
    void CancelBlocked(const IpcPeer&) override {
        std::lock_guard lock(m_mutex);
        cancelled = true;
        m_changed.notify_all();
    }
    // One entry is added for each connection the server ends, so the order and count of
    // disconnects can be checked.
    void OnDisconnect(const IpcPeer& peer) override {
        std::lock_guard lock(m_mutex);
        gone.push_back(peer.connection);
        m_changed.notify_all();
    }

    // This waits for at least n requests waiting at the same time, because blocked goes down again
    // as each one leaves.
    void WaitBlocked(int n) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return blocked >= n; });
    }
    void WaitGone(size_t n) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return gone.size() >= n; });
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        released = true;
        m_changed.notify_all();
    }
    void Release(uint8_t ticket) {
        std::lock_guard lock(m_mutex);
        tickets.insert(ticket);
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    IpcPeer lastPeer;
    std::vector<IpcConnectionId> gone;
    int blocked = 0;
    bool released = false;
    std::set<uint8_t> tickets;
    bool cancelled = false;
};

class IpcServerTest : public ::testing::Test {
protected:
    // The run folder does not exist beforehand; Start creates it.
    std::filesystem::path SocketPath() const { return m_root.path() / "run" / "test.sock"; }
    std::unique_ptr<IpcSocketClient> Client() {
        return std::make_unique<IpcSocketClient>([this] { return SocketPath(); });
    }

    ScopedMachineRoot m_root;
    TestHandler m_handler;
};

// c names the connection the call must use, 0 meaning any; when used is given, it receives the
// connection the call went out on.
DWORD Echo(IpcTransport& t, std::vector<uint8_t> in, std::vector<uint8_t>& out, IpcConnectionId c = 0,
           IpcConnectionId* used = nullptr) {
    return t.Call(kEcho, in, out, c, used);
}

// A raw connection for feeding the server bytes no client would send.
class RawSocket {
public:
    // When no address can be made for the path, connect is never tried and connected() is false.
    explicit RawSocket(const std::filesystem::path& path) {
        auto a = UnixSocketAddress::For(path);
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_connected = a && connect(m_fd, a->get(), a->size()) == 0;
    }
    ~RawSocket() { close(m_fd); }
    bool connected() const { return m_connected; }
    // Errors and short writes are ignored. MSG_NOSIGNAL stops a send to a connection the server
    // already closed from raising SIGPIPE in the test process.
    void Send(std::span<const uint8_t> bytes) { (void)!send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads until the server closes; false when it keeps the connection open
    // for 10 s (a guard against hanging, not a timing the test relies on).
    bool ClosedByPeer() {
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            // A timeout or a poll error both count as the connection being kept open.
            if (poll(&p, 1, 10000) <= 0) return false;
            uint8_t buffer[256];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            // Zero means an orderly close; an error such as a reset also counts as a close by the
            // peer.
            if (n <= 0) return true;
            m_received.insert(m_received.end(), buffer, buffer + n);
        }
    }
    // What the server sent before it closed (after ClosedByPeer).
    const std::vector<uint8_t>& received() const { return m_received; }

private:
    int m_fd = -1;
    bool m_connected = false;
    std::vector<uint8_t> m_received;
};

// The client runs in this process, so the uid and pid the handler sees must match the test's own.
// inProcess is false because the request arrived over the socket.
TEST_F(IpcServerTest, AnswersWithTheKernelsAccountOfThePeer) {
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    auto client = Client();
    std::vector<uint8_t> reply;
    IpcConnectionId used = 0;
    ASSERT_EQ(Echo(*client, {1, 2, 3}, reply, 0, &used), ERROR_SUCCESS);
    EXPECT_EQ(reply, (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_NE(used, 0u);
    EXPECT_FALSE(m_handler.lastPeer.inProcess);
    EXPECT_EQ(m_handler.lastPeer.uid, static_cast<uint32_t>(geteuid()));
    EXPECT_EQ(m_handler.lastPeer.pid, static_cast<uint32_t>(getpid()));
    // Empty payloads and large ones cross as well.
    ASSERT_EQ(Echo(*client, {}, reply), ERROR_SUCCESS);
    EXPECT_TRUE(reply.empty());
    std::vector<uint8_t> big(1 << 20);
    // Byte i holds i*7 modulo 256 (i = 37 gives 259, stored as 3), so any reordering of the 1 MiB
    // payload is caught when the reply is compared with it reversed.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(Echo(*client, big, reply), ERROR_SUCCESS);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), big.rbegin()));
}

TEST_F(IpcServerTest, NoServiceIsServerUnavailable) {
    auto client = Client();
    std::vector<uint8_t> reply;
    EXPECT_EQ(Echo(*client, {1}, reply), RPC_S_SERVER_UNAVAILABLE);
    // A socket file with nobody listening (a service that died) is the same.
    std::filesystem::create_directories(SocketPath().parent_path());
    {
        auto a = UnixSocketAddress::For(SocketPath());
        // The socket is bound but never listens, so connecting gets a refusal, just as when the
        // service behind the file has died.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, a->get(), a->size()), 0);
        close(fd);
    }
    ASSERT_TRUE(std::filesystem::is_socket(SocketPath()));
    EXPECT_EQ(Echo(*client, {1}, reply), RPC_S_SERVER_UNAVAILABLE);
    // The next server replaces the dead one's socket file.
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    EXPECT_EQ(Echo(*client, {1}, reply), ERROR_SUCCESS);
}

TEST_F(IpcServerTest, StartRefusesALiveServerAndANonSocket) {
    IpcServer first(SocketPath(), m_handler);
    ASSERT_EQ(first.Start(), ERROR_SUCCESS);
    IpcServer second(SocketPath(), m_handler);
    EXPECT_EQ(second.Start(), ERROR_ALREADY_EXISTS);
    // Stop removes the socket file, which frees the path for the regular file below.
    first.Stop();
    EXPECT_FALSE(std::filesystem::exists(SocketPath()));

    // The temporary stream writes the text and closes at the end of this statement.
    std::ofstream(SocketPath()) << "not a socket";
    IpcServer third(SocketPath(), m_handler);
    EXPECT_EQ(third.Start(), ERROR_FILE_EXISTS);
    // The refused Start leaves the non-socket file in place.
    EXPECT_TRUE(std::filesystem::is_regular_file(SocketPath()));
}

// Eight threads make 300 calls each on one client. Each request is n % 50 + 2 bytes of the
// thread's index with n as its last byte, so each reply points to a single caller and call: thread
// 3 at n = 52 sends {3, 3, 3, 52} and must get {52, 3, 3, 3}.
TEST_F(IpcServerTest, ConcurrentCallsShareOneConnection) {
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    auto client = Client();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 300; ++n) {
                std::vector<uint8_t> reply;
                std::vector<uint8_t> request(static_cast<size_t>(n % 50) + 2, static_cast<uint8_t>(i));
                request.back() = static_cast<uint8_t>(n);
                if (Echo(*client, request, reply) != ERROR_SUCCESS ||
                    !std::equal(reply.begin(), reply.end(), request.rbegin(), request.rend()))
                    ++wrong;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    // All 2400 calls share one connection.
    EXPECT_EQ(server.connections(), 1u);
}

TEST_F(IpcServerTest, ABlockedRequestDoesNotHoldUpTheOthers) {
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    auto client = Client();
    std::vector<uint8_t> blockedReply;
    // The result starts at a value no check accepts, so a call that never sets it fails the test.
    DWORD blockedResult = 0xFFFF;
    std::thread waiter([&] { blockedResult = client->Call(kBlock, {}, blockedReply); });
    // The echo is sent only after the blocking request is known to be waiting, so it has to pass a
    // request that is still running.
    m_handler.WaitBlocked(1);
    std::vector<uint8_t> reply;
    EXPECT_EQ(Echo(*client, {4, 5}, reply), ERROR_SUCCESS);
    EXPECT_EQ(reply, (std::vector<uint8_t>{5, 4}));
    m_handler.Release();
    waiter.join();
    EXPECT_EQ(blockedResult, ERROR_SUCCESS);
    EXPECT_EQ(blockedReply, std::vector<uint8_t>{1});
}

// Both requests share one connection. Freeing ticket 1 alone answers the first caller while the
// second still waits, so the second reply can arrive only if the reading passes to the caller
// still waiting.
TEST_F(IpcServerTest, ACallerWhoseReplyCameWhileReadingLeavesTheReadingToOneStillWaiting) {
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    auto client = Client();
    // The first caller reads the connection; the second waits for it to.
    auto call = [&](uint8_t ticket) {
        return std::async(std::launch::async, [&, ticket] {
            std::vector<uint8_t> reply;
            const DWORD rc = client->Call(kTicket, std::vector<uint8_t>{ticket}, reply);
            return rc == ERROR_SUCCESS && reply == std::vector<uint8_t>{ticket};
        });
    };
    auto reader = call(1);
    m_handler.WaitBlocked(1);
    auto waiting = call(2);
    m_handler.WaitBlocked(2);
    m_handler.Release(1);
    EXPECT_TRUE(reader.get());
    // Nobody reads the second reply unless the reader handed its role on.
    m_handler.Release(2);
    // The 20 s bound keeps a failure from hanging the test. Disconnect then ends the stuck call,
    // because the destructor of a std::async future waits for its task to finish.
    const bool answered = waiting.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!answered) client->Disconnect();
    EXPECT_TRUE(answered) << "the second caller was never told to read";
    // The reply itself is checked only when it arrived.
    EXPECT_TRUE(waiting.get() || !answered);
}

TEST_F(IpcServerTest, StopCancelsBlockedRequests) {
    auto server = std::make_unique<IpcServer>(SocketPath(), m_handler);
    ASSERT_EQ(server->Start(), ERROR_SUCCESS);
    auto client = Client();
    DWORD result = 0xFFFF;
    std::thread waiter([&] {
        std::vector<uint8_t> reply;
        result = client->Call(kBlock, {}, reply);
    });
    m_handler.WaitBlocked(1);
    // Stop cancels the blocked request through CancelBlocked and then closes the connection. The
    // caller sees a failed call instead of the handler's cancelled reply {0}, and the connection
    // is reported gone exactly once.
    server->Stop();
    waiter.join();
    EXPECT_EQ(result, RPC_S_CALL_FAILED);
    EXPECT_TRUE(m_handler.cancelled);
    EXPECT_EQ(m_handler.gone.size(), 1u);
}

TEST_F(IpcServerTest, ReconnectsAfterTheServiceRestarts) {
    auto server = std::make_unique<IpcServer>(SocketPath(), m_handler);
    ASSERT_EQ(server->Start(), ERROR_SUCCESS);
    auto client = Client();
    std::vector<uint8_t> reply;
    IpcConnectionId first = 0;
    ASSERT_EQ(Echo(*client, {1}, reply, 0, &first), ERROR_SUCCESS);
    server->Stop();
    // Exactly one disconnect is recorded: the connection the echo used.
    EXPECT_EQ(m_handler.gone, std::vector<IpcConnectionId>{m_handler.lastPeer.connection});
    // Down: no service; what belonged to the old connection is invalid.
    EXPECT_EQ(Echo(*client, {1}, reply), RPC_S_SERVER_UNAVAILABLE);
    // A connection id from before the stop is invalid, not unavailable, and it stays invalid after
    // the restart.
    EXPECT_EQ(Echo(*client, {1}, reply, first), ERROR_INVALID_HANDLE);

    server = std::make_unique<IpcServer>(SocketPath(), m_handler);
    ASSERT_EQ(server->Start(), ERROR_SUCCESS);
    IpcConnectionId second = 0;
    ASSERT_EQ(Echo(*client, {2}, reply, 0, &second), ERROR_SUCCESS);
    EXPECT_NE(second, first);
    EXPECT_EQ(Echo(*client, {3}, reply, first), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Echo(*client, {3}, reply, second), ERROR_SUCCESS);
}

TEST_F(IpcServerTest, ReplacesAConnectionTheServiceDroppedBeforeTheRequest) {
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    auto client = Client();
    std::vector<uint8_t> reply;
    IpcConnectionId first = 0;
    ASSERT_EQ(Echo(*client, {1}, reply, 0, &first), ERROR_SUCCESS);
    // The service drops the client (a refused request); the next call goes
    // out on a new connection.
    EXPECT_EQ(client->Call(kRefuse, {}, reply), RPC_S_CALL_FAILED);
    // The next call waits until the server has recorded the disconnect.
    m_handler.WaitGone(1);
    IpcConnectionId second = 0;
    ASSERT_EQ(Echo(*client, {2}, reply, 0, &second), ERROR_SUCCESS);
    EXPECT_NE(first, second);
}

// what labels a failure message; bytes is everything sent on a fresh connection.
struct Garbage {
    const char* what;
    std::vector<uint8_t> bytes;
};

// Every frame built here carries request id 1.
std::vector<uint8_t> Frame(uint16_t type, uint16_t flags, std::vector<uint8_t> payload = {}) {
    return EncodeIpcFrame(type, flags, 1, payload);
}

// The header fields are written by hand in the order length, type, flags, request id, with no
// payload, so values an encoder would not produce can be sent.
std::vector<uint8_t> RawHeader(uint32_t length, uint16_t type, uint16_t flags) {
    IpcWriter w;
    w.U32(length);
    w.U16(type);
    w.U16(flags);
    w.U32(1);
    return w.Take();
}

TEST_F(IpcServerTest, MisbehavingClientsAreDisconnectedAndOthersServed) {
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    // Each case must end with the server closing the connection. The oversized case sends only a
    // header, so the server must refuse it from the length alone, without waiting for a payload.
    const Garbage cases[] = {
        {"type 0", RawHeader(0, 0, 0)},
        {"unknown flags", RawHeader(0, kEcho, 0x8000)},
        {"a reply instead of a request", Frame(kEcho, kIpcFlagReply)},
        {"oversized length", RawHeader(kIpcMaxPayloadBytes + 1, kEcho, 0)},
        {"a request the handler refuses", Frame(kRefuse, 0, {9})},
        {"noise", std::vector<uint8_t>(64, 0xFF)},
    };
    for (const auto& c : cases) {
        RawSocket raw(SocketPath());
        ASSERT_TRUE(raw.connected()) << c.what;
        raw.Send(c.bytes);
        EXPECT_TRUE(raw.ClosedByPeer()) << c.what;
    }
    // A client that leaves in the middle of a frame costs nothing either.
    {
        RawSocket raw(SocketPath());
        auto partial = Frame(kEcho, 0, {1, 2, 3, 4});
        // Dropping the last two bytes leaves the frame unfinished when the socket closes at the
        // end of this block.
        partial.resize(partial.size() - 2);
        raw.Send(partial);
    }
    auto client = Client();
    std::vector<uint8_t> reply;
    // After all the bad clients, a proper client is still served.
    EXPECT_EQ(Echo(*client, {7, 8}, reply), ERROR_SUCCESS);
    EXPECT_EQ(reply, (std::vector<uint8_t>{8, 7}));
}

// A fake service on a raw listening socket, for replies no IpcServer sends.
class FakeService {
public:
    // `answer` gets the request frame and returns the bytes to send back
    // (nothing: close at once).
    FakeService(const std::filesystem::path& path, std::function<std::vector<uint8_t>(const IpcFrame&)> answer) {
        std::filesystem::create_directories(path.parent_path());
        auto a = UnixSocketAddress::For(path);
        m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bind(m_listen, a->get(), a->size());
        listen(m_listen, 4);
        // The thread serves one connection: it accepts, reads until one whole request frame is
        // decoded, sends what answer returns, and closes.
        m_thread = std::thread([this, answer] {
            const int fd = accept(m_listen, nullptr, nullptr);
            IpcFrameDecoder d;
            IpcFrame f;
            uint8_t buffer[4096];
            while (d.Next(f) != IpcFrameDecoder::Status::eFrame) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                // If the connection ends before a whole frame arrives, answer receives a
                // default-constructed frame.
                if (n <= 0) break;
                d.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
            }
            const auto bytes = answer(f);
            (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            close(fd);
        });
    }
    ~FakeService() {
        // Joining waits until a client has connected and been answered, so every FakeService must
        // receive exactly one connection.
        m_thread.join();
        close(m_listen);
    }

private:
    int m_listen = -1;
    std::thread m_thread;
};

TEST_F(IpcServerTest, ClientRefusesRepliesThatDoNotBelong) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>(const IpcFrame&)> answer;
    };
    const Case cases[] = {
        {"closed without a reply", [](const IpcFrame&) { return std::vector<uint8_t>{}; }},
        {"reply to another request",
         [](const IpcFrame& f) { return EncodeIpcFrame(f.type, kIpcFlagReply, f.requestId + 1, {}); }},
        {"a request, not a reply", [](const IpcFrame& f) { return EncodeIpcFrame(f.type, 0, f.requestId, {}); }},
        {"half a reply",
         [](const IpcFrame& f) {
             auto b = EncodeIpcFrame(f.type, kIpcFlagReply, f.requestId, std::vector<uint8_t>{1, 2, 3});
             // The last payload byte is dropped and the connection then closes, leaving the reply
             // unfinished.
             b.pop_back();
             return b;
         }},
        {"malformed header", [](const IpcFrame&) { return RawHeader(0xFFFFFFFF, 1, kIpcFlagReply); }},
    };
    for (const auto& c : cases) {
        // Each case's fake service binds the same path, and bind fails while the previous case's
        // socket file still exists.
        std::filesystem::remove(SocketPath());
        FakeService fake(SocketPath(), c.answer);
        auto client = Client();
        std::vector<uint8_t> reply;
        EXPECT_EQ(Echo(*client, {1}, reply), RPC_S_CALL_FAILED) << c.what;
    }
}

TEST_F(IpcServerTest, SocketPathsLongerThanTheAddressWork) {
    std::filesystem::path deep = m_root.path();
    while (deep.string().size() < 150) deep /= "a-rather-long-folder-name";
    const auto path = deep / "run" / "test.sock";
    std::filesystem::create_directories(path.parent_path());
    auto address = UnixSocketAddress::For(path);
    ASSERT_TRUE(address);
    // viaFolder confirms the address takes the route for long paths, so the server and client
    // below both go that way.
    EXPECT_TRUE(address->viaFolder());

    IpcServer server(path, m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_socket(path));
    IpcSocketClient client([&] { return path; });
    std::vector<uint8_t> reply;
    EXPECT_EQ(Echo(client, {1, 2}, reply), ERROR_SUCCESS);
    EXPECT_EQ(reply, (std::vector<uint8_t>{2, 1}));
}

// Other accounts of the host: the socket is made for the owner alone, and a
// connection from another account that reaches it anyway (a path opened up
// by hand) is closed at accept, unanswered, while the owner is served.
TEST_F(IpcServerTest, ServesItsOwnAccountAndRootOnly) {
    SKIP_UNLESS_OTHER_ACCOUNT();
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    struct stat st {};
    ASSERT_EQ(lstat(SocketPath().c_str(), &st), 0);
    // The mask keeps the setuid, setgid and sticky bits as well, so only plain 0600 passes.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(lstat(SocketPath().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Opening the folders to search and the socket to everyone lets the other account's connect
    // succeed, which leaves only the server's own uid check to turn it away.
    chmod(m_root.path().c_str(), 0711);
    chmod(SocketPath().parent_path().c_str(), 0711);
    chmod(SocketPath().c_str(), 0666);
    const auto path = SocketPath();
    // The lambda returns a description of the first check that fails, or none when every check
    // holds.
    EXPECT_TRUE(RunAsOtherAccount([&]() -> std::string {
        RawSocket raw(path);
        if (!raw.connected()) return "the opened-up socket refused the connect itself";
        raw.Send(Frame(kEcho, 0, {1, 2}));
        if (!raw.ClosedByPeer()) return "the connection stayed open";
        // Nothing may be received before the close, not even the busy frame that a client over the
        // connection cap gets.
        if (!raw.received().empty()) return "another account was answered";
        IpcSocketClient client([&] { return path; });
        std::vector<uint8_t> reply;
        if (Echo(client, {1}, reply) == ERROR_SUCCESS) return "another account's call was served";
        return "";
    }));
    {
        // lastPeer is written by the server's threads, so it is read under the handler's lock.
        std::lock_guard lock(m_handler.m_mutex);
        EXPECT_NE(m_handler.lastPeer.uid, kOtherAccountUid);
    }
    auto client = Client();
    std::vector<uint8_t> reply;
    EXPECT_EQ(Echo(*client, {1, 2}, reply), ERROR_SUCCESS);
    EXPECT_EQ(reply, (std::vector<uint8_t>{2, 1}));
}

// A server whose process or account has no thread to give: a new client is
// turned away and a blocking request refused, both busy, while the client
// already served goes on being served. The server runs as another account,
// whose thread limit binds (root's does not).
TEST_F(IpcServerTest, NoThreadToBeHadRefusesTheConnectionOrTheRequest) {
    SKIP_UNLESS_OTHER_ACCOUNT();
    const auto folder = m_root.path() / "limited";
    std::filesystem::create_directories(folder);
    // The server runs as the other account, so that account must own the folder in which Start
    // creates run and the socket.
    ASSERT_EQ(chown(folder.c_str(), kOtherAccountUid, kOtherAccountGid), 0);
    chmod(m_root.path().c_str(), 0711);
    const auto path = folder / "run" / "test.sock";
    EXPECT_TRUE(RunAsOtherAccount([&]() -> std::string {
        IpcServer server(path, m_handler);
        if (server.Start() != ERROR_SUCCESS) return "the server did not start";
        IpcSocketClient served([&] { return path; });
        std::vector<uint8_t> reply;
        if (Echo(served, {1}, reply) != ERROR_SUCCESS) return "the first client was not served";
        // RLIMIT_NPROC counts the account's threads, and its threads already number more than one.
        // From here on no new thread can be made, while the first client's connection thread keeps
        // running.
        const rlimit none{1, 1};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) return "no thread limit could be set";

        IpcSocketClient late([&] { return path; });
        // The new connection needs a thread, which cannot be had, so it is answered busy.
        if (const DWORD e = Echo(late, {2}, reply); e != RPC_S_SERVER_TOO_BUSY)
            return "a client no thread was left for got " + std::to_string(e);
        // A blocking request needs its own thread, so it is refused busy without the handler being
        // run.
        if (const DWORD e = served.Call(kBlock, {}, reply); e != RPC_S_SERVER_TOO_BUSY)
            return "a blocking request no thread was left for got " + std::to_string(e);
        if (Echo(served, {3, 4}, reply) != ERROR_SUCCESS || reply != std::vector<uint8_t>{4, 3})
            return "the served client was dropped";
        // The turned-away client was never counted.
        if (server.connections() != 1) return "connections: " + std::to_string(server.connections());
        return "";
    }));
}

// Blocking requests are bounded per connection and per server: a request
// past either bound is refused busy at once, and every client, the refused
// one too, is served its other requests.
TEST_F(IpcServerTest, BlockingRequestsAreBoundedPerConnectionAndPerServer) {
    // The two full connections of 64 requests each fill the server bound of 128 exactly.
    static_assert(IpcServer::kMaxBlocking == 2 * IpcServer::kMaxBlockingPerConnection);
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    std::unique_ptr<IpcSocketClient> clients[] = {Client(), Client(), Client()};
    std::vector<std::future<DWORD>> waits;
    auto block = [&](IpcSocketClient& client) {
        return std::async(std::launch::async, [&client] {
            std::vector<uint8_t> reply;
            return client.Call(kBlock, {}, reply);
        });
    };
    // A refused request must come back by itself; one the server took blocks
    // until released, which the check does after its bound.
    auto refused = [&](IpcSocketClient& client) {
        // A refused request comes back at once. One the server accepted waits in the handler, so
        // Release lets it finish before the local future's destructor would wait on it.
        auto f = block(client);
        const bool back = f.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!back) m_handler.Release();
        return back && f.get() == RPC_S_SERVER_TOO_BUSY;
    };
    auto served = [&](IpcSocketClient& client) {
        std::vector<uint8_t> reply;
        return Echo(client, {5, 6}, reply) == ERROR_SUCCESS && reply == std::vector<uint8_t>{6, 5};
    };

    // These 64 requests fill client 0's per-connection bound; the 65th, sent by refused, must be
    // turned away.
    for (size_t i = 0; i < IpcServer::kMaxBlockingPerConnection; ++i) waits.push_back(block(*clients[0]));
    m_handler.WaitBlocked(static_cast<int>(IpcServer::kMaxBlockingPerConnection));
    EXPECT_TRUE(refused(*clients[0])) << "past the bound of a connection";
    EXPECT_TRUE(served(*clients[0]));

    // Client 1's 64 requests bring the server's total to 128. Client 2 has none running, yet its
    // request is refused by the server bound.
    for (size_t i = 0; i < IpcServer::kMaxBlockingPerConnection; ++i) waits.push_back(block(*clients[1]));
    m_handler.WaitBlocked(static_cast<int>(IpcServer::kMaxBlocking));
    EXPECT_TRUE(refused(*clients[2])) << "past the bound of the server";
    for (auto& client : clients) EXPECT_TRUE(served(*client));

    m_handler.Release();
    // Release is permanent, so every accepted request returns {1}.
    for (auto& w : waits) EXPECT_EQ(w.get(), ERROR_SUCCESS);
    // With the waits answered, there is room again.
    auto again = block(*clients[2]);
    EXPECT_EQ(again.get(), ERROR_SUCCESS);
}

// At the connection cap a new client is told busy, not dropped: the
// platform's client tries again and gets in once a place is free, or gives
// up busy after its bounded time.
TEST_F(IpcServerTest, AtTheConnectionCapANewClientIsToldBusyAndTriesAgain) {
    IpcServer server(SocketPath(), m_handler);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    std::vector<std::unique_ptr<RawSocket>> held;
    // Until the server counts `n` connections (the ones closed have ended).
    auto settle = [&](size_t n) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (server.connections() != n && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return server.connections() == n;
    };
    auto fill = [&] {
        // Raw sockets are opened until 256 are held; a failed connect ends the fill.
        while (held.size() < IpcServer::kMaxConnections) {
            held.push_back(std::make_unique<RawSocket>(SocketPath()));
            if (!held.back()->connected()) return false;
        }
        return settle(IpcServer::kMaxConnections);
    };
    ASSERT_TRUE(fill());

    // On the wire: the busy answer to the connection, then the close.
    {
        // The 257th connection gets exactly the encoded busy answer before the server closes it.
        RawSocket raw(SocketPath());
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.ClosedByPeer());
        EXPECT_EQ(raw.received(), EncodeIpcConnectionBusy());
    }

    // A place comes free while the client tries: it is served.
    auto client = Client();
    auto call = std::async(std::launch::async, [&] {
        std::vector<uint8_t> reply;
        return Echo(*client, {1, 2}, reply) == ERROR_SUCCESS ? reply : std::vector<uint8_t>{};
    });
    // The pause lets the client meet a full server before a place frees, so it must try again to
    // get in.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Closing one held socket frees a place: 255 are held.
    held.pop_back();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(call.get(), (std::vector<uint8_t>{2, 1}));

    // No place comes free: the client gives up busy after its bounded time.
    client.reset();
    ASSERT_TRUE(settle(IpcServer::kMaxConnections - 1));
    ASSERT_TRUE(fill());
    auto other = Client();
    auto refused = std::async(std::launch::async, [&] {
        std::vector<uint8_t> reply;
        return Echo(*other, {1}, reply);
    });
    // The wait allows the client's whole busy-retry time plus a 20 s margin.
    ASSERT_EQ(refused.wait_for(IpcSocketClient::kBusyRetryLimit + std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(refused.get(), RPC_S_SERVER_TOO_BUSY);
}

}  // namespace
