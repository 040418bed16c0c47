// The test print program's main dialog.
#include "Apps/QRNTPA/CTestPageDialog.h"

#include "Common/Headers/ControlFonts.h"
#include "Apps/QRNTPA/CEditorReminderDialog.h"
#include "Apps/QRNTPA/CTestPageProgressDialog.h"
#include "Apps/QRNTPA/testpage/PrintTestPage.h"
#include "Common/Headers/LocalizedHelp.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/Clock.h"
#include "Platform/shell/CommandLine.h"

namespace {

// String numbers looked up in the installed language pack; 712 is the failure text shown when a
// print does not report 1.
constexpr UINT kCloseText = 741;
constexpr UINT kGreetingText = 796;
constexpr UINT kMessageText = 797;
constexpr UINT kPrintText = 798;
constexpr UINT kReminderText = 799;
constexpr UINT kTitleText = 800;
constexpr UINT kSendingText = 801;
constexpr UINT kSentText = 803;
constexpr UINT kInitializingText = 804;
constexpr UINT kFailedText = 712;

}  // namespace

std::optional<std::u16string> PrinterNameFromCommandLine(LPCWSTR commandLine) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(commandLine, &count);
    if (!args) return std::nullopt;
    std::optional<std::u16string> name;
    // The name is copied into the optional before LocalFree releases the array that args[1] points
    // into.
    if (count > 1) name = args[1];
    LocalFree(args);
    return name;
}

// A null commandLine means this process's own command line, which is what the program passes.
CTestPageDialog::CTestPageDialog(LPCWSTR commandLine)
    : BannerDialog(kTemplate, nullptr, 1),
      m_printerName(PrinterNameFromCommandLine(commandLine ? commandLine : GetCommandLineW())) {}

void CTestPageDialog::DoDataExchange(CDataExchange* dx) {
    BannerDialog::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_closeButton);
    DDX_Control(dx, kPrintButton, m_printButton);
}

BOOL CTestPageDialog::OnInitDialog() {
    // Each bold font is kept in its own member, so it lives as long as the dialog and its control.
    MakeControlBold(*this, kGreeting, m_boldGreeting);
    MakeControlBold(*this, kReminder, m_boldReminder);
    BannerDialog::OnInitDialog();
    SetControlText(kGreeting, kGreetingText);
    SetControlText(kMessage, kMessageText);
    SetControlText(kPrintButton, kPrintText);
    SetControlText(kReminder, kReminderText);
    SetControlText(IDCANCEL, kCloseText);
    SetWindowTextFromResource(this, kTitleText);
    return TRUE;
}

BOOL CTestPageDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Only the click notification of the print button is taken here; every other command goes on
    // to the base dialog.
    if (LOWORD(wParam) == kPrintButton && HIWORD(wParam) == BN_CLICKED) {
        OnPrintTestPage();
        return TRUE;
    }
    return BannerDialog::OnCommand(wParam, lParam);
}

void CTestPageDialog::OnSysCommand(UINT id, LPARAM lParam) {
    // The low four bits of a system command id are used by the system, so they are masked off
    // before comparing.
    if ((id & 0xFFF0) == SC_CONTEXTHELP) {
        OpenLocalizedHelp(m_hWnd);
        return;
    }
    BannerDialog::OnSysCommand(id, lParam);
}

// Prints on this thread: the buttons stay disabled and the progress window
// stays up until the result has been readable for three seconds.
void CTestPageDialog::OnPrintTestPage() {
    // Both buttons are disabled first, so the dialog can neither be closed nor start a second
    // print while this handler runs.
    m_closeButton.EnableWindow(FALSE);
    m_printButton.EnableWindow(FALSE);

    CTestPageProgressDialog progress;
    progress.Create(CTestPageProgressDialog::kTemplate);
    progress.ShowWindow(SW_SHOW);
    progress.SetText(StResourceString(kInitializingText));
    // Each SetText paints at once, so both texts show in turn even though this thread reads no
    // messages until the handler returns.
    progress.SetText(StResourceString(kSendingText));

    // With no printer named, a null pointer is passed; only a result of exactly 1 counts as sent.
    const int printed = PrintTestPage(m_printerName ? m_printerName->c_str() : nullptr);
    progress.SetText(StResourceString(printed == 1 ? kSentText : kFailedText));
    // Blocks this thread for kResultShownMs (3000 ms) with the buttons still disabled, so the
    // result stays readable.
    Sleep(kResultShownMs);

    m_closeButton.EnableWindow(TRUE);
    m_printButton.EnableWindow(TRUE);
    progress.DestroyWindow();
}

void CTestPageDialog::OnCancel() {
    // Closing by button, Escape or close box comes here; the reminder runs modally inside this
    // handler, so the main DoModal returns only after the reminder is closed.
    BannerDialog::OnCancel();
    CEditorReminderDialog reminder;
    reminder.DoModal();
}
