// LoadImageW over LoadBitmapW.
#include "Platform/ui/ImageApi.h"

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/WinUser.h"

namespace {

HBITMAP Scaled(HBITMAP source, int width, int height) {
    BITMAP bm{};
    if (!GetObjectW(source, sizeof bm, &bm)) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    HBITMAP result = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldFrom = SelectObject(from, source);
    HGDIOBJ oldTo = SelectObject(to, result);
    StretchBlt(to, 0, 0, width, height, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return result;
}

}  // namespace

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags) {
    if (type != IMAGE_BITMAP || (flags & LR_LOADFROMFILE) || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP bitmap = LoadBitmapW(instance, name);
    if (!bitmap || width == 0 || height == 0) return bitmap;
    BITMAP bm{};
    if (GetObjectW(bitmap, sizeof bm, &bm) && bm.bmWidth == width && bm.bmHeight == height) return bitmap;
    HBITMAP scaled = Scaled(bitmap, width, height);
    DeleteObject(bitmap);
    return scaled;
}
