/*
 * Tests of the wait hub. Under the hub mutex, waits listen on keys through HubListening or through
 * the key list of WaitOnHub, and WakeWaitsOn asks the waits on one key whether a change concerns
 * them. WaitOnHub sleeps until its predicate holds or its time-out passes. The tests check wake
 * order and reach, that wakes of other keys rerun no predicate, that a declining waiter sleeps on
 * to its time-out on a manual clock, and that no wake is lost.
 */
#include "Platform/base/WaitHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A waiter that notes each change it is asked about, and answers as told.
struct NotingWaiter : HubWaiter {
    // The log is held by reference, so it must outlive the waiter; waiters share one log so it
    // records the order they are asked in.
    NotingWaiter(std::string n, std::vector<std::string>& log, bool concerned = true)
        : name(std::move(n)), asked(log), answer(concerned) {}
    bool Concerns(WaitKey) override {
        asked.push_back(name);
        return answer;
    }
    std::string name;
    std::vector<std::string>& asked;
    bool answer;
};

// Each test of this fixture runs on a clock that moves only through Advance; TearDown clears it
// before the fixture's clock is destroyed.
struct WaitHubOnManualClock : ::testing::Test {
    ManualClock clock;
    void SetUp() override { SetClock(&clock); }
    void TearDown() override { SetClock(nullptr); }
};

// Only the addresses serve as keys; the three objects are distinct, so their keys differ although
// their values are equal.
const char kA = 0, kB = 0, kC = 0;

}  // namespace

TEST(WaitHub, AWakeReachesTheWaitsOnItsKeyOnlyOldestFirst) {
    struct Case {
        WaitKey woken;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {&kA, {"a1", "ab", "a2"}},
        {&kB, {"ab", "b"}},
        {&kC, {}},  // nobody listens on it
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        NotingWaiter a1("a1", asked), ab("ab", asked), a2("a2", asked), b("b", asked);
        const WaitKey onA[] = {&kA}, onAB[] = {&kA, &kB, &kA}, onB[] = {&kB};
        std::lock_guard lock(WaitHubMutex());
        // Registration order sets the wake order, so waking kA asks a1, ab, a2. ab lists kA twice
        // yet counts once and is asked once, which gives kA 3 waits and kB 2.
        HubListening l1(a1, onA), l2(ab, onAB), l3(a2, onA), l4(b, onB);
        EXPECT_EQ(WaitsOn(&kA), 3u);
        EXPECT_EQ(WaitsOn(&kB), 2u);
        WakeWaitsOn(c.woken);
        EXPECT_EQ(asked, c.asked);
    }
    std::lock_guard lock(WaitHubMutex());
    EXPECT_EQ(WaitsOn(&kA), 0u) << "a wait that ended listens no more";
}

TEST_F(WaitHubOnManualClock, AWaitSleepsThroughWakesOfOtherKeysAndWakesForItsOwn) {
    bool ready = false;  // guarded by the hub mutex
    // Counts predicate runs: one before sleeping and one after the kA wake make 2, and the 20 kB
    // wakes must add none.
    int looks = 0;
    std::thread waiter([&] {
        std::unique_lock lock(WaitHubMutex());
        WaitOnHub(lock, INFINITE, {&kA}, [&] {
            ++looks;
            return ready;
        });
    });
    // Returns once the waiter sleeps on the manual clock, so its first look is taken before any
    // wake.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    for (int i = 0; i < 20; ++i) {
        std::lock_guard lock(WaitHubMutex());
        WakeWaitsOn(&kB);
    }
    {
        std::lock_guard lock(WaitHubMutex());
        ready = true;
        WakeWaitsOn(&kA);
    }
    waiter.join();
    EXPECT_EQ(looks, 2) << "the waiter looked again for changes it does not wait for";
}

TEST_F(WaitHubOnManualClock, AWaitThatTheChangeDoesNotConcernIsNotWoken) {
    std::vector<std::string> asked;
    NotingWaiter declines("declines", asked, false);
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
        std::unique_lock lock(WaitHubMutex());
        const WaitKey keys[] = {&kA};
        HubListening listening(declines, keys);
        WaitOnHub(lock, declines, 5'000, [] { return false; });
        ended = true;
    });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    {
        std::lock_guard lock(WaitHubMutex());
        WakeWaitsOn(&kA);
        EXPECT_EQ(asked, std::vector<std::string>{"declines"});
    }
    EXPECT_EQ(clock.Waiters(), 1u);
    EXPECT_FALSE(ended);
    clock.Advance(5'000);  // its time-out still ends it
    waiter.join();
    EXPECT_TRUE(ended);
}

TEST(WaitHub, NoWakeIsLostBetweenALookAndTheSleep) {
    // Two threads hand a token back and forth, each waking the other's key
    // only: one lost wake-up hangs the exchange.
    constexpr int kRounds = 2'000;
    int turn = 0;  // guarded by the hub mutex; even: ping's turn
    auto player = [&](int parity, WaitKey mine, WaitKey other) {
        for (int i = 0; i < kRounds; ++i) {
            std::unique_lock lock(WaitHubMutex());
            // A failing ASSERT returns from the lambda and ends that player's loop; the 20'000
            // time-out keeps a lost wake from blocking for good.
            ASSERT_TRUE(WaitOnHub(lock, 20'000, {mine}, [&] { return turn % 2 == parity; }));
            ++turn;
            WakeWaitsOn(other);
        }
    };
    std::thread ping(player, 0, &kA, &kB);
    std::thread pong(player, 1, &kB, &kA);
    ping.join();
    pong.join();
    EXPECT_EQ(turn, 2 * kRounds);
}

TEST(WaitHub, ATimedWaitOnTheSystemClockEndsAtItsTimeOut) {
    std::unique_lock lock(WaitHubMutex());
    const uint64_t start = GetTickCount64();
    // False, because the predicate never holds and the 30 ms time-out passes on the real tick
    // count.
    EXPECT_FALSE(WaitOnHub(lock, 30, {&kA}, [] { return false; }));
    EXPECT_GE(GetTickCount64(), start + 30);
}
