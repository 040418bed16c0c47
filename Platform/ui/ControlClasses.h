// The control classes that CreateWindowExW and dialog templates can name.
// "Button", "Static" and "Edit" are built in; other kinds of control register
// their window procedure here under their class name.
#pragma once

#include <string_view>

#include "Platform/ui/UiTypes.h"

// Makes `name` (matched without regard to case) create windows run by `proc`.
void RegisterControlClass(std::u16string_view name, WNDPROC proc);
