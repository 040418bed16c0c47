// Helpers for null-terminated wide (UTF-16) texts, the Windows lstr* family.
#pragma once

#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"

// Length of a null-terminated wide text; 0 for a null pointer.
size_t WideLength(const WCHAR* text);

// The text up to its terminator, or an empty view for a null pointer.
std::u16string_view WideView(const WCHAR* text);

// Case-insensitive comparison as Windows compares names: ASCII and Latin-1
// letters fold to upper case.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
WCHAR FoldUpper(WCHAR c);

// Copies at most `capacity - 1` characters and always terminates (when
// capacity > 0), as lstrcpynW does. Returns the number of characters copied.
size_t CopyWide(WCHAR* dest, size_t capacity, std::u16string_view src);

int WINAPI lstrlenW(LPCWSTR text);
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
LPWSTR WINAPI lstrcpynW(LPWSTR dest, LPCWSTR src, int capacity);
