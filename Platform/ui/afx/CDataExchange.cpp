// Dialog data exchange.
#include "Platform/ui/afx/CDataExchange.h"

// Every DDX_ function calls this first, so a null dialog pointer or an id with no child control
// throws AfxDataExchangeFailure before any member or control is touched.
HWND CDataExchange::PrepareCtrl(int id) {
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control) Fail();
    return control;
}

void CDataExchange::Fail() { throw AfxDataExchangeFailure(); }

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) CWnd::FromHandle(control)->GetWindowText(value);
    else ::SetWindowTextW(control, value);
}

// GetDlgItemInt is asked for a signed value but answers it as a UINT, and the cast turns it back:
// the text "-5" reads as 0xFFFFFFFB and becomes -5. The handle PrepareCtrl answers is unused; the
// call only makes sure the control exists.
void DDX_Text(CDataExchange* dx, int id, int& value) {
    dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        BOOL ok = FALSE;
        const UINT read = ::GetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, &ok, TRUE);
        if (!ok) dx->Fail();  // not a number: the members keep their values
        value = static_cast<int>(read);
    } else {
        ::SetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, static_cast<UINT>(value), TRUE);
    }
}

// With signed reading off, a minus sign is not a digit, so text such as "-5" makes GetDlgItemInt
// report failure and the exchange fails.
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        BOOL ok = FALSE;
        const UINT read = ::GetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, &ok, FALSE);
        if (!ok) dx->Fail();
        value = read;
    } else {
        ::SetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, value, FALSE);
    }
}

// BM_GETCHECK answers BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (0, 1, 2), stored as is;
// writing sends the member's value unchanged as the new state.
void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    else ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// A control object that already has a window is left alone, so repeated UpdateData calls subclass
// each control only on the first exchange.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd) return;
    control.SubclassWindow(dx->PrepareCtrl(id));
}
