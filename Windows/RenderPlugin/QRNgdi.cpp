// QRNgdi.dll: the rendering plug-in the driver core loads into the
// spooler's rendering. It exports the COM frame's DllGetClassObject and
// DllCanUnloadNow, which create OemRenderPlugin for the rendering plug-in
// class, and DllMain.
#include "Platform/module/Module.h"
#include "Platform/printdriver/PrintOemUni.h"
#include "Windows/RenderPlugin/OemRenderPlugin.h"
#include "Windows/UIPlugin/comframe/PluginClassFactory.h"
#include "Windows/UIPlugin/comframe/PluginFrame.h"

const CLSID kPluginClassId = CLSID_OEMRENDER;

IUnknown* CreatePluginObject() { return OemRenderPlugin::Create(); }

PLUGIN_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
