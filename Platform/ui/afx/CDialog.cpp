// The framework's dialog.
#include "Platform/ui/afx/CDialog.h"

#include "Platform/shell/HtmlHelp.h"
#include "Platform/ui/UiResources.h"
#include "Platform/ui/afx/AfxTempMaps.h"
#include "Platform/ui/afx/CWinApp.h"

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

// Given to CreateDialogIndirectParamW as the dialog procedure. By WM_INITDIALOG the window has
// been taken by its CDialog through the creation hook, so FromHandlePermanent finds it; the answer
// TRUE lets the system set the focus.
INT_PTR CALLBACK CDialog::AfxDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    // The window's messages come through the CWnd; only the initialisation
    // answer has to come from the dialog procedure.
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    return dialog ? dialog->OnInitDialog() : TRUE;
}

// The template is looked up through the UI resource provider in the module AfxGetResourceHandle
// names. The shared pointer is handed back in keep, so the template stays valid as long as the
// caller's variable; no provider or no template gives null.
const DialogTemplate* CDialog::FindTemplate(UINT id, std::shared_ptr<const DialogTemplate>& keep) const {
    UiResourceProvider* provider = GetUiResourceProvider();
    keep = provider ? provider->FindDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)) : nullptr;
    return keep.get();
}

// The hook is set before creation so the window made here, and the WM_INITDIALOG sent while it is
// made, reach this object; it is removed as soon as the call returns.
BOOL CDialog::CreateDlg(const DialogTemplate* dialog, HWND parent) {
    AfxHookWindowCreate(this);
    HWND hwnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), dialog, parent, &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!hwnd && m_hWnd) Detach();  // destroyed during its initialisation
    return hwnd != nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    std::shared_ptr<const DialogTemplate> keep;
    const DialogTemplate* dialog = FindTemplate(templateId, keep);
    return dialog ? CreateDlg(dialog, parent ? parent->m_hWnd : nullptr) : FALSE;
}

BOOL CDialog::CreateIndirect(const DialogTemplate* dialog, CWnd* parent) {
    m_pParentWnd = parent;
    return dialog ? CreateDlg(dialog, parent ? parent->m_hWnd : nullptr) : FALSE;
}

BOOL CDialog::InitModalIndirect(const DialogTemplate* dialog, CWnd* parent) {
    m_lpDialogTemplate = dialog;
    if (parent) m_pParentWnd = parent;
    return dialog != nullptr;
}

// keep lives until DoModal returns, so a template found in the resources stays valid through the
// whole modal loop.
INT_PTR CDialog::DoModal() {
    std::shared_ptr<const DialogTemplate> keep;
    const DialogTemplate* dialog = m_lpDialogTemplate ? m_lpDialogTemplate : FindTemplate(m_nIDTemplate, keep);
    if (!dialog) return -1;
    // The owner is the parent's top-level window, or the program's main window.
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // The main window is used only when it is not this dialog itself; the loop below then climbs
    // out of child windows, so a control inside a frame gives the frame as owner.
    if (!parent)
        if (CWnd* main = AfxGetMainWnd(); main && main != this) parent = main->m_hWnd;
    while (parent && (::GetWindowLongW(parent, GWL_STYLE) & WS_CHILD)) parent = ::GetParent(parent);
    // The owner is disabled only if it was enabled, and only then enabled again, so an owner that
    // was already disabled stays disabled.
    const bool enableParent = parent && ::IsWindowEnabled(parent);
    if (enableParent) ::EnableWindow(parent, FALSE);

    m_nModalResult = -1;
    m_continueModal = true;
    // An EndDialog call from OnInitDialog clears m_continueModal, so the loop is skipped and the
    // dialog is torn down at once with the result it was given.
    if (CreateDlg(dialog, parent) && m_continueModal) RunModalLoop();
    // The dialog is hidden and the owner enabled while the dialog window still exists; only then
    // is it destroyed, so the owner can be activated when it goes.
    if (m_hWnd) SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (enableParent) ::EnableWindow(parent, TRUE);
    DestroyWindow();
    m_continueModal = false;
    return m_nModalResult;
}

// A dialog whose window lacks WS_VISIBLE is shown the first time the queue runs empty, after the
// messages of its creation are handled; that idle moment also frees the thread's temporary
// wrappers.
int CDialog::RunModalLoop() {
    bool showOnIdle = !(GetStyle() & WS_VISIBLE);
    MSG msg;
    while (m_continueModal) {
        if (showOnIdle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            ShowWindow(SW_SHOWNORMAL);
            UpdateWindow();
            showOnIdle = false;
            AfxDeleteTempMaps();
            continue;
        }
        // GetMessageW answers 0 only for WM_QUIT, whose wParam is the exit code that is posted
        // again.
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            // The quit request is for the loop above this one, which gets it again.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nModalResult = -1;
            m_continueModal = false;
            break;
        }
        // Each window from the message's target up through its parents gets PreTranslateMessage,
        // nearest first, until one takes the message; the dialog's own answer there gives its
        // controls Tab, Enter and Escape handling.
        bool handled = false;
        for (HWND h = msg.hwnd; h && !handled; h = ::GetParent(h))
            if (CWnd* wnd = CWnd::FromHandlePermanent(h)) handled = wnd->PreTranslateMessage(&msg) != FALSE;
        if (!handled) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // Leaving the loop also frees the wrappers made while it ran.
    AfxDeleteTempMaps();
    return m_nModalResult;
}

// Clearing the flag alone would wait for the next message, since GetMessageW blocks; the posted
// WM_NULL ends that wait so the loop sees the flag at once. A later call only updates the result.
void CDialog::EndModalLoop(int result) {
    m_nModalResult = result;
    if (m_continueModal) {
        m_continueModal = false;
        PostMessage(WM_NULL);  // wakes the loop
    }
}

// m_continueModal is set only within DoModal, so for a modeless dialog only ::EndDialog runs.
void CDialog::EndDialog(int result) {
    if (m_continueModal) EndModalLoop(result);
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;  // a value that does not convert keeps the dialog open
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Code 0 is a button click or a menu command and code 1, with no control in lParam, an
// accelerator; either way IDOK goes to OnOK and IDCANCEL to OnCancel, and other ids go on below.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(static_cast<DWORD_PTR>(wParam));
    const WORD code = HIWORD(static_cast<DWORD_PTR>(wParam));
    if (code == BN_CLICKED || (lParam == 0 && code <= 1)) {
        if (id == IDOK) {
            OnOK();
            return TRUE;
        }
        if (id == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    // Commands (menus, accelerators, buttons), not other notifications.
    if (code > 1) return FALSE;
    CWinThread* thread = AfxGetThread();
    return thread && thread->OnCmdMsg(id);
}

// A non-zero context from the caller is kept; otherwise template 130 gives HID_BASE_RESOURCE +
// 130. With no template number and no context, or no application, no help is shown and the answer
// is FALSE.
LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM context) {
    if (context == 0 && m_nIDTemplate != 0) context = static_cast<LPARAM>(HID_BASE_RESOURCE + m_nIDTemplate);
    CWinApp* app = AfxGetApp();
    if (context == 0 || !app) return FALSE;
    app->HtmlHelp(static_cast<DWORD_PTR>(context), HH_HELP_CONTEXT);
    return TRUE;
}

HBRUSH CDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) { return OnGrayCtlColor(dc, wnd, ctlColor); }

// IsDialogMessageW takes the keyboard messages meant for the dialog or its controls and gives them
// dialog navigation; its TRUE answer stops the modal loop from dispatching them again.
BOOL CDialog::PreTranslateMessage(MSG* msg) { return ::IsDialogMessageW(m_hWnd, msg); }

void CDialog::MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

void CDialog::SetDefID(UINT id) { ::SendMessageW(m_hWnd, DM_SETDEFID, id, 0); }
