// LoadImageW over LoadBitmapW and the resource provider's icons.
#include "Platform/ui/ImageApi.h"

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/UiResources.h"
#include "Platform/ui/WinUser.h"

namespace {

// Stretches the whole of `source` into a new bitmap of `width` x `height` that is compatible with
// the screen, and returns it. It returns null when GetObjectW cannot describe `source`. The source
// bitmap is left for the caller to delete.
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
    // The previous objects go back into both memory DCs before they are deleted, so neither bitmap
    // stays selected into a DC that no longer exists.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return result;
}

// Zero sizes are resolved in two steps. With LR_DEFAULTSIZE, a zero dimension first becomes the
// system icon size. Any dimension still zero then takes the loaded icon's own size.
HICON LoadIconImage(HINSTANCE instance, LPCWSTR name, int width, int height, UINT flags) {
    if (flags & LR_DEFAULTSIZE) {
        if (width == 0) width = GetSystemMetrics(SM_CXICON);
        if (height == 0) height = GetSystemMetrics(SM_CYICON);
    }
    // With LR_SHARED, a request for no size or the system size is answered with LoadIconW's shared
    // icon instead of a new one.
    if ((flags & LR_SHARED) && (width == 0 || width == GetSystemMetrics(SM_CXICON)) &&
        (height == 0 || height == GetSystemMetrics(SM_CYICON)))
        return LoadIconW(instance, name);
    UiResourceProvider* provider = GetUiResourceProvider();
    // A null name, or no resource provider, is reported the same way as a missing icon.
    HICON icon = provider && name ? provider->LoadIcon(instance, name) : nullptr;
    if (!icon) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    SIZE own{};
    GetIconSize(icon, &own);
    if (width == 0) width = own.cx;
    if (height == 0) height = own.cy;
    // An icon that already has the wanted size is returned as loaded. Otherwise a scaled copy
    // takes its place and the loaded icon is destroyed.
    if (width == own.cx && height == own.cy) return icon;
    HICON scaled = CopyIconScaled(icon, width, height);
    DestroyIcon(icon);
    return scaled;
}

}  // namespace

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags) {
    if ((type != IMAGE_BITMAP && type != IMAGE_ICON) || (flags & LR_LOADFROMFILE) || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (type == IMAGE_ICON) return LoadIconImage(instance, name, width, height, flags);
    HBITMAP bitmap = LoadBitmapW(instance, name);
    // A zero width or height means the bitmap's own size, so a 0 x 20 request returns the bitmap
    // unscaled.
    if (!bitmap || width == 0 || height == 0) return bitmap;
    BITMAP bm{};
    if (GetObjectW(bitmap, sizeof bm, &bm) && bm.bmWidth == width && bm.bmHeight == height) return bitmap;
    HBITMAP scaled = Scaled(bitmap, width, height);
    DeleteObject(bitmap);
    return scaled;
}
