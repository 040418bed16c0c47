// Where the window layer finds dialog templates, bitmaps, icons and menus by resource
// number or name: a provider that the resource library (or a program with
// resources of its own, or a test) installs. Without one, nothing is found.
#pragma once

#include <memory>

#include "Platform/ui/DialogTemplate.h"
#include "Platform/ui/MenuTemplate.h"
#include "Platform/ui/UiTypes.h"

class UiResourceProvider {
public:
    virtual ~UiResourceProvider() = default;
    // The template of `module` named `name` (MAKEINTRESOURCEW for numbers), or null.
    virtual std::shared_ptr<const DialogTemplate> FindDialogTemplate(HINSTANCE module, LPCWSTR name) = 0;
    // A new bitmap the caller owns, or null.
    virtual HBITMAP LoadBitmap(HINSTANCE module, LPCWSTR name) = 0;
    // A new icon the caller owns (IconApi.h), at the resource's own size, or null.
    virtual HICON LoadIcon(HINSTANCE /*module*/, LPCWSTR /*name*/) { return nullptr; }
    // The menu of `module` named `name`, or null.
    virtual std::shared_ptr<const MenuTemplate> FindMenuTemplate(HINSTANCE module, LPCWSTR name) = 0;
};

// Installs `provider` (null removes it); it must outlive its use.
void SetUiResourceProvider(UiResourceProvider* provider);
UiResourceProvider* GetUiResourceProvider();
