// The framework's dialog: a CWnd over a dialog window built from a template
// of the program's resources (or a DialogTemplate given directly), modal
// (DoModal runs the modal loop on the calling thread until EndDialog) or
// modeless (Create).
#pragma once

#include <memory>

#include "Platform/ui/DialogTemplate.h"
#include "Platform/ui/afx/CWnd.h"

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modeless: the window is made and stays until destroyed; OnCancel hides it.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr);
    // A template to run modally instead of the resource; it must outlive DoModal.
    BOOL InitModalIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr);
    // IDOK, IDCANCEL or what EndDialog was given; -1 when the dialog can't be
    // made or the thread's quit request ended the loop (the request is kept).
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Commands the dialog leaves alone go on to its thread's handlers (the
    // application's on the main thread).
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The help of the dialog's template: context HID_BASE_RESOURCE + its number.
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    void MapDialogRect(LPRECT rect) const;
    void SetDefID(UINT id);

    // The framework's modal loop: shows the dialog when the queue first runs
    // empty, pumps until EndModalLoop.
    int RunModalLoop();
    void EndModalLoop(int result);
    BOOL ContinueModal() const { return m_continueModal; }

protected:
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    const DialogTemplate* m_lpDialogTemplate = nullptr;
    int m_nModalResult = -1;
    bool m_continueModal = false;

private:
    BOOL CreateDlg(const DialogTemplate* dialog, HWND parent);
    const DialogTemplate* FindTemplate(UINT id, std::shared_ptr<const DialogTemplate>& keep) const;
    static INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};
