// The framework's property sheets and pages: a CPropertySheet runs its
// CPropertyPage objects through PropertySheetW, as tabs or, in wizard mode,
// as the steps of a wizard. Each page is a dialog whose notifications
// arrive as virtual calls (OnSetActive, OnKillActive, OnWizardNext...).
#pragma once

#include <string>
#include <vector>

#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/afx/CDialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    ~CPropertyPage() override;

    // TRUE lets the page be shown; FALSE passes a wizard over it (to the
    // next page in the direction of travel). The page's data is written to
    // its controls each time it is shown again.
    virtual BOOL OnSetActive();
    // FALSE keeps the page (its data is not valid); reads the controls.
    virtual BOOL OnKillActive();
    // 0 goes on to the next (previous) page, -1 stays.
    virtual LRESULT OnWizardNext();
    virtual LRESULT OnWizardBack();
    // TRUE lets the wizard finish.
    virtual BOOL OnWizardFinish();
    // TRUE lets Cancel close the sheet.
    virtual BOOL OnQueryCancel();
    virtual void OnReset();
    // Notifications of the page's controls (WM_NOTIFY other than the sheet's).
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The sheet the page is shown in.
    CPropertySheet* GetSheet() const;

    PROPSHEETPAGEW m_psp{};

private:
    bool m_firstSetActive = true;
    friend class CPropertySheet;
    static INT_PTR CALLBACK PageDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static UINT CALLBACK PageCallback(HWND hwnd, UINT message, PROPSHEETPAGEW* page);
};

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const { return m_pages.at(static_cast<size_t>(index)); }
    CPropertyPage* GetActivePage() const;
    // PSH_WIZARD in the header's flags.
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    // Posted, as pages post them: the buttons follow once the sheet's loop runs.
    void SetWizardButtons(DWORD flags);
    void PressButton(int button);
    void EndDialog(int result);

    // ID_WIZFINISH, IDOK, IDCANCEL or what EndDialog was given; -1 when the
    // sheet cannot be made.
    virtual INT_PTR DoModal();
    // The sheet's pages are made and the first one shown by the base.
    virtual BOOL OnInitDialog();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    PROPSHEETHEADERW m_psh{};

protected:
    // A command the sheet's own buttons do not give (the help command, a
    // menu's) goes to the thread's command handler, as a dialog's does.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The help of the sheet is the help of its active page.
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam) override;

    CWnd* m_pParentWnd;
    std::vector<CPropertyPage*> m_pages;

private:
    std::u16string m_caption;
};
