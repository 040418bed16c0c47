// The multiple-sources alert as the media watcher shows it: on a thread of
// its own without an owner, its texts from the language pack in place of the
// template's, closed the same way by its button, Esc or the close box.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Apps/Vigilo/CMultipleSourcesAlertDialog.h"
#include "Apps/Vigilo/StatusMonitorTesting.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/WinUser.h"

namespace {

struct MultipleSourcesAlert : ::testing::Test {
    ScopedMachineRoot root;
    StatusMonitorInstall install;
    CWinApp app;

    void SetUp() override {
        SetUserDefaultLCID(0x0409);
        install.InstallLanguagePacks();
    }
    void TearDown() override { SetUserDefaultLCID(0); }
};

TEST_F(MultipleSourcesAlert, EveryWayOfClosingEndsTheAlertOnItsThread) {
    const std::pair<const char*, std::function<BOOL(HWND)>> closers[] = {
        {"button", [](HWND w) { return Automation::ClickControl(w, IDCANCEL); }},
        {"Esc", [](HWND w) { return Automation::PressKey(w, VK_ESCAPE); }},
        {"close box", [](HWND w) { return Automation::PressCloseBox(w); }},
    };
    for (const auto& [way, close] : closers) {
        std::thread watcher(ShowMultipleSourcesAlert);
        HWND alert = Automation::WaitForTopWindow(PackText(750));
        ASSERT_NE(alert, nullptr) << way;
        EXPECT_EQ(GetParent(alert), nullptr);
        EXPECT_EQ(Automation::ControlText(alert, CMultipleSourcesAlertDialog::kMessageText), PackText(751));
        EXPECT_EQ(Automation::ControlText(alert, IDCANCEL), PackText(741));
        EXPECT_NE(PackText(751), u"Multiple sources are detected in your printer. Please use 1 picture source only. ");
        EXPECT_TRUE(close(alert)) << way;
        watcher.join();  // ShowMultipleSourcesAlert returned: the watcher goes on
        EXPECT_FALSE(IsWindow(alert)) << way;
    }
}

TEST_F(MultipleSourcesAlert, WithoutTheLanguagePackItsTextsAreEmpty) {
    install.RemoveLanguagePacks();
    std::thread watcher(ShowMultipleSourcesAlert);
    HWND alert = Automation::WaitForTopWindow(u"");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(Automation::ControlText(alert, CMultipleSourcesAlertDialog::kMessageText), u"");
    EXPECT_EQ(Automation::ControlText(alert, IDCANCEL), u"");
    EXPECT_TRUE(Automation::PressKey(alert, VK_ESCAPE));
    watcher.join();
}

}  // namespace
