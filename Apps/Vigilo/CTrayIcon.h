// One icon of the notification area: added, changed and removed with its
// tip, its mouse notifications forwarded to a callback window, and on a
// right click or a double click the icon's popup menu from the language
// pack (the menu whose number is the icon id).
#pragma once

#include "Platform/shell/NotifyIcon.h"
#include "Platform/ui/afx/AfxWin.h"

class CTrayIcon {
public:
    explicit CTrayIcon(UINT iconId);
    virtual ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // The window (null allowed) and message the icon's mouse events go to.
    void SetCallbackWindow(CWnd* window, UINT message);
    // With a non-zero id the tip becomes the program's string of that number
    // and the picture its icon of that number; 0 removes the icon.
    BOOL SetIcon(UINT resourceId);
    // Adds the icon or changes it; without an icon removes it (TRUE when
    // there was nothing to remove). A tip is cut to the shell's tip length.
    BOOL SetIconAndTip(HICON icon, LPCWSTR tip);
    // 1 when it handled a right button up or a double click on this icon, else 0.
    virtual LRESULT HandleNotification(WPARAM iconId, LPARAM mouseMessage);

    bool IsShown() const { return m_data.hIcon != nullptr; }
    // Characters a tip may have, its terminator included: 128 on a shell of
    // version 5.0 or later, else 64.
    static int TipLength();

private:
    NOTIFYICONDATAW m_data{};
};

// The version of a module that exports DllGetVersion, as (major << 16) |
// minor; 0 when it cannot be loaded or does not say.
DWORD GetDllVersion(LPCWSTR dllName);
