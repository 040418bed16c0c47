// The resource provider of the window layer, and LoadBitmapW over it.
#include "Platform/ui/UiResources.h"

#include <atomic>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/ui/WinUser.h"

namespace {

// Atomic, so a provider installed on one thread is seen by loads on others without a lock.
std::atomic<UiResourceProvider*> g_provider{nullptr};

}  // namespace

void SetUiResourceProvider(UiResourceProvider* provider) { g_provider.store(provider); }

UiResourceProvider* GetUiResourceProvider() { return g_provider.load(); }

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    UiResourceProvider* provider = GetUiResourceProvider();
    // A missing provider or a null name skips the call. Any null result, the provider's included,
    // sets ERROR_RESOURCE_NAME_NOT_FOUND.
    HBITMAP bitmap = provider && name ? provider->LoadBitmap(instance, name) : nullptr;
    if (!bitmap) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return bitmap;
}
