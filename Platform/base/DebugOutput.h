// OutputDebugStringW: text for a debugger. There is no debugger to hand it
// to here, so the process keeps the most recent texts (kDebugOutputKept of
// them) where a test can read them; nothing is written anywhere.
#pragma once

#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"

inline constexpr size_t kDebugOutputKept = 1000;

void WINAPI OutputDebugStringW(LPCWSTR text);

// The texts kept, oldest first.
std::vector<std::u16string> DebugOutput();
void ClearDebugOutput();
