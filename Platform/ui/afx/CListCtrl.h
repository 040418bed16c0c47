// The framework's list view control and image list.
#pragma once

#include "Platform/ui/ListView.h"
#include "Platform/ui/afx/CWnd.h"

// Owns one image list handle: Create replaces any list held and the destructor destroys it;
// copying is deleted so no two objects free the same handle.
class CImageList {
public:
    CImageList() = default;
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // cx and cy size each image, flags picks the ILC_ kind, and initial and grow are the room made
    // at first and on each growth.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }
    int Add(CBitmap* bitmap, CBitmap* mask);
    BOOL Replace(int index, CBitmap* bitmap, CBitmap* mask);
    BOOL SetImageCount(UINT count);
    BOOL Remove(int index);
    int GetImageCount() const;

    // Null until Create succeeds and again after DeleteImageList; the other members pass it to the
    // ImageList_ functions as it is.
    HIMAGELIST m_hImageList = nullptr;
};

// Each member sends one list view message to the window in m_hWnd, so the control must exist
// before any call.
class CListCtrl : public CWnd {
public:
    CImageList* SetImageList(CImageList* list, int which);
    DWORD SetExtendedStyle(DWORD style);
    int InsertItem(int index, LPCWSTR text, int image);
    int GetItemCount() const;
    BOOL DeleteAllItems();
    UINT GetItemState(int index, UINT mask) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    BOOL RedrawItems(int first, int last);
    BOOL Update(int index);
    // Answers the spacing before, as MAKELONG(cx, cy).
    DWORD SetIconSpacing(int cx, int cy);
    CString GetItemText(int index, int subItem) const;
};
