// Code modules: the machine's DLLs are ELF shared objects kept under their
// Windows file names (QRNLM.dll in <root>/C/WINDOWS/system32), loaded with
// dlopen. Each module is loaded once per process and counted: LoadLibraryW
// counts up, FreeLibrary down, and the last FreeLibrary unloads it. A module
// that exports DllMain hears DLL_PROCESS_ATTACH on its first load and
// DLL_PROCESS_DETACH on its last free.
//
// A bare file name ("QRNDynCC.dll") is looked for in the system folder and
// nowhere else: not in the current folder, not in the program's folder, not
// through the host's library path, so no file dropped into a folder the
// process happens to work in can be loaded as code. A name with a folder part
// is taken as it stands, relative to the current folder when not full.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "Platform/base/WinTypes.h"

// Callers cast it to the export's real type. Windows declares it returning
// INT_PTR; `void ()` is the one function type the compiler lets such a cast
// start from without a warning.
using FARPROC = void(WINAPI*)();

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// LoadLibraryExW flags this layer takes; any other flag is refused.
// A data file is opened without running any of its code: no DllMain, and
// GetProcAddress refuses it. The search flags change nothing, since bare
// names are looked for in the system folder alone anyway.
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x00001000;

// Marks an entry point a module exports (its build lists the same names);
// whatever else a module defines stays inside it.
#define QRN_EXPORT __attribute__((visibility("default")))

// The entry point a module may export; declared here with C linkage so that
// a module's definition gets the unmangled name the loader looks up.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
// `file` must be null.
HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
BOOL WINAPI FreeLibrary(HMODULE module);
// A null module means the program itself.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
// The module under that name if it is loaded, without counting it; null
// names the program itself.
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
// The module's full Windows path; null means the program. Truncates to
// size - 1 characters plus a terminator, answering size and
// ERROR_INSUFFICIENT_BUFFER then.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// Where a module (code or data file; null for the program) lies on the host,
// for readers of its resources; nullopt for a handle that names nothing.
std::optional<std::filesystem::path> ModuleHostPath(HMODULE module);

// The program's own Windows path as GetModuleFileNameW(nullptr) answers it.
// By default the executable's place in the machine ("C:\Program Files\...");
// a program run from outside the machine root answers its host path. Tests
// set another; an empty text restores the default.
void SetMainModuleFileName(std::u16string_view windowsPath);
