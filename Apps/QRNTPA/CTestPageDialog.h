// The test print program's main dialog (template 102): greets the user,
// prints the test page on the printer named on the command line, and shows
// the editor reminder when it is closed.
#pragma once

#include <optional>
#include <string>

#include "Common/Headers/BannerDialog.h"

class CTestPageDialog : public BannerDialog {
public:
    // The printer is the first argument of `commandLine` (this process's by default).
    explicit CTestPageDialog(LPCWSTR commandLine = nullptr);

    BOOL OnInitDialog() override;
    void OnPrintTestPage();
    void OnCancel() override;

    static constexpr UINT kTemplate = 102;
    static constexpr int kPrintButton = 1000;
    static constexpr int kGreeting = 1001;
    static constexpr int kMessage = 1002;
    static constexpr int kReminder = 1003;
    // How long the result stays readable before the buttons come back.
    static constexpr DWORD kResultShownMs = 3000;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;

private:
    std::optional<std::u16string> m_printerName;
    CWnd m_closeButton;   // control 2
    CWnd m_printButton;   // control 1000
    CFont m_boldGreeting;
    CFont m_boldReminder;
};

// The first argument after the program name, when there is one.
std::optional<std::u16string> PrinterNameFromCommandLine(LPCWSTR commandLine);
