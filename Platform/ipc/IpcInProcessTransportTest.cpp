/*
 * Drives IpcInProcessTransport against a handler that records every peer and disconnect. The tests
 * check the peer identity the handler sees and that a refused request drops the connection and
 * invalidates calls pinned to it. They also check that unframeable calls never reach the handler
 * and that concurrent calls each get their own reply.
 */
#include "Platform/ipc/IpcInProcessTransport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/base/WinError.h"
#include "Platform/ipc/IpcFrame.h"

namespace {

// Echoes payloads back reversed; type 2 is refused (a misbehaving client);
// records who called and who went away.
class RecordingHandler final : public IpcHandler {
public:
    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, uint16_t type,
                                                      std::span<const uint8_t> payload) override {
        std::lock_guard lock(m_mutex);
        peers.push_back(peer);
        // nullopt makes the transport treat the client as misbehaving and reconnect.
        if (type == 2) return std::nullopt;
        return std::vector<uint8_t>(payload.rbegin(), payload.rend());
    }
    void OnDisconnect(const IpcPeer& peer) override {
        std::lock_guard lock(m_mutex);
        gone.push_back(peer.connection);
    }

    std::mutex m_mutex;
    std::vector<IpcPeer> peers;
    std::vector<IpcConnectionId> gone;
};

// The inner scope ends the transport so that its destructor's disconnect can be checked.
TEST(IpcInProcessTransport, CallsTheHandlerAsThisProcess) {
    RecordingHandler handler;
    IpcConnectionId id = 0;
    {
        IpcInProcessTransport t(handler);
        std::vector<uint8_t> reply;
        IpcConnectionId used = 0;
        ASSERT_EQ(t.Call(1, std::vector<uint8_t>{1, 2, 3}, reply, 0, &used), ERROR_SUCCESS);
        EXPECT_EQ(reply, (std::vector<uint8_t>{3, 2, 1}));
        id = t.connection();
        EXPECT_EQ(used, id);
        ASSERT_EQ(handler.peers.size(), 1u);
        EXPECT_TRUE(handler.peers[0].inProcess);
        EXPECT_EQ(handler.peers[0].uid, static_cast<uint32_t>(geteuid()));
        EXPECT_EQ(handler.peers[0].pid, static_cast<uint32_t>(getpid()));
        EXPECT_EQ(handler.peers[0].connection, id);
        EXPECT_TRUE(handler.gone.empty());
    }
    // Exactly one disconnect, for the id the call used.
    EXPECT_EQ(handler.gone, std::vector<IpcConnectionId>{id});
}

TEST(IpcInProcessTransport, ARefusedRequestDropsTheConnection) {
    RecordingHandler handler;
    IpcInProcessTransport t(handler);
    const IpcConnectionId first = t.connection();
    std::vector<uint8_t> reply;
    // The call fails and the first connection is reported gone at once, while the transport still
    // lives.
    EXPECT_EQ(t.Call(2, {}, reply), RPC_S_CALL_FAILED);
    EXPECT_EQ(handler.gone, std::vector<IpcConnectionId>{first});
    // What belonged to the old connection is refused; new calls work.
    EXPECT_EQ(t.Call(1, {}, reply, first), ERROR_INVALID_HANDLE);
    EXPECT_EQ(t.Call(1, std::vector<uint8_t>{5}, reply), ERROR_SUCCESS);
    EXPECT_NE(t.connection(), first);
}

TEST(IpcInProcessTransport, RefusesWhatNoSocketCouldCarry) {
    RecordingHandler handler;
    IpcInProcessTransport t(handler);
    std::vector<uint8_t> reply;
    EXPECT_EQ(t.Call(0, {}, reply), ERROR_INVALID_PARAMETER);
    std::vector<uint8_t> huge(kIpcMaxPayloadBytes + 1);
    EXPECT_EQ(t.Call(1, huge, reply), ERROR_INVALID_PARAMETER);
    // Both calls fail before the handler is reached, so no peer was recorded.
    EXPECT_TRUE(handler.peers.empty());
}

// Eight threads make 200 calls each; the request {i, n} must come back as {n, i}, so a reply
// crossed between threads counts as wrong.
TEST(IpcInProcessTransport, ConcurrentCallsEachGetTheirOwnReply) {
    RecordingHandler handler;
    IpcInProcessTransport t(handler);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n) {
                std::vector<uint8_t> reply;
                const std::vector<uint8_t> request{static_cast<uint8_t>(i), static_cast<uint8_t>(n)};
                if (t.Call(1, request, reply) != ERROR_SUCCESS ||
                    reply != std::vector<uint8_t>{static_cast<uint8_t>(n), static_cast<uint8_t>(i)})
                    ++wrong;
            }
        });
    // The failure count is checked only after every thread has joined.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
