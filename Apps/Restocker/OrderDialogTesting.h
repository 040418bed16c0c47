// What the order dialog's tests share: the language packs installed in a
// fresh machine, the dialog run modally on a thread of its own, and checks
// of what a user sees (pictures).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ui/UiTestSupport.h"

bool RegisterRestockerResources();

// The five languages: their INSTALL_LANGUAGE number and pack folder name.
struct PackLanguage {
    DWORD number;
    const char* name;
};
inline constexpr PackLanguage kPackLanguages[] = {{9, "Enu"}, {7, "Deu"}, {10, "Esp"}, {12, "Fra"}, {16, "Ita"}};

class OrderDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void SetInstallLanguage(DWORD language);
    // A text of the pack of the installed language.
    static std::u16string PackText(UINT id);

    // Runs the dialog with these values; answers its window once it shows.
    HWND Open(const std::vector<std::u16string>& entries, uint16_t remaining, uint16_t capacity,
              std::u16string_view address);
    // Runs the supplies ordering program's start (which shows the dialog)
    // as Restocker.exe of the program folder; answers the dialog's window.
    HWND StartProgram();
    // The order dialog, once it shows; null when it does not.
    static HWND WaitForDialog();
    // Waits until the dialog has ended.
    void WaitForEnd();

    // Whether a picture control shows bitmap `number` of the program's resources.
    static bool ShowsProgramBitmap(HWND control, UINT number);

    ScopedMachineRoot m_root;
    std::atomic<bool> m_ended{false};
    std::unique_ptr<TestThread> m_ui;

private:
    template <class Body>
    void Run(Body body);
};
