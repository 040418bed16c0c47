// Shared pieces of the sync tests: a manual clock for the length of a test,
// and a counter that a test can wait on (in real time, bounded) to learn
// that released threads have reported back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Platform/base/Clock.h"

struct ManualClockTest : ::testing::Test {
    ManualClock clock;
    void SetUp() override { SetClock(&clock); }
    void TearDown() override { SetClock(nullptr); }
};

class Counter {
public:
    // Notifies under the lock, so a waiter that saw the count may destroy the
    // counter at once.
    void Add() {
        std::lock_guard lock(m_mutex);
        ++m_value;
        m_changed.notify_all();
    }
    int Value() {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    // True once the count has reached `n`; a bound, not a pause: it returns
    // as soon as the count is there.
    bool WaitFor(int n, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_value >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_value = 0;
};
