// Icons of the window layer: pixels with alpha behind HICON handles.
#include "Platform/ui/IconApi.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Dib.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/UiResources.h"
#include "Platform/ui/WinUser.h"

namespace {

// Once registered an icon is never changed, as it is held as shared_ptr<const Icon>. argb holds
// exactly width * height pixels.
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // rows top-down, straight alpha
    // Set only by LoadIconW. DestroyIcon leaves shared icons in the table.
    bool shared = false;
};

// Handles count up from a base above every user-space address, so an icon
// handle is never a pointer (the system cursors are) and never reused.
constexpr uintptr_t kHandleBase = uintptr_t(0xC1) << 40;

// A single mutex guards the counter and both maps.
struct IconTable {
    std::mutex lock;
    // Starts at 1 and only increases, so the first handle is kHandleBase + 1 and none repeats.
    uintptr_t next = 1;
    // Lookups hand out the shared_ptr, so a caller keeps the pixels alive even if DestroyIcon
    // erases the entry while they are drawing.
    std::map<HICON, std::shared_ptr<const Icon>> icons;
    // Maps a module and resource number to the handle LoadIconW answers for it.
    std::map<std::pair<HINSTANCE, WORD>, HICON> sharedByResource;
};

IconTable& Table() {
    static NoDestructor<IconTable> table;
    return *table;
}

HICON Register(Icon icon) {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    HICON handle = reinterpret_cast<HICON>(kHandleBase + t.next++);
    t.icons.emplace(handle, std::make_shared<const Icon>(std::move(icon)));
    return handle;
}

std::shared_ptr<const Icon> Find(HICON handle) {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.icons.find(handle);
    if (it != t.icons.end()) return it->second;
    // The error is set here, so callers that fail right after Find leave it as the reason.
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
}

// Nearest pixel, rounding down: target (x, y) takes source (x * from.width / width, y *
// from.height / height), with 64-bit products. Example: 2 wide to 4 wide maps x 0,1,2,3 to
// 0,0,1,1.
Icon Scaled(const Icon& from, int width, int height) {
    // The scaled copy is never shared, whatever its source was.
    Icon to{width, height, std::vector<uint32_t>(size_t(width) * size_t(height)), false};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            to.argb[size_t(y) * size_t(width) + size_t(x)] =
                from.argb[size_t(int64_t(y) * from.height / height) * size_t(from.width) +
                          size_t(int64_t(x) * from.width / width)];
    return to;
}

}  // namespace

HICON CreateIconFromDib(std::span<const uint8_t> packedDib) {
    auto dib = Dib::ParsePacked(packedDib);
    // A DIB that parses but has a width or height of zero or less is refused as well.
    if (!dib || dib->Width() <= 0 || dib->Height() <= 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    Icon icon{dib->Width(), dib->Height(), std::vector<uint32_t>(size_t(dib->Width()) * size_t(dib->Height())), false};
    for (int y = 0; y < icon.height; ++y)
        dib->ReadRowWithAlpha(y, 0, icon.width, icon.argb.data() + size_t(y) * size_t(icon.width));
    return Register(std::move(icon));
}

HICON CreateIconFromArgb(int width, int height, std::span<const uint32_t> argb) {
    // The pixel count must match exactly. Example: 4 x 2 needs exactly 8 pixels.
    if (width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Register(Icon{width, height, std::vector<uint32_t>(argb.begin(), argb.end()), false});
}

BOOL GetIconArgb(HICON handle, int& width, int& height, std::vector<uint32_t>& argb) {
    auto icon = Find(handle);
    if (!icon) return FALSE;
    width = icon->width;
    height = icon->height;
    // The caller's vector is replaced by a copy of the pixels.
    argb = icon->argb;
    return TRUE;
}

HICON CopyIconScaled(HICON handle, int width, int height) {
    auto icon = Find(handle);
    if (!icon) return nullptr;
    // The handle is checked first, so a bad handle reports ERROR_INVALID_CURSOR_HANDLE even with a
    // bad size.
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Register(Scaled(*icon, width, height));
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
    UiResourceProvider* provider = GetUiResourceProvider();
    // Only numbered names are looked up in and added to the cache.
    const bool numbered = name && IS_INTRESOURCE(name);
    auto& t = Table();
    if (numbered) {
        std::lock_guard guard(t.lock);
        auto it = t.sharedByResource.find({instance, RESOURCE_ID(name)});
        // A cached icon is answered without asking the provider again.
        if (it != t.sharedByResource.end()) return it->second;
    }
    // The provider's icon is temporary. A sized copy replaces it and it is destroyed below.
    HICON loaded = provider && name ? provider->LoadIcon(instance, name) : nullptr;
    if (!loaded) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    auto icon = Find(loaded);
    // Example: resource 107 (16 x 8) is scaled to the system size, while an icon already at that
    // size is copied as is.
    Icon sized = icon->width == cx && icon->height == cy ? *icon : Scaled(*icon, cx, cy);
    DestroyIcon(loaded);
    // The flag is set on the final copy, so this icon's pixels stay in the table after
    // DestroyIcon.
    sized.shared = true;
    HICON handle = Register(std::move(sized));
    if (!numbered) return handle;  // a named icon is loaded afresh: only numbers are kept
    std::lock_guard guard(t.lock);
    // Two threads may load the same icon at once; the first one kept wins.
    auto [it, added] = t.sharedByResource.emplace(std::pair{instance, RESOURCE_ID(name)}, handle);
    // The losing copy is erased directly, because DestroyIcon would keep it now that it is shared.
    if (!added) t.icons.erase(handle);
    return it->second;
}

BOOL WINAPI DestroyIcon(HICON handle) {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.icons.find(handle);
    if (it == t.icons.end()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    // DestroyIcon reports TRUE for a shared icon even though the icon stays.
    if (!it->second->shared) t.icons.erase(it);
    return TRUE;
}

BOOL GetIconSize(HICON handle, SIZE* size) {
    auto icon = Find(handle);
    if (!icon) return FALSE;
    // size may be null, in which case only the handle is checked.
    if (size) *size = SIZE{icon->width, icon->height};
    return TRUE;
}

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON handle, int cx, int cy, UINT, HBRUSH flickerFreeBrush,
                       UINT flags) {
    auto icon = Find(handle);
    if (!icon) return FALSE;
    // The flags need DI_MASK, DI_IMAGE or both. Negative sizes are refused.
    if (!(flags & DI_NORMAL) || cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A zero size means the icon's own size, or the system icon size when DI_DEFAULTSIZE is given.
    if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon->width;
    if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon->height;
    if (flickerFreeBrush) {
        const RECT box{x, y, x + cx, y + cy};
        // If the brush fill fails the call fails before anything is drawn.
        if (!FillRect(hdc, &box, flickerFreeBrush)) return FALSE;
    }
    // Both bits set means the pixels are blended as they are.
    if ((flags & DI_NORMAL) == DI_NORMAL) return DrawAlphaPixels(hdc, x, y, cx, cy, icon->argb, icon->width, icon->height);
    // One half of the icon: its colours made opaque, or its shape in black.
    std::vector<uint32_t> half(icon->argb.size());
    for (size_t i = 0; i < half.size(); ++i) {
        const uint32_t p = icon->argb[i];
        // Example: with DI_IMAGE, 0x00FFFFFF becomes opaque white. With DI_MASK, 0x80000000
        // becomes opaque black and 0x7F000000 becomes fully transparent.
        half[i] = (flags & DI_IMAGE) ? (p | 0xFF000000u) : ((p >> 24) >= 0x80 ? 0xFF000000u : 0u);
    }
    return DrawAlphaPixels(hdc, x, y, cx, cy, half, icon->width, icon->height);
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
    // Zero sizes with DI_DEFAULTSIZE resolve to SM_CXICON x SM_CYICON.
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
