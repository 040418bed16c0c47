// The module QRNUI.dll is loaded as, kept when the library is attached: the
// sheets name it as the module that owns their pages.
#pragma once

#include "Platform/base/WinTypes.h"

HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);
