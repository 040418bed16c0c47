/*
 * Checks that a registered object resolves only as its own type and that closing drops the table's
 * reference. It also checks that a second close fails with ERROR_INVALID_HANDLE and that handle
 * values are not given out again. A last test shows the last error is kept per thread.
 */
#include "Platform/base/KernelObject.h"

#include <gtest/gtest.h>

#include <thread>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

namespace {
// Destruction is written through a reference, so the test can see when the last owner lets go.
struct Probe : KernelObject {
    explicit Probe(bool& destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { m_destroyed = true; }
    bool& m_destroyed;
};
struct Other : KernelObject {};
}  // namespace

TEST(KernelObject, HandlesResolveByKindAndCloseOnce) {
    bool destroyed = false;
    // The table holds the only shared_ptr, so CloseHandle alone destroys the Probe.
    HANDLE h = RegisterHandle(std::make_shared<Probe>(destroyed));
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(LookupHandleAs<Probe>(h), nullptr);
    // dynamic_pointer_cast to an unrelated kind yields null even though the handle is live.
    EXPECT_EQ(LookupHandleAs<Other>(h), nullptr);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(destroyed);
    // The error is cleared first, so a later ERROR_INVALID_HANDLE can only come from the second
    // close.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(LookupHandle(h), nullptr);
}

TEST(KernelObject, HandlesAreNotReused) {
    HANDLE a = RegisterHandle(std::make_shared<Other>());
    CloseHandle(a);
    HANDLE b = RegisterHandle(std::make_shared<Other>());
    // The table's counter only moves forward by 4, so closing a does not free its value for b.
    EXPECT_NE(a, b);
    CloseHandle(b);
}

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seen = 1;
    // The new thread starts at 0, and what it sets stays with that thread.
    std::thread([&] { seen = GetLastError(); SetLastError(ERROR_MORE_DATA); }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
