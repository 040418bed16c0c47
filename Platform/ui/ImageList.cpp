// Image lists over bitmaps of Platform/gdi.
#include "Platform/ui/ImageList.h"

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"

// This is the object a HIMAGELIST points at. Each entry of `images` is a `cx` x `cy` bitmap that
// the list owns and deletes when it is destroyed.
struct _IMAGELIST {
    int cx = 0;
    int cy = 0;
    std::vector<HBITMAP> images;

    ~_IMAGELIST() {
        for (HBITMAP b : images) DeleteObject(b);
    }
};

namespace {

// Every read or change of LiveLists is made while holding this mutex.
std::mutex& ListsMutex() {
    static std::mutex m;
    return m;
}
// Holds the handles made by ImageList_Create that ImageList_Destroy has not yet erased. The set is
// kept in NoDestructor.
std::set<HIMAGELIST>& LiveLists() {
    static NoDestructor<std::set<HIMAGELIST>> lists;
    return *lists;
}

// The list behind a handle; null with ERROR_INVALID_HANDLE for a stray one.
HIMAGELIST Live(HIMAGELIST list) {
    std::lock_guard lock(ListsMutex());
    if (LiveLists().count(list)) return list;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Makes a new `cx` x `cy` bitmap filled black with BLACKNESS. It serves as a new picture slot and
// as the target of CopyArea in ImageList_Add.
HBITMAP BlankPicture(int cx, int cy) {
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
    HGDIOBJ old = SelectObject(screen, bitmap);
    PatBlt(screen, 0, 0, cx, cy, BLACKNESS);
    SelectObject(screen, old);
    DeleteDC(screen);
    return bitmap;
}

// Copies the `cx` x `cy` area at `x` of `source` into `target`.
bool CopyArea(HBITMAP source, int x, HBITMAP target, int cx, int cy) {
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, source);
    HGDIOBJ oldTo = SelectObject(to, target);
    // The copy fails if either bitmap cannot be selected or BitBlt fails. The DCs are restored and
    // deleted in every case.
    const bool ok = oldFrom && oldTo && BitBlt(to, 0, 0, cx, cy, from, x, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    return ok;
}

int WidthOf(HBITMAP bitmap) {
    BITMAP info{};
    // Returns -1 for a handle GetObjectW cannot describe. Because `cx` is always positive,
    // ImageList_Add then rejects it through its width check.
    return GetObjectW(bitmap, sizeof info, &info) ? info.bmWidth : -1;
}

}  // namespace

// The flags, initial count and grow count are ignored.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT, int, int) {
    if (cx <= 0 || cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto list = std::make_unique<_IMAGELIST>();
    list->cx = cx;
    list->cy = cy;
    std::lock_guard lock(ListsMutex());
    // After release, the handle in the live set is the only owner. ImageList_Destroy wraps it in a
    // unique_ptr again.
    HIMAGELIST handle = list.release();  // owned through the live set from here on
    LiveLists().insert(handle);
    return handle;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST list) {
    {
        std::lock_guard lock(ListsMutex());
        // The handle is erased from the set before the object is deleted. A second Destroy of the
        // same handle therefore fails with ERROR_INVALID_HANDLE and deletes nothing.
        if (!LiveLists().erase(list)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    // Deleting the object runs its destructor, which deletes every picture.
    std::unique_ptr<_IMAGELIST> owned(list);
    return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST list) {
    // A stray handle answers 0, the same as an empty list.
    return Live(list) ? static_cast<int>(list->images.size()) : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    if (!Live(list) || !cx || !cy) return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
    if (!Live(list)) return -1;
    const int width = WidthOf(image);
    if (width < list->cx) return -1;
    const int first = static_cast<int>(list->images.size());
    // One picture is cut per whole `cx` of the width, and leftover columns are dropped. For
    // example, a width of 40 with `cx` 16 cuts at x = 0 and 16, giving two pictures and leaving 8
    // columns unused. If a copy fails partway, the pictures already appended stay in the list and
    // -1 is returned.
    for (int x = 0; x + list->cx <= width; x += list->cx) {
        HBITMAP picture = BlankPicture(list->cx, list->cy);
        if (!CopyArea(image, x, picture, list->cx, list->cy)) {
            DeleteObject(picture);
            return -1;
        }
        list->images.push_back(picture);
    }
    return first;
}

BOOL WINAPI ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP) {
    // WidthOf only checks that `image` is a bitmap; its size is not compared with the list's size.
    // Valid indices run from 0 to the count minus 1.
    if (!Live(list) || index < 0 || index >= static_cast<int>(list->images.size()) || WidthOf(image) < 0) return FALSE;
    // The copy is drawn into the existing picture in place, so the list's bitmap handle for
    // `index` does not change.
    return CopyArea(image, 0, list->images[static_cast<size_t>(index)], list->cx, list->cy);
}

BOOL WINAPI ImageList_SetImageCount(HIMAGELIST list, UINT count) {
    if (!Live(list)) return FALSE;
    // Shrinking deletes pictures from the end. Growing appends black pictures, so going from 2 to
    // 3 adds a black picture at index 2.
    while (list->images.size() > count) {
        DeleteObject(list->images.back());
        list->images.pop_back();
    }
    while (list->images.size() < count) list->images.push_back(BlankPicture(list->cx, list->cy));
    return TRUE;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST list, int index) {
    if (!Live(list)) return FALSE;
    // An index of -1 is handled as cutting the list to zero pictures.
    if (index == -1) return ImageList_SetImageCount(list, 0);
    if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    DeleteObject(list->images[static_cast<size_t>(index)]);
    // Erasing moves every later picture down one index.
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

// The style is ignored. The picture is always copied as a plain `cx` x `cy` block at (`x`, `y`),
// with no mask.
BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT) {
    if (!Live(list) || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    HDC from = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(from, list->images[static_cast<size_t>(index)]);
    const BOOL ok = BitBlt(dc, x, y, list->cx, list->cy, from, 0, 0, SRCCOPY);
    SelectObject(from, old);
    DeleteDC(from);
    return ok;
}
