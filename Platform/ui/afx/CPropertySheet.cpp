// The framework's property sheets and pages.
#include "Platform/ui/afx/CPropertySheet.h"

#include <utility>

#include "Platform/ui/afx/CWinApp.h"

// PSP_USECALLBACK makes the sheet call PageCallback as the page is made, and lParam carries this
// object to it; hInstance is filled in later by the sheet's DoModal.
CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
    m_psp.dwSize = sizeof m_psp;
    m_psp.dwFlags = PSP_USECALLBACK;
    m_psp.pszTemplate = MAKEINTRESOURCEW(templateId);
    m_psp.pfnDlgProc = &PageDlgProc;
    m_psp.pfnCallback = &PageCallback;
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
    (void)captionId;  // the tab's title is the template's caption
}

CPropertyPage::~CPropertyPage() = default;

// PSPCB_CREATE comes just before the page's dialog window is made; the answer 1 lets the page be
// made.
UINT CALLBACK CPropertyPage::PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
    // The page's object takes the window the sheet is about to make.
    if (message == PSPCB_CREATE) AfxHookWindowCreate(reinterpret_cast<CPropertyPage*>(page->lParam));
    return 1;
}

// The page's dialog procedure answers only WM_INITDIALOG, from the page object found for the
// window; other messages reach the object through its CWnd.
INT_PTR CALLBACK CPropertyPage::PageDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* page = dynamic_cast<CPropertyPage*>(CWnd::FromHandlePermanent(hwnd));
    return page ? page->OnInitDialog() : TRUE;
}

// OnInitDialog wrote the data when the page was made, just before its first activation, so only
// later activations write it again; the sheet's DoModal resets m_firstSetActive for each run.
BOOL CPropertyPage::OnSetActive() {
    if (!std::exchange(m_firstSetActive, false)) UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
void CPropertyPage::OnReset() {}
BOOL CPropertyPage::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

// The page's parent is the sheet window; null when that window has no framework sheet object.
CPropertySheet* CPropertyPage::GetSheet() const {
    return dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

// The sheet's notifications become virtual calls, and their answers the values the sheet expects:
// OnKillActive's FALSE becomes TRUE, which keeps the page. Notifications neither handled here nor
// taken by OnNotify go to CDialog.
LRESULT CPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NOTIFY || !lParam) return CDialog::WindowProc(message, wParam, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    LRESULT result = 0;
    switch (header->code) {
    case PSN_SETACTIVE: result = OnSetActive() ? 0 : -1; break;
    case PSN_KILLACTIVE: result = OnKillActive() ? FALSE : TRUE; break;
    case PSN_WIZNEXT: result = OnWizardNext(); break;
    case PSN_WIZBACK: result = OnWizardBack(); break;
    case PSN_WIZFINISH: result = OnWizardFinish() ? FALSE : TRUE; break;
    case PSN_QUERYCANCEL: result = OnQueryCancel() ? FALSE : TRUE; break;
    case PSN_RESET: OnReset(); break;
    // Apply is always accepted.
    case PSN_APPLY: result = PSNRET_NOERROR; break;
    default:
        if (!OnNotify(wParam, lParam, &result)) return CDialog::WindowProc(message, wParam, lParam);
        break;
    }
    ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
    return result;
}

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_caption(caption ? caption : u"") {
    m_psh.dwSize = sizeof m_psh;
    m_psh.nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page) { m_pages.push_back(page); }

// The sheet window names its current page window, whose framework object is answered; null when
// there is none.
CPropertyPage* CPropertySheet::GetActivePage() const {
    HWND page = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
    return dynamic_cast<CPropertyPage*>(CWnd::FromHandlePermanent(page));
}

void CPropertySheet::SetWizardButtons(DWORD flags) { ::PostMessageW(m_hWnd, PSM_SETWIZBUTTONS, 0, flags); }

void CPropertySheet::PressButton(int button) { ::PostMessageW(m_hWnd, PSM_PRESSBUTTON, WPARAM(button), 0); }

void CPropertySheet::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

// Each run gives every page the resource module and a fresh first activation; a page whose handle
// cannot be made is left out, so nStartPage counts only the pages kept.
INT_PTR CPropertySheet::DoModal() {
    std::vector<HPROPSHEETPAGE> handles;
    for (CPropertyPage* page : m_pages) {
        page->m_psp.hInstance = AfxGetResourceHandle();
        page->m_firstSetActive = true;
        if (HPROPSHEETPAGE h = CreatePropertySheetPageW(&page->m_psp)) handles.push_back(h);
    }
    // The header is a copy, so the parent, caption and page list set here never change m_psh.
    PROPSHEETHEADERW header = m_psh;
    header.hwndParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    header.hInstance = AfxGetResourceHandle();
    header.pszCaption = m_caption.c_str();
    header.nPages = static_cast<UINT>(handles.size());
    header.phpage = handles.data();
    // phpage holds page handles, not PROPSHEETPAGE structures, so PSH_PROPSHEETPAGE is cleared;
    // clearing PSH_MODELESS makes PropertySheetW run its own loop and return only when the sheet
    // closes.
    header.dwFlags &= ~(PSH_PROPSHEETPAGE | PSH_MODELESS);
    // The hook gives the sheet window to this object while it is made.
    AfxHookWindowCreate(this);
    const INT_PTR result = PropertySheetW(&header);
    AfxUnhookWindowCreate();
    // The sheet window no longer exists once PropertySheetW returns, so the object lets go of its
    // handle.
    if (m_hWnd) Detach();
    // -1 means the sheet could not be made; 0 becomes IDCANCEL and other answers pass on
    // unchanged.
    if (result == -1) return -1;
    return result == 0 ? IDCANCEL : result;
}

// Default runs the sheet's own WM_INITDIALOG handling and its answer is returned.
BOOL CPropertySheet::OnInitDialog() { return static_cast<BOOL>(Default()); }

// WM_INITDIALOG goes straight to OnInitDialog instead of through CWnd's handling.
LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

// The ids of the sheet's own buttons answer FALSE so the sheet's procedure handles them; a control
// notification, with code over 1, is not a command.
BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(static_cast<DWORD_PTR>(wParam));
    const WORD code = HIWORD(static_cast<DWORD_PTR>(wParam));
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    // Commands (menus, accelerators, buttons), not other notifications.
    if (code > 1) return FALSE;
    switch (id) {
    case IDOK:
    case IDCANCEL:
    case ID_APPLY_NOW:
    case ID_WIZBACK:
    case ID_WIZNEXT:
    case ID_WIZFINISH:
        return FALSE;  // the sheet's own buttons
    default: {
        CWinThread* thread = AfxGetThread();
        return thread && thread->OnCmdMsg(id);
    }
    }
}

// The page gets WM_COMMANDHELP with the same arguments, so CDialog::OnCommandHelp there uses the
// page's template number; with no active page the answer is FALSE.
LRESULT CPropertySheet::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
    CPropertyPage* page = GetActivePage();
    return page ? page->SendMessage(WM_COMMANDHELP, wParam, lParam) : FALSE;
}
