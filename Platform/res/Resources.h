// Resources by number, with Win32 contracts: the language packs are opened as
// data files by full path (never searched for, never run), counted like
// loaded libraries, and read with FindResourceW / LoadResource /
// SizeofResource / LockResource, LoadStringW and LoadBitmapW. A program's own
// resources (its logo, its dialog templates) are a pack compiled into the
// program and registered at start-up; a null module handle names them, as it
// names the program's own module on Windows.
#pragma once

#include <cstdint>
#include <span>

#include "Platform/base/WinTypes.h"
#include "Platform/gdi/GdiTypes.h"
#include "Platform/ui/UiTypes.h"

using HRSRC = struct HRSRC__*;
using HGLOBAL = void*;

// MAKEINTRESOURCEW, IS_INTRESOURCE and the RT_ types are the window layer's.
#ifndef RT_RCDATA
#define RT_RCDATA MAKEINTRESOURCEW(10)
#endif

// Opens a resource pack by its full Windows path ("C:\...\QRNR_Enu.DLL").
// A bare or relative name is refused (ERROR_INVALID_PARAMETER) so that no
// search path can ever supply the file. Opening a pack that is already open
// returns the same handle and counts one more reference. Null with the last
// error on failure: the file's own error (ERROR_FILE_NOT_FOUND, ...) or
// ERROR_BAD_EXE_FORMAT for a file that is not a valid pack.
HMODULE WINAPI LoadResourcePack(LPCWSTR fullPath);

// Drops one reference; the handle dies with the last one. FALSE with
// ERROR_INVALID_HANDLE for a handle that names no open pack.
//
// What the pack's resources point to stays readable after the last free:
// parsed packs are kept for the life of the process, so a dialog template
// held past its pack's handle cannot dangle.
BOOL WINAPI FreeResourcePack(HMODULE pack);

// Registers the pack bytes of the program's own resources (null module
// handle), or of another module handle the program hands out for itself.
// FALSE with ERROR_BAD_EXE_FORMAT for bytes that are not a valid pack.
BOOL RegisterProgramResources(std::span<const uint8_t> pack);
BOOL RegisterModuleResources(HMODULE module, std::span<const uint8_t> pack);
void UnregisterModuleResources(HMODULE module);

// Finds a resource by number (MAKEINTRESOURCEW(n) or the text "#n") and type.
// Errors: ERROR_INVALID_HANDLE (not a pack), ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL data);
BOOL WINAPI FreeResource(HGLOBAL data);

// Copies string `id` into `buffer`: at most bufferMax - 1 characters, always
// terminated; returns the number copied. A missing string gives 0 and an
// empty buffer. With bufferMax 0, `buffer` receives a read-only pointer to
// the string itself (not terminated) and the result is its length.
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

// LoadBitmapW is the window layer's (Platform/ui/WinUser.h); it finds pack
// bitmaps through PackResourceProvider.h.

// The bytes of a resource that starts at `data` (a LoadResource result), in
// whichever pack of the process holds it; empty when none does.
std::span<const uint8_t> ResourceBytesAt(const void* data, uint16_t type);
