// QRNUI.dll, the printer driver's UI plug-in: the driver loads it as an
// in-process COM server (the shared frame's DllGetClassObject and
// DllCanUnloadNow) whose one class is the UI plug-in object.
#include <memory>
#include <new>

#include "Platform/module/Module.h"
#include "Platform/printdriver/PrintOemUI.h"
#include "Windows/UIPlugin/OemUiPlugin.h"
#include "Windows/UIPlugin/PluginModule.h"
#include "Windows/UIPlugin/comframe/PluginClassFactory.h"
#include "Windows/UIPlugin/comframe/PluginFrame.h"

const CLSID kPluginClassId = CLSID_OEMUI;

IUnknown* CreatePluginObject() {
    try {
        // The object's reference count owns it from here on.
        return static_cast<IPrintOemUI*>(std::make_unique<OemUiPlugin>().release());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PLUGIN_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) SetModuleInstance(instance);
    return TRUE;
}
