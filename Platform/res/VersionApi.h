// Programs' version resources. A program here is an ELF file, so its
// resources live in a resource pack beside it: "<program>.res" (for
// "C:\Tools\Viewer.exe", "C:\Tools\Viewer.exe.res"), whose RT_VERSION
// resource 1 is the version block (VersionBlock.h). A program without such a
// pack, or whose pack has no version block, has no version resource.
#pragma once

#include <string>

#include "Platform/base/WinTypes.h"

constexpr uint16_t kResourceTypeVersion = 16;  // RT_VERSION
constexpr uint16_t kVersionResourceId = 1;     // VS_VERSION_INFO

// The pack that holds the resources of the program at `program`.
std::u16string ProgramResourcePackPath(const std::u16string& program);

// The size of the program's version block; 0 with the last error when it
// has none (ERROR_FILE_NOT_FOUND for no program, ERROR_RESOURCE_TYPE_NOT_FOUND
// for no pack or no block, ERROR_INVALID_DATA for a malformed block).
// `handle` (when given) is set to 0.
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);

// Copies the version block into `data`. FALSE with the last error as above,
// or ERROR_INSUFFICIENT_BUFFER when `length` is smaller than the block (the
// block is never cut, so a later query cannot read past the buffer).
BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);

// The value at `subBlock` of a block that GetFileVersionInfoW filled: a
// pointer into the block and its length (text: UTF-16 units with the
// terminator; otherwise bytes). FALSE (null, 0) when there is no such value.
BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
