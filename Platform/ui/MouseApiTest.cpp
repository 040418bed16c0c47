/*
 * Checks that capture is kept per thread: setting it answers the old holder, the loser hears one
 * WM_CAPTURECHANGED, another thread sees none and cannot take these windows, and a destroyed
 * holder loses it. Also checks that system cursor handles stay the same, that unknown ids and
 * non-null instances give null, and that the cursor and its position are kept.
 */
#include "Platform/ui/MouseApi.h"

#include <gtest/gtest.h>

#include "Platform/ui/UiTestSupport.h"

namespace {

TEST(MouseApi, CaptureBelongsToOneWindowOfTheThreadAndTheLoserIsTold) {
    Recorder first, second;
    HWND a = MakeRecordedWindow(first);
    HWND b = MakeRecordedWindow(second);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(first.Count(WM_CAPTURECHANGED), 1u);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_EQ(CaptureOfThread(GetCurrentThreadId()), b);

    // Another thread has a capture of its own, and can't take this thread's windows.
    TestThread other([&] {
        EXPECT_EQ(GetCapture(), nullptr);
        // a belongs to the main thread, so this thread's SetCapture refuses it.
        EXPECT_EQ(SetCapture(a), nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
    });
    other.Join();
    EXPECT_EQ(GetCapture(), b);

    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(second.Count(WM_CAPTURECHANGED), 1u);
    EXPECT_EQ(GetCapture(), nullptr);

    // A window that goes while it holds the mouse holds it no more.
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(b);
    // Drains the messages these windows left, since this test has no fixture to do it.
    DrainQueue();
}

TEST(MouseApi, SystemCursorsAreFixedAndTheShownOneIsKept) {
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(hand, arrow);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(0x400000), IDC_HAND), nullptr);

    const HCURSOR before = SetCursor(hand);
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_EQ(SetCursor(arrow), hand);
    // Puts back the shown cursor, which is shared by every thread and test.
    SetCursor(before);

    EXPECT_TRUE(SetCursorPos(120, 45));
    POINT at{};
    EXPECT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, 120);
    EXPECT_EQ(at.y, 45);
    EXPECT_FALSE(GetCursorPos(nullptr));
}

}  // namespace
