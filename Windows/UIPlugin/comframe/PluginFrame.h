// What a plug-in DLL supplies to the shared COM frame: the one class id its
// DllGetClassObject accepts and the object its class factory creates.
#pragma once

#include "Platform/com/Guid.h"
#include "Platform/com/Unknown.h"

// The class id this DLL serves.
extern const CLSID kPluginClassId;

// A new plug-in object holding one reference, or null when memory runs out.
// Plug-in objects keep counts of their own, outside the module's counts.
IUnknown* CreatePluginObject();
