// The window layer's resources from packs: dialog templates, bitmaps and icons by
// module and number, for the dialogs the window layer builds (DialogBoxParamW,
// CDialog) and for LoadBitmapW. Module handles are those the resource calls
// take: pack handles, data-file modules, and the program's own (null).
#pragma once

#include <memory>

#include "Platform/res/DialogResource.h"
#include "Platform/res/Resources.h"
#include "Platform/ui/DialogTemplate.h"
#include "Platform/ui/UiResources.h"

class PackResourceProvider final : public UiResourceProvider {
public:
    std::shared_ptr<const DialogTemplate> FindDialogTemplate(HINSTANCE module, LPCWSTR name) override;
    HBITMAP LoadBitmap(HINSTANCE module, LPCWSTR name) override;
    HICON LoadIcon(HINSTANCE module, LPCWSTR name) override;
    std::shared_ptr<const MenuTemplate> FindMenuTemplate(HINSTANCE module, LPCWSTR name) override;
};

// Makes the packs the window layer's resources: installs the process's one
// PackResourceProvider unless another provider is installed. Opening a pack
// or registering a program's resources does this by itself.
void UsePackResources();

// The window layer's form of a dialog record.
DialogTemplate ToDialogTemplate(const DialogResource& dialog);

// The template behind a dialog resource handle (LoadResource of an
// RT_DIALOG), as a property sheet that is handed the handle builds its page
// from it; null when the handle is not the start of a dialog resource.
std::shared_ptr<const DialogTemplate> DialogTemplateFromResource(HGLOBAL resource);
