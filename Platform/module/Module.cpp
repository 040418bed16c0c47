// The module loader: dlopen under a loader lock, one record per loaded file.
#include "Platform/module/Module.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/fs/WinPath.h"

namespace {

// The program's own handle, where Windows maps an executable.
const HMODULE kMainModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
// Data-file handles have their lowest bit set, as on Windows, so no code
// path can mistake one for a loaded image.
constexpr uintptr_t kDataFileTag = 1;
// Every handle, code or data, advances lastHandle by this step before use. The first handle handed
// out is therefore 0x10010000 and the next 0x10020000; a data file's handle also carries
// kDataFileTag, e.g. 0x10020001.
constexpr uintptr_t kHandleStep = 0x10000;

using DllEntry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// A located module's two names: the Windows path that GetModuleFileNameW reports and
// GetModuleHandleW matches, and the host file that dlopen and ModuleHostPath use.
struct Location {
    std::u16string windowsPath;
    std::filesystem::path hostPath;
};

// One record per distinct load, owned through unique_ptr so its address stays put while nested
// loads grow the vector.
struct LoadedModule {
    HMODULE handle;
    Location where;
    std::string key;         // the canonical host path
    void* image = nullptr;   // the dlopen handle; null for a data file
    DllEntry entry = nullptr;
    // Outstanding loads; FreeLibrary unloads and forgets the record when this drops to zero.
    unsigned count = 1;
};

// The loader lock is recursive, as Windows' is: DllMain and the constructors
// of a module being loaded may load modules themselves.
struct Loader {
    std::recursive_mutex mutex;
    std::vector<std::unique_ptr<LoadedModule>> modules;
    // The last handle given out; NextHandle adds kHandleStep before use, so this starting value is
    // never itself a handle.
    uintptr_t lastHandle = 0x10000000;
    std::u16string mainFileName;  // empty: the executable's own
};

// A function-local static, so the loader is built on first use, whatever order other static
// initialisers run in.
Loader& TheLoader() {
    static Loader loader;
    return loader;
}

enum class Kind { eCode, eData };

// A linear search in load order that returns the first record the predicate accepts, or null.
LoadedModule* Find(Loader& loader, auto matches) {
    for (auto& m : loader.modules)
        if (matches(*m)) return m.get();
    return nullptr;
}

LoadedModule* FindByHandle(Loader& loader, HMODULE handle) {
    return Find(loader, [&](const LoadedModule& m) { return m.handle == handle; });
}

LoadedModule* FindByKey(Loader& loader, const std::string& key, Kind kind) {
    // A code record and a data record may share one key; kind picks between them, since only code
    // records hold a dlopen image.
    return Find(loader, [&](const LoadedModule& m) { return m.key == key && (m.image != nullptr) == (kind == Kind::eCode); });
}

// Destroys the record, so any pointer to it, including module itself, dangles afterwards; callers
// read what they need first.
void Forget(Loader& loader, const LoadedModule* module) {
    std::erase_if(loader.modules, [&](const auto& m) { return m.get() == module; });
}

HMODULE NextHandle(Loader& loader, Kind kind) {
    loader.lastHandle += kHandleStep;
    return reinterpret_cast<HMODULE>(loader.lastHandle | (kind == Kind::eData ? kDataFileTag : 0));
}

// Any backslash, slash or colon counts as a folder part, so "C:x.dll" and ".\\a.dll" are paths
// while "a.dll" is a bare name.
bool HasFolderPart(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

// Windows' default extension: ".dll" for a last component without a dot,
// none for one that ends in a dot (the dot is dropped).
std::u16string WithDefaultExtension(std::u16string_view path) {
    std::u16string result(path);
    const size_t start = result.find_last_of(u"\\/");
    // Only the text after the last separator is examined, so a dot in a folder name counts for
    // nothing: "a.b\\c" becomes "a.b\\c.dll", "c." becomes "c", and "c.ocx" stays as it is.
    const std::u16string_view last = std::u16string_view(result).substr(start == std::u16string::npos ? 0 : start + 1);
    if (!last.empty() && last.back() == u'.') result.pop_back();
    else if (last.find(u'.') == std::u16string_view::npos) result += u".dll";
    return result;
}

std::optional<Location> Locate(std::u16string_view name, DWORD& error) {
    // Every early return below reports ERROR_MOD_NOT_FOUND; whatever value the caller put in error
    // is overwritten here.
    error = ERROR_MOD_NOT_FOUND;
    if (name.empty() || IsDevicePath(name)) return std::nullopt;
    std::u16string full;
    if (HasFolderPart(name)) {
        auto resolved = FullWindowsPath(name);
        if (!resolved) return std::nullopt;
        full = WithDefaultExtension(*resolved);
    } else {
        // A bare name: the system folder, and only there.
        full = std::u16string(kSystemDirectory) + u"\\" + WithDefaultExtension(name);
    }
    auto host = MapWindowsPath(full);
    std::error_code ec;
    // A missing file, a path that cannot be mapped and a folder named like a DLL all end here as
    // not found.
    if (!host || !std::filesystem::is_regular_file(*host, ec)) return std::nullopt;
    // The reported Windows name is rebuilt from the host path when ToWindowsPath gives one; an
    // empty result falls back to the resolved caller path.
    std::u16string shown = ToWindowsPath(*host);
    return Location{shown.empty() ? full : shown, *host};
}

std::string KeyOf(const std::filesystem::path& host) {
    std::error_code ec;
    // canonical resolves symbolic links and dot parts, so two spellings of one file share a key;
    // on failure the path is used as given. Hard links still get different keys and are merged
    // later through dlopen's handle.
    auto canonical = std::filesystem::canonical(host, ec);
    return (ec ? host : canonical).string();
}

bool IsElf(const std::filesystem::path& host) {
    std::ifstream file(host, std::ios::binary);
    char magic[4] = {};
    // Reads the first four bytes; a file that is shorter or unreadable fails the read and so does
    // not count as ELF.
    return file.read(magic, sizeof magic) && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

DWORD ErrorOfFailedLoad(const char* text) {
    // dlerror may return null, which is read as empty text and so maps to ERROR_BAD_EXE_FORMAT.
    const std::string message = text ? text : "";
    // A function or variable the module imports is nowhere to be found.
    if (message.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
    // A library the module depends on is missing.
    if (message.find("cannot open shared object file") != std::string::npos) return ERROR_MOD_NOT_FOUND;
    // Anything else, such as a truncated ELF file, is reported as a bad image.
    return ERROR_BAD_EXE_FORMAT;
}

// `name` when the image itself defines it: dlsym also finds what the
// image's own dependencies define, which a module does not export.
void* OwnSymbol(void* image, const char* name) {
    // dlsym on a handle also searches the image's dependencies, so a hit is kept only when dladdr1
    // places it in the image's own link map.
    void* symbol = dlsym(image, name);
    if (!symbol) return nullptr;
    link_map* own = nullptr;
    link_map* definer = nullptr;
    Dl_info info;
    // If either link map cannot be obtained, the symbol is dropped.
    if (dlinfo(image, RTLD_DI_LINKMAP, &own) != 0 ||
        !dladdr1(symbol, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) || definer != own)
        return nullptr;
    return symbol;
}

void* ProgramImage() {
    // dlopen(nullptr) gives the program's own handle; the static opens it once and never closes
    // it.
    static void* const image = dlopen(nullptr, RTLD_NOW);
    return image;
}

// The entry gets the module's own handle as instance and a null reserved pointer; only a FALSE
// result or an exception counts as a refusal.
bool CallEntry(const LoadedModule& module, DWORD reason) {
    try {
        return module.entry(module.handle, reason, nullptr) != FALSE;
    } catch (...) {
        // An exception out of DllMain fails the load instead of the process.
        return false;
    }
}

HMODULE LoadCode(const Location& where, DWORD& error) {
    auto& loader = TheLoader();
    // The lock spans the whole load, DllMain included, so other threads wait until the attach is
    // done. A nested load from DllMain on the same thread re-enters the recursive lock.
    std::lock_guard lock(loader.mutex);
    const std::string key = KeyOf(where.hostPath);
    // A repeat load with the same key only counts up; DllMain is not called again.
    if (LoadedModule* loaded = FindByKey(loader, key, Kind::eCode)) {
        ++loaded->count;
        return loaded->handle;
    }
    if (!IsElf(where.hostPath)) {
        error = ERROR_BAD_EXE_FORMAT;
        return nullptr;
    }
    // Clears any stale error, so the dlerror read on failure describes this dlopen.
    dlerror();
    // RTLD_NOW resolves every import up front, so a missing one fails here rather than at its
    // first call; RTLD_LOCAL keeps this module's symbols out of later modules' lookups.
    void* image = dlopen(where.hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!image) {
        error = ErrorOfFailedLoad(dlerror());
        return nullptr;
    }
    // The same file by another name (a link): one module, one attach.
    if (LoadedModule* same = Find(loader, [&](const LoadedModule& m) { return m.image == image; })) {
        // dlopen returned a handle already held under another path, so the extra reference is
        // dropped and the earlier record is counted instead.
        dlclose(image);
        ++same->count;
        return same->handle;
    }
    auto record = std::make_unique<LoadedModule>(LoadedModule{NextHandle(loader, Kind::eCode), where, key, image});
    // Only a DllMain defined by the image itself counts; one reached through a dependency is
    // ignored.
    record->entry = reinterpret_cast<DllEntry>(OwnSymbol(image, "DllMain"));
    LoadedModule& module = *record;
    // The record is listed before DllMain runs, so calls DllMain makes with its own handle can
    // find it.
    loader.modules.push_back(std::move(record));
    if (module.entry && !CallEntry(module, DLL_PROCESS_ATTACH)) {
        // As Windows does: the module hears of its detach before it goes.
        CallEntry(module, DLL_PROCESS_DETACH);
        // Forget comes before dlclose, with image kept in a local, because the record is destroyed
        // by Forget.
        Forget(loader, &module);
        dlclose(image);
        error = ERROR_DLL_INIT_FAILED;
        return nullptr;
    }
    return module.handle;
}

HMODULE LoadData(const Location& where) {
    auto& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    const std::string key = KeyOf(where.hostPath);
    // A file already loaded as code is handed out as that module.
    for (Kind kind : {Kind::eCode, Kind::eData}) {
        // Code is looked for before data, so once a file is loaded as code, data loads of it count
        // up that module rather than a data record.
        if (LoadedModule* loaded = FindByKey(loader, key, kind)) {
            ++loaded->count;
            return loaded->handle;
        }
    }
    // A data record gets a tagged handle and no image: there is no ELF check, no dlopen and no
    // DllMain, so any regular file, even plain text, loads this way.
    loader.modules.push_back(std::make_unique<LoadedModule>(LoadedModule{NextHandle(loader, Kind::eData), where, key}));
    return loader.modules.back()->handle;
}

std::filesystem::path ProgramHostPath() {
    std::error_code ec;
    // With an error code, a failed read gives an empty path instead of throwing.
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

std::u16string ProgramFileName() {
    {
        auto& loader = TheLoader();
        std::lock_guard lock(loader.mutex);
        // The lock is held only to read the override; the default is worked out outside it on
        // every call.
        if (!loader.mainFileName.empty()) return loader.mainFileName;
    }
    const auto host = ProgramHostPath();
    std::u16string windows = ToWindowsPath(host);
    // When ToWindowsPath gives no Windows form, the host path itself is answered, converted to
    // UTF-16.
    return windows.empty() ? Utf8ToUtf16(host.string()) : windows;
}

// Any one of these flags makes the load a data-file load.
constexpr DWORD kDataFileFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
// A flag outside this set, such as 0x1, makes LoadLibraryExW fail with ERROR_INVALID_PARAMETER.
constexpr DWORD kKnownFlags =
    kDataFileFlags | LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

}  // namespace

HMODULE WINAPI LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
    // A file handle or an unknown flag is refused before any lookup, so nothing is searched or
    // loaded.
    if (!fileName || file || (flags & ~kKnownFlags) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = ERROR_MOD_NOT_FOUND;
    const auto where = Locate(WideView(fileName), error);
    if (!where) {
        SetLastError(error);
        return nullptr;
    }
    // A data load cannot fail once the file is located; only code loads report an error of their
    // own.
    if (flags & kDataFileFlags) return LoadData(*where);
    HMODULE module = LoadCode(*where, error);
    if (!module) SetLastError(error);
    return module;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    // The program's handle is never counted or unloaded, so freeing it always succeeds.
    if (module == kMainModule) return TRUE;
    auto& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    LoadedModule* loaded = FindByHandle(loader, module);
    if (!loaded) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // Each record starts at one and each load adds one, so the decrement reaches zero exactly on
    // the matching last free.
    if (--loaded->count > 0) return TRUE;
    // Detach runs while the record is still listed and the image is still mapped; a refusal at
    // this point is ignored.
    if (loaded->entry) CallEntry(*loaded, DLL_PROCESS_DETACH);
    void* image = loaded->image;
    Forget(loader, loaded);
    if (image) dlclose(image);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    // Values below 64K are export ordinals, which ELF modules do not have.
    if (reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        // procName is then an ordinal value, not a pointer, and it is never read.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = nullptr;
    if (!module || module == kMainModule) {
        // Only the program's own definitions are visible, none from its libraries, such as malloc.
        symbol = OwnSymbol(ProgramImage(), procName);
    } else {
        auto& loader = TheLoader();
        std::lock_guard lock(loader.mutex);
        LoadedModule* loaded = FindByHandle(loader, module);
        // A data-file handle has a record but no image, so it is reported as no module rather than
        // searched.
        if (!loaded || !loaded->image) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        symbol = OwnSymbol(loaded->image, procName);
    }
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
    if (!moduleName) return kMainModule;
    const std::u16string_view name = WideView(moduleName);
    auto& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    LoadedModule* found = nullptr;
    if (!HasFolderPart(name)) {
        // A bare name matches a loaded module of that file name, wherever it lies.
        const std::u16string wanted = WithDefaultExtension(name);
        // wanted gets the same default extension a load would, so "testmod" matches "TestMod.dll"
        // case-insensitively; the image test skips data records.
        found = Find(loader, [&](const LoadedModule& m) {
            const std::u16string_view path = m.where.windowsPath;
            const size_t slash = path.find_last_of(u'\\');
            return m.image && EqualsNoCase(path.substr(slash == std::u16string_view::npos ? 0 : slash + 1), wanted);
        });
    } else {
        DWORD error = ERROR_MOD_NOT_FOUND;
        // A path is resolved exactly as a load would resolve it and then matched by key, so a
        // loaded file no longer on disk is not found this way.
        if (auto where = Locate(name, error)) found = FindByKey(loader, KeyOf(where->hostPath), Kind::eCode);
    }
    if (!found) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return found->handle;
}

// The path is looked up before the buffer is checked, so an unknown handle fails with
// ERROR_MOD_NOT_FOUND even when size is zero.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::u16string path;
    if (!module || module == kMainModule) {
        path = ProgramFileName();
    } else {
        auto& loader = TheLoader();
        std::lock_guard lock(loader.mutex);
        LoadedModule* loaded = FindByHandle(loader, module);
        if (!loaded) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = loaded->where.windowsPath;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // copied below path.size() means the text was truncated, and the answer is then size, not the
    // copied count: a 31-character path into size 10 answers 10.
    const size_t copied = CopyWide(fileName, size, path);
    if (copied < path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    // On success the count leaves out the terminator.
    return static_cast<DWORD>(copied);
}

std::optional<std::filesystem::path> ModuleHostPath(HMODULE module) {
    // Null and the program's handle answer the executable's host path, which is empty if
    // /proc/self/exe cannot be read.
    if (!module || module == kMainModule) return ProgramHostPath();
    auto& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    // Data-file records answer too, since every record keeps its host path.
    if (LoadedModule* loaded = FindByHandle(loader, module)) return loaded->where.hostPath;
    return std::nullopt;
}

void SetMainModuleFileName(std::u16string_view windowsPath) {
    auto& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    // An empty text leaves mainFileName empty, which ProgramFileName takes as the signal to use
    // the default.
    loader.mainFileName = windowsPath;
}
