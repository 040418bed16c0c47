// The frame both pages of the plug-in are built on: the page object behind a
// dialog page of the driver's sheets, the dialog procedure every page dialog
// runs (it finds its page through the window property WndObjectNamePointer)
// and the sheet callback that applies a page's choices.
#pragma once

#include <map>

#include "Platform/gdi/GdiTypes.h"
#include "Platform/printdriver/PrintOemUI.h"
#include "Platform/ui/UiTypes.h"

inline constexpr WCHAR kWndObjectNamePointer[] = u"WndObjectNamePointer";

class PropertyPage;

// One block per added page, from the sheet's heap (the driver frees it with
// the heap); it is the UserData of the page's COMPROPSHEETUI.
struct PageUserData {
    HANDLE hComPropSheet;
    HANDLE hPage;  // stays null: the handle given with CPSFUNC_SET_RESULT
    POEMUIPSPARAM pOemUiParam;
    PFNCOMPROPSHEET pfnComPropSheet;
    POPTITEM pOptItem;
    PropertyPage* page;
};

class PropertyPage {
public:
    PropertyPage() = default;
    virtual ~PropertyPage();
    PropertyPage(const PropertyPage&) = delete;
    PropertyPage& operator=(const PropertyPage&) = delete;

    virtual BOOL OnInitDialog() = 0;
    // Stores the page's choices; the base page has none.
    virtual BOOL OnApply();
    virtual UINT GetTemplateId() const = 0;
    virtual INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The dialog procedure of every page dialog.
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The callback of every page's COMPROPSHEETUI.
    static LONG CALLBACK SheetCallback(PCPSUICBPARAM param);
    // The page a page dialog belongs to, or null.
    static PropertyPage* FromWindow(HWND hwnd);

    HWND GetWindow() const { return m_hwnd; }
    POEMUIPSPARAM GetUiParam() const { return m_uiParam; }
    void SetUiParam(POEMUIPSPARAM param) { m_uiParam = param; }

    // The page's entry of the sheet, as the sheet is handed it; kept with
    // the page so that it outlives the call that adds the page.
    DLGPAGE& DialogPage() { return m_dlgPage; }

protected:
    // The printer sheet has no private block: the page then edits the
    // printer's driver data.
    bool OnDocumentSheet() const { return m_uiParam && m_uiParam->pOEMDM; }

    // Shows `bitmap` on a picture control. The page owns the bitmaps it
    // shows: the one replaced is deleted, and the last ones go with the
    // page's window.
    void SetControlBitmap(int control, HBITMAP bitmap);
    // The same for an icon on an icon control.
    void SetControlIcon(int control, HICON icon);

    // The window is going: what the page keeps for it is let go.
    virtual void OnWindowGone() {}

    HWND m_hwnd = nullptr;
    POEMUIPSPARAM m_uiParam = nullptr;

private:
    void ReleasePictures();

    DLGPAGE m_dlgPage{};
    std::map<int, HBITMAP> m_bitmaps;
    std::map<int, HICON> m_icons;
};
