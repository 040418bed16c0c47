// Pack resources for the window layer.
#include "Platform/res/PackResourceProvider.h"

#include "Platform/gdi/Gdi.h"
#include "Platform/res/MenuResource.h"
#include "Platform/res/ResourcePackFormat.h"
#include "Platform/res/Resources.h"
#include "Platform/ui/IconApi.h"

namespace {

// Goes through the resource calls, so `module` may be any handle they accept. An unknown resource
// or a null lock gives an empty span, and the callers test data() for that.
std::span<const uint8_t> Find(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
    HRSRC resource = FindResourceW(module, name, type);
    if (!resource) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
    return data ? std::span(data, SizeofResource(module, resource)) : std::span<const uint8_t>();
}

}  // namespace

DialogTemplate ToDialogTemplate(const DialogResource& d) {
    DialogTemplate t;
    t.style = d.style;
    t.exStyle = d.exStyle;
    t.x = d.x;
    t.y = d.y;
    t.cx = d.cx;
    t.cy = d.cy;
    t.caption = d.caption;
    t.pointSize = d.pointSize;
    t.weight = d.weight;
    t.italic = d.italic;
    t.typeface = d.faceName;
    t.items.reserve(d.controls.size());
    for (const auto& c : d.controls) {
        DialogItemTemplate item;
        // Control ids are 16-bit; -1 (a label no code addresses) stays 0xFFFF.
        item.id = static_cast<WORD>(c.id);
        item.windowClass = c.windowClass;
        item.text = c.title;
        // The image number travels in textResource. The test reads it back there as 10004.
        item.textResource = c.imageId;
        item.style = c.style;
        item.exStyle = c.exStyle;
        item.x = c.x;
        item.y = c.y;
        item.cx = c.cx;
        item.cy = c.cy;
        t.items.push_back(std::move(item));
    }
    return t;
}

std::shared_ptr<const DialogTemplate> PackResourceProvider::FindDialogTemplate(HINSTANCE module, LPCWSTR name) {
    auto bytes = Find(module, name, RT_DIALOG);
    // A null data pointer means the resource was not found. Bytes that were found but do not
    // decode also give null below.
    if (!bytes.data()) return nullptr;
    // Packs hold only records that decode: they were checked when read.
    auto dialog = DecodeDialogResource(bytes);
    // Each call decodes afresh and hands out a new shared template. Nothing is cached here.
    return dialog ? std::make_shared<const DialogTemplate>(ToDialogTemplate(*dialog)) : nullptr;
}

HBITMAP PackResourceProvider::LoadBitmap(HINSTANCE module, LPCWSTR name) {
    auto bytes = Find(module, name, RT_BITMAP);
    // Built from the resource bytes. The provider test shows the bitmap still works after its pack
    // is freed.
    return bytes.data() ? CreateBitmapFromBmp(bytes) : nullptr;
}

HICON PackResourceProvider::LoadIcon(HINSTANCE module, LPCWSTR name) {
    auto bytes = Find(module, name, RT_ICON);
    return bytes.data() ? CreateIconFromDib(bytes) : nullptr;
}

std::shared_ptr<const MenuTemplate> PackResourceProvider::FindMenuTemplate(HINSTANCE module, LPCWSTR name) {
    auto bytes = Find(module, name, RT_MENU);
    if (!bytes.data()) return nullptr;
    auto menu = DecodeMenuResource(bytes);
    return menu ? std::make_shared<const MenuTemplate>(std::move(*menu)) : nullptr;
}

void UsePackResources() {
    // The local static is constructed once, on first call. A provider installed earlier by anyone
    // else keeps its place, and repeated calls change nothing.
    static PackResourceProvider provider;
    if (!GetUiResourceProvider()) SetUiResourceProvider(&provider);
}

std::shared_ptr<const DialogTemplate> DialogTemplateFromResource(HGLOBAL resource) {
    // Finds the entry of dialog type whose data starts exactly at the handle. A pointer into the
    // middle of a resource, or one outside every pack, gives an empty span.
    auto bytes = ResourceBytesAt(resource, respack::kTypeDialog);
    if (!bytes.data()) return nullptr;
    auto dialog = DecodeDialogResource(bytes);
    return dialog ? std::make_shared<const DialogTemplate>(ToDialogTemplate(*dialog)) : nullptr;
}
