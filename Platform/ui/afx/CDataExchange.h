// Dialog data exchange: moving values between a dialog's members and its
// controls in either direction (CWnd::UpdateData).
#pragma once

#include <exception>

#include "Platform/ui/afx/CString.h"
#include "Platform/ui/afx/CWnd.h"

// Thrown by CDataExchange::Fail; UpdateData answers FALSE for it.
class AfxDataExchangeFailure final : public std::exception {
public:
    const char* what() const noexcept override { return "dialog data exchange failed"; }
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    // The control with `id`; a missing control fails the exchange.
    HWND PrepareCtrl(int id);
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
// A check box's state: 0, 1 or 2 (indeterminate).
void DDX_Check(CDataExchange* dx, int id, int& value);
// Binds a control object to the control, once.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
