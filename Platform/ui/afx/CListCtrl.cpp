// The framework's list view control and image list.
#include "Platform/ui/afx/CListCtrl.h"

#include <utility>

#include "Platform/ui/afx/CGdiObject.h"

CImageList::~CImageList() { DeleteImageList(); }

// Any list held before is destroyed first, so a second Create replaces it; on failure the object
// holds no list.
BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
}

// The handle is cleared before ImageList_Destroy, so the destructor and a second call find nothing
// to free and answer FALSE.
BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    return ImageList_Destroy(std::exchange(m_hImageList, nullptr));
}

// Either bitmap may be null and is passed on as a null handle; ImageList_Add answers the index of
// the first new image, or -1.
int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
    return ImageList_Add(m_hImageList, bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr,
                         mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

BOOL CImageList::Replace(int index, CBitmap* bitmap, CBitmap* mask) {
    return ImageList_Replace(m_hImageList, index, bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr,
                             mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

BOOL CImageList::SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
BOOL CImageList::Remove(int index) { return ImageList_Remove(m_hImageList, index); }
int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }

// which is LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE; a null list takes the control's image list of
// that kind away.
CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
    ::SendMessageW(m_hWnd, LVM_SETIMAGELIST, WPARAM(which), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr));
    return nullptr;  // the previous list has no object of its own here
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(style)));
}

// LVM_INSERTITEMW only reads the text, hence the const_cast; an index at or past the end appends,
// and the answer is the item's new index or -1.
int CListCtrl::InsertItem(int index, LPCWSTR text, int image) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::GetItemCount() const { return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0)); }

// Only the state bits named in mask, such as LVIS_SELECTED, are answered.
UINT CListCtrl::GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(::SendMessageW(m_hWnd, LVM_GETITEMSTATE, WPARAM(index), LPARAM(mask)));
}

// Only the bits in mask are set to those in state; index -1 applies them to every item, so state 0
// with mask LVIS_SELECTED clears the selection.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
}

// Items first to last, both included, are marked for repainting; they are drawn at the control's
// next WM_PAINT.
BOOL CListCtrl::RedrawItems(int first, int last) {
    return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_REDRAWITEMS, WPARAM(first), LPARAM(last)));
}

BOOL CListCtrl::Update(int index) { return static_cast<BOOL>(::SendMessageW(m_hWnd, LVM_UPDATE, WPARAM(index), 0)); }

// Each size is cut to 16 bits: cx 75, cy 80 give lParam 0x0050004B, and -1 becomes 0xFFFF, which
// the control takes as its default spacing.
DWORD CListCtrl::SetIconSpacing(int cx, int cy) {
    return static_cast<DWORD>(::SendMessageW(m_hWnd, LVM_SETICONSPACING, 0, MAKELPARAM(WORD(cx), WORD(cy))));
}

// The item's main text is copied into a 260-character buffer, so at most 259 characters and a
// terminator; if nothing is copied, the zeroed buffer gives an empty string.
CString CListCtrl::GetItemText(int index, int) const {
    WCHAR buffer[260] = {};
    LVITEMW item{};
    item.pszText = buffer;
    item.cchTextMax = 260;
    ::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    return CString(buffer);
}
