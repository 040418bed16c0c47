// The tray icon class against the desktop's notification area: when it
// adds, changes and removes, how it cuts tips, and what a click opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Apps/Vigilo/CTrayIcon.h"
#include "Apps/Vigilo/StatusMonitorTesting.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/shell/NotifyIcon.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

// Each test starts with an empty tray, installed language packs and a window that records its
// messages, wrapped in a CWnd as the callback window.
class TrayIcon : public testing::Test {
protected:
    void SetUp() override {
        ClearTray();
        m_install.InstallLanguagePacks();
        m_hwnd = MakeRecordedWindow(m_recorder);
        m_owner.Attach(m_hwnd);
    }
    void TearDown() override {
        // Detached before the window is destroyed, so the CWnd never holds a dead handle. Draining
        // the queue keeps late messages out of the next test.
        m_owner.Detach();
        DestroyWindow(m_hwnd);
        ClearTray();
        DrainQueue();
    }
    // Plain numbers serve as icon handles; the tests only compare them with what the tray reports.
    static HICON Icon(uintptr_t n) { return reinterpret_cast<HICON>(n); }

    // Declared first, so it is built before the install it holds and is destroyed after it.
    ScopedMachineRoot m_root;
    StatusMonitorInstall m_install;
    Recorder m_recorder;
    HWND m_hwnd = nullptr;
    CWnd m_owner;
};

TEST_F(TrayIcon, AddsOnceChangesAfterwardsAndRemovesWithoutACallWhenHidden) {
    CTrayIcon tray(101);
    tray.SetCallbackWindow(&m_owner, WM_APP + 1);
    // Nothing shown: removing asks the shell nothing and succeeds.
    FailNextTrayCalls(1);
    EXPECT_TRUE(tray.SetIconAndTip(nullptr, nullptr));
    EXPECT_FALSE(tray.SetIconAndTip(Icon(8), u"first"));  // the failure was still waiting
    // The failed add leaves the icon not shown, so the next call is an add again.
    EXPECT_FALSE(tray.IsShown());

    ASSERT_TRUE(tray.SetIconAndTip(Icon(8), u"first"));
    // The second call changes the existing icon, so the tray still holds one entry with the new
    // picture and tip.
    ASSERT_TRUE(tray.SetIconAndTip(Icon(9), u"second"));
    auto icons = TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].icon, Icon(9));
    EXPECT_EQ(icons[0].tip, u"second");
    EXPECT_EQ(icons[0].callbackMessage, WM_APP + 1u);

    // The shell started afresh: the change fails, and the next call adds the icon again.
    ClearTray();
    // The tray object still thinks its icon is shown, so it sends a change; the failure clears its
    // mark, and the next call adds.
    EXPECT_FALSE(tray.SetIconAndTip(Icon(9), u"third"));
    EXPECT_FALSE(tray.IsShown());
    EXPECT_TRUE(tray.SetIconAndTip(Icon(9), u"third"));
    EXPECT_EQ(TrayIcons().size(), 1u);

    // SetIcon(0) removes the icon through SetIconAndTip with no icon.
    EXPECT_TRUE(tray.SetIcon(0));
    EXPECT_TRUE(TrayIcons().empty());
    EXPECT_FALSE(tray.IsShown());
}

TEST_F(TrayIcon, TipsAreCutToTheShellsLength) {
    // 200 characters, longer than either tip length.
    const std::u16string longTip(200, u'x');
    for (bool newShell : {true, false}) {
        // Installed before TipLength is asked, since the length is read from the shell's version
        // on every call.
        m_install.InstallShell(newShell);
        EXPECT_EQ(CTrayIcon::TipLength(), newShell ? 128 : 64);
        CTrayIcon tray(101);
        tray.SetCallbackWindow(&m_owner, WM_APP + 1);
        ASSERT_TRUE(tray.SetIconAndTip(Icon(8), longTip.c_str()));
        // One character short of the length, for the terminator: 127 or 63.
        EXPECT_EQ(TrayIcons().at(0).tip, longTip.substr(0, newShell ? 127 : 63));
        // Removed at the end of each round, so the next round's icon is again the only entry.
        tray.SetIcon(0);
    }
}

TEST_F(TrayIcon, AnEmptyTipIsNotSentAndTheDestructorRemovesTheIcon) {
    {
        CTrayIcon tray(101);
        tray.SetCallbackWindow(&m_owner, WM_APP + 1);
        // An empty tip is not flagged, so the added icon has no tip; the change that follows does
        // carry one.
        ASSERT_TRUE(tray.SetIconAndTip(Icon(8), u""));
        EXPECT_EQ(TrayIcons().at(0).tip, u"");
        ASSERT_TRUE(tray.SetIconAndTip(Icon(8), u"Printer"));
        EXPECT_EQ(TrayIcons().at(0).tip, u"Printer");
    }
    // The object's destructor removed its icon when the block ended.
    EXPECT_TRUE(TrayIcons().empty());
}

TEST_F(TrayIcon, ARightClickOpensMenu101AndADoubleClickRunsItsFirstCommand) {
    CTrayIcon tray(101);
    tray.SetCallbackWindow(&m_owner, WM_APP + 1);
    // Other icons and other mouse messages are not the tray's.
    EXPECT_EQ(tray.HandleNotification(102, WM_RBUTTONUP), 0);
    EXPECT_EQ(tray.HandleNotification(101, WM_LBUTTONUP), 0);
    EXPECT_EQ(tray.HandleNotification(101, WM_MOUSEMOVE), 0);

    // A double click sends the first item's command, 752 (Show Status), synchronously, so it is
    // recorded before the call returns.
    EXPECT_EQ(tray.HandleNotification(101, WM_LBUTTONDBLCLK), 1);
    const auto entries = m_recorder.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(entries.back().wParam, 752u);

    // TrackPopupMenu blocks until its menu closes, so another thread plays the user: it waits for
    // the menu, checks it and chooses 754 (About).
    TestThread user([&] {
        auto open = Automation::WaitForOpenMenu(m_hwnd);
        ASSERT_TRUE(open);
        const auto items = MenuItems(open->menu);
        // The English pack's menu for icon 101 has four items.
        ASSERT_EQ(items.size(), 4u);
        EXPECT_TRUE(items[0].flags & MF_DEFAULT);  // what a double click does
        EXPECT_EQ(items[0].text, u"Show Status Window");  // the English pack's menu
        EXPECT_TRUE(Automation::ChooseMenuItem(m_hwnd, 754));
    });
    EXPECT_EQ(tray.HandleNotification(101, WM_RBUTTONUP), 1);
    user.Join();
    // The choice arrives as a posted message, so pending messages are pumped before the entries
    // are read.
    PumpPending();
    // The choice reaches the owner as a command; painting may come after it.
    const auto after = m_recorder.Entries();
    // Only messages recorded after the double click are searched; min keeps the start inside the
    // list.
    const auto from = after.begin() + static_cast<ptrdiff_t>(std::min(entries.size(), after.size()));
    EXPECT_TRUE(std::any_of(from, after.end(), [](const auto& e) {
        return e.message == static_cast<UINT>(WM_COMMAND) && e.wParam == MAKEWPARAM(754, 0);
    }));
}

TEST_F(TrayIcon, ASecondRightClickWhileTheMenuIsOpenLeavesOneMenuWhoseChoiceReachesTheWindow) {
    CTrayIcon tray(101);
    tray.SetCallbackWindow(&m_owner, WM_APP + 1);
    // The window hands its icon's notifications to the tray, as the status window does.
    m_recorder.answer = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message != WM_APP + 1) return false;
        result = tray.HandleNotification(wParam, lParam);
        return true;
    };
    // The count of menus in use is taken first, so a menu left behind by either click shows up at
    // the end.
    const size_t menus = Automation::MenusInUse();
    TestThread user([&] {
        auto first = Automation::WaitForOpenMenu(m_hwnd);
        ASSERT_TRUE(first);
        // A second right click on the same icon, posted while the first menu is open.
        PostMessageW(m_hwnd, WM_APP + 1, 101, WM_RBUTTONUP);
        const bool reopened = Automation::WaitUntil([&] {
            const auto open = Automation::FindOpenMenu(m_hwnd);
            return open && open->menu != first->menu;
        });
        EXPECT_TRUE(reopened) << "the second click's menu is not the one open";
        if (!reopened) {
            // Both menus closed, so that the clicks end all the same.
            Automation::DismissMenu(m_hwnd);
            Automation::DismissMenu(m_hwnd);
            return;
        }
        EXPECT_TRUE(Automation::ChooseMenuItem(m_hwnd, 754));
    });
    EXPECT_EQ(tray.HandleNotification(101, WM_RBUTTONUP), 1);
    user.Join();
    PumpPending();
    const auto entries = m_recorder.Entries();
    // Exactly one About command: one menu's choice reached the window, not two.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const auto& e) {
                                return e.message == static_cast<UINT>(WM_COMMAND) && e.wParam == MAKEWPARAM(754, 0);
                            }),
              1);
    EXPECT_EQ(Automation::MenusInUse(), menus);
    // Cleared because the handler refers to the local tray, which ends with this test.
    m_recorder.answer = nullptr;
}

TEST_F(TrayIcon, WhateverTheWindowThrowsOnTheMenusCommandTheClickIsHandledAndTheMenuGoes) {
    CTrayIcon tray(101);
    tray.SetCallbackWindow(&m_owner, WM_APP + 1);
    // One standard exception and one non-exception value, since the tray's catch takes anything
    // thrown.
    const struct {
        const char* thrown;
        std::function<void()> raise;
    } cases[] = {
        {"a standard exception", [] { throw std::runtime_error("command failed"); }},
        {"anything else", [] { throw 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thrown);
        m_recorder.answer = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
            // The handler throws on the WM_COMMAND that the double click sends.
            if (message == WM_COMMAND) c.raise();
            return false;
        };
        const size_t menus = Automation::MenusInUse();
        LRESULT handled = 0;
        // The click is still handled, nothing escapes, and the menu count is back where it was.
        EXPECT_NO_THROW(handled = tray.HandleNotification(101, WM_LBUTTONDBLCLK));
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(Automation::MenusInUse(), menus);
    }
    m_recorder.answer = nullptr;
}

TEST_F(TrayIcon, WithoutTheLanguagePackClicksDoNothing) {
    // With no packs, the menu cannot be loaded, so both clicks return 0.
    m_install.RemoveLanguagePacks();
    CTrayIcon tray(101);
    tray.SetCallbackWindow(&m_owner, WM_APP + 1);
    // The count of entries is taken first, to show that no message reached the window.
    const size_t before = m_recorder.Entries().size();
    EXPECT_EQ(tray.HandleNotification(101, WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(tray.HandleNotification(101, WM_RBUTTONUP), 0);
    EXPECT_EQ(m_recorder.Entries().size(), before);
}

}  // namespace
