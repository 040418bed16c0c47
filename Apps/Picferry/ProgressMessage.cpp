// ProgressMessage.
#include "Apps/Picferry/ProgressMessage.h"

#include "Apps/Picferry/CPicferryApp.h"
#include "Common/Headers/BannerDialog.h"

// The dialog is made modeless from template 129 in the constructor; if Create fails the box is
// simply not shown, and the destructor destroys only a window that exists.
ProgressMessage::ProgressMessage(CWnd* parent) : CDialog(kTemplate, parent) {
    if (!Create(kTemplate, parent)) return;
    // Shown and repainted at once (RDW_UPDATENOW), so its text is on screen before the constructor
    // returns.
    ShowWindow(SW_SHOW);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

ProgressMessage::~ProgressMessage() {
    if (m_hWnd) DestroyWindow();
}

BOOL ProgressMessage::OnInitDialog() {
    CDialog::OnInitDialog();
    SetControlTextFromResource(this, kTextId, kStringFinding);
    SetWindowTextFromResource(this, kStringCaption);
    return TRUE;
}
