// The resource calls over parsed packs: a table of open pack handles with
// reference counts, a cache of parsed packs keyed by file, and the program's
// own registered resources.
#include "Platform/res/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/WinPath.h"
#include "Platform/module/Module.h"
#include "Platform/res/PackResourceProvider.h"
#include "Platform/res/ResourcePack.h"
#include "Platform/res/ResourcePackFormat.h"

namespace {

using PackPtr = std::shared_ptr<const ResourcePack>;

struct OpenPack {
    std::string key;  // the file's place on the host, to find the pack again
    PackPtr pack;
    uint32_t references = 0;
};

struct CachedPack {
    uint64_t size = 0;
    uint64_t lastWrite = 0;
    PackPtr pack;  // null: this version of the file is not a pack
};

struct Tables {
    std::mutex lock;
    std::map<uintptr_t, OpenPack> open;
    std::map<std::string, CachedPack> cache;  // by the file's place on the host
    // Replaced versions of a file stay alive: views into them may still be held.
    std::vector<PackPtr> retired;
    std::map<uintptr_t, PackPtr> modules;  // registered module resources, 0 = the program
    uintptr_t nextHandle = 1;
};

Tables& T() {
    static Tables* tables = new Tables();  // outlives every static user
    return *tables;
}

// Pack handles have bit 1 set, so they never equal an aligned pointer that
// another kind of module handle may be.
HMODULE MakeHandle(uintptr_t n) { return reinterpret_cast<HMODULE>((n << 4) | 0x2); }

bool IsFullPath(LPCWSTR p) {
    if (!p) return false;
    const auto isLetter = [](WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    return isLetter(p[0]) && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/');
}

uint64_t Ticks(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The parsed pack of a file whose size and time are known, from the cache
// or parsed now; `read` supplies the bytes when they are needed. A file that
// is no pack is remembered as such too: a code module is asked for its
// resources on every dialog it shows, and must not be read whole each time.
template <class ReadBytes>
PackPtr CachedOrParsed(const std::string& key, uint64_t size, uint64_t lastWrite, ReadBytes read) {
    auto& t = T();
    {
        std::lock_guard guard(t.lock);
        if (auto it = t.cache.find(key);
            it != t.cache.end() && it->second.size == size && it->second.lastWrite == lastWrite) {
            if (!it->second.pack) SetLastError(ERROR_BAD_EXE_FORMAT);
            return it->second.pack;
        }
    }
    // A file that cannot be read is not judged: the next call tries again.
    auto bytes = read();
    if (!bytes) return nullptr;
    auto parsed = ResourcePack::Parse(std::move(*bytes));
    std::lock_guard guard(t.lock);
    auto& slot = t.cache[key];
    if (slot.pack) t.retired.push_back(slot.pack);
    slot = {size, lastWrite, parsed.pack};
    if (!parsed.pack) SetLastError(ERROR_BAD_EXE_FORMAT);
    return parsed.pack;
}

// A module the module loader opened as a data file (LoadLibraryExW with
// LOAD_LIBRARY_AS_DATAFILE) reads as the pack its file is.
PackPtr PackOfDataModule(HMODULE module) {
    auto host = ModuleHostPath(module);
    if (!host) return nullptr;
    std::error_code ec;
    const auto size = std::filesystem::file_size(*host, ec);
    if (ec) return nullptr;
    const auto time = std::filesystem::last_write_time(*host, ec);
    if (ec) return nullptr;
    const auto ticks = static_cast<uint64_t>(time.time_since_epoch().count());
    // Its own cache key: the file's time is measured differently here than
    // through the file calls, and the two must not take turns reparsing.
    return CachedOrParsed("module:" + host->string(), size, ticks, [&]() -> std::optional<std::vector<uint8_t>> {
        if (size > respack::kMaxPackSize) return std::nullopt;
        std::ifstream in(*host, std::ios::binary);
        if (!in) return std::nullopt;
        std::vector<uint8_t> bytes(size);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        if (in.bad()) return std::nullopt;
        // The file shrank meanwhile; the parser judges what is left.
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    });
}

PackPtr PackOf(HMODULE module) {
    auto& t = T();
    {
        std::lock_guard guard(t.lock);
        // The program's own module handle names the program's resources, as null does.
        const auto key = module == GetModuleHandleW(nullptr) ? 0 : reinterpret_cast<uintptr_t>(module);
        if (auto it = t.open.find(key); it != t.open.end()) return it->second.pack;
        if (auto it = t.modules.find(key); it != t.modules.end()) return it->second;
        if (key == 0) return nullptr;
    }
    return PackOfDataModule(module);
}

std::optional<uint16_t> ResourceNumber(LPCWSTR name) {
    if (!name) return std::nullopt;
    if (IS_INTRESOURCE(name)) return static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(name));
    if (name[0] != u'#') return std::nullopt;
    uint32_t n = 0;
    size_t i = 1;
    for (; name[i]; ++i) {
        if (name[i] < u'0' || name[i] > u'9') return std::nullopt;
        n = n * 10 + (name[i] - u'0');
        if (n > 0xFFFF) return std::nullopt;
    }
    if (i == 1) return std::nullopt;
    return static_cast<uint16_t>(n);
}

// Reads the whole file through the platform's file calls (so the machine's
// path mapping and injected faults apply). The last error is set on failure.
std::optional<std::vector<uint8_t>> ReadWholeFile(LPCWSTR path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        // last error set by the call
    } else if (size.QuadPart > respack::kMaxPackSize) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
    } else {
        std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
        size_t at = 0;
        bool ok = true;
        while (at < bytes.size()) {
            DWORD got = 0;
            if (!ReadFile(file, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &got, nullptr)) {
                ok = false;
                break;
            }
            if (got == 0) {
                bytes.resize(at);  // the file shrank meanwhile; the parser judges what is left
                break;
            }
            at += got;
        }
        if (ok) result = std::move(bytes);
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!result) SetLastError(error);
    return result;
}

}  // namespace

HMODULE WINAPI LoadResourcePack(LPCWSTR fullPath) {
    UsePackResources();
    if (!IsFullPath(fullPath)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto host = MapWindowsPath(WideView(fullPath));
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    const std::string key = host->lexically_normal().string();
    auto& t = T();
    auto reuse = [&]() -> HMODULE {
        for (auto& [handle, open] : t.open)
            if (open.key == key) {
                ++open.references;
                return reinterpret_cast<HMODULE>(handle);
            }
        return nullptr;
    };
    {
        std::lock_guard guard(t.lock);
        if (HMODULE h = reuse()) return h;
    }

    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(fullPath, GetFileExInfoStandard, &info)) return nullptr;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const uint64_t size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    PackPtr pack = CachedOrParsed(key, size, Ticks(info.ftLastWriteTime), [&] { return ReadWholeFile(fullPath); });
    if (!pack) return nullptr;

    std::lock_guard guard(t.lock);
    // Another thread may have opened the same file meanwhile.
    if (HMODULE h = reuse()) return h;
    const auto handle = reinterpret_cast<uintptr_t>(MakeHandle(t.nextHandle++));
    t.open[handle] = {key, pack, 1};
    return reinterpret_cast<HMODULE>(handle);
}

BOOL WINAPI FreeResourcePack(HMODULE pack) {
    auto& t = T();
    std::lock_guard guard(t.lock);
    auto it = t.open.find(reinterpret_cast<uintptr_t>(pack));
    if (it == t.open.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second.references == 0) t.open.erase(it);
    return TRUE;
}

BOOL RegisterModuleResources(HMODULE module, std::span<const uint8_t> bytes) {
    UsePackResources();
    auto parsed = ResourcePack::Parse(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!parsed.pack) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return FALSE;
    }
    auto& t = T();
    std::lock_guard guard(t.lock);
    auto& slot = t.modules[reinterpret_cast<uintptr_t>(module)];
    if (slot) t.retired.push_back(slot);
    slot = parsed.pack;
    return TRUE;
}

BOOL RegisterProgramResources(std::span<const uint8_t> pack) { return RegisterModuleResources(nullptr, pack); }

void UnregisterModuleResources(HMODULE module) {
    auto& t = T();
    std::lock_guard guard(t.lock);
    auto it = t.modules.find(reinterpret_cast<uintptr_t>(module));
    if (it == t.modules.end()) return;
    t.retired.push_back(it->second);
    t.modules.erase(it);
}

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    auto pack = PackOf(module);
    if (!pack) {
        SetLastError(module ? ERROR_INVALID_HANDLE : ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    auto typeNumber = ResourceNumber(type);
    if (!typeNumber || !pack->HasType(*typeNumber)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    auto number = ResourceNumber(name);
    const ResourceEntry* entry = number ? pack->Find(*typeNumber, *number) : nullptr;
    if (!entry) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The handle is the entry itself; LoadResource checks it belongs to the pack.
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    auto pack = PackOf(module);
    const auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
    if (!pack || !pack->Owns(entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<uint8_t*>(entry->data.data());
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    auto pack = PackOf(module);
    const auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
    if (!pack || !pack->Owns(entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(entry->data.size());
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto pack = PackOf(instance);
    if (!pack) {
        if (bufferMax > 0) buffer[0] = 0;
        SetLastError(instance ? ERROR_INVALID_HANDLE : ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    auto text = pack->String(id);
    if (bufferMax == 0) {
        // The caller asked for the string in place; `buffer` holds a pointer.
        *reinterpret_cast<LPCWSTR*>(buffer) = text ? text->data() : nullptr;
        if (!text) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return text ? static_cast<int>(text->size()) : 0;
    }
    if (!text) {
        buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return static_cast<int>(CopyWide(buffer, static_cast<size_t>(bufferMax), *text));
}

std::span<const uint8_t> ResourceBytesAt(const void* data, uint16_t type) {
    if (!data) return {};
    auto& t = T();
    std::lock_guard guard(t.lock);
    auto search = [&](const PackPtr& pack) -> std::span<const uint8_t> {
        if (!pack) return {};
        for (const auto& e : pack->Entries())
            if (e.type == type && e.data.data() == data) return e.data;
        return {};
    };
    for (const auto& [handle, open] : t.open)
        if (auto found = search(open.pack); found.data()) return found;
    for (const auto& [key, cached] : t.cache)
        if (auto found = search(cached.pack); found.data()) return found;
    for (const auto& [key, pack] : t.modules)
        if (auto found = search(pack); found.data()) return found;
    for (const auto& pack : t.retired)
        if (auto found = search(pack); found.data()) return found;
    return {};
}
