// Item identifier lists: the machine is the empty list; a file-system object
// is one item holding its full path (UTF-16, no terminator), then the
// terminating zero size.
#include "Platform/shell/ItemIdList.h"

#include <cstring>

#include "Platform/base/WideString.h"
#include "Platform/com/TaskMemory.h"
#include "Platform/fs/FileApi.h"

namespace {

constexpr size_t kSizeField = sizeof(USHORT);

}  // namespace

PIDLIST_ABSOLUTE MakeItemIdList(const std::u16string& path) {
    const size_t pathBytes = path.size() * sizeof(char16_t);
    const size_t itemBytes = path.empty() ? 0 : kSizeField + pathBytes;
    if (itemBytes > 0xFFFF) return nullptr;
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(itemBytes + kSizeField));
    if (!bytes) return nullptr;
    const USHORT size = static_cast<USHORT>(itemBytes), end = 0;
    if (itemBytes > 0) {
        std::memcpy(bytes, &size, kSizeField);
        std::memcpy(bytes + kSizeField, path.data(), pathBytes);
    }
    std::memcpy(bytes + itemBytes, &end, kSizeField);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

bool ItemIdListPath(PCIDLIST_ABSOLUTE list, std::u16string& path) {
    if (!list) return false;
    const auto* bytes = reinterpret_cast<const BYTE*>(list);
    USHORT size = 0;
    std::memcpy(&size, bytes, kSizeField);
    // The machine itself, or an item too short to hold a path.
    if (size <= kSizeField || (size - kSizeField) % sizeof(char16_t) != 0) return false;
    path.resize((size - kSizeField) / sizeof(char16_t));
    std::memcpy(path.data(), bytes + kSizeField, size - kSizeField);
    return true;
}

HRESULT WINAPI SHParseDisplayName(LPCWSTR name, void* /*bindContext*/, PIDLIST_ABSOLUTE* list, SFGAOF /*attributesIn*/,
                                  SFGAOF* attributesOut) {
    if (attributesOut) *attributesOut = 0;
    if (!list) return E_INVALIDARG;
    *list = nullptr;
    if (!name || !*name) return E_INVALIDARG;
    WCHAR full[MAX_PATH];
    std::u16string text(WideView(name));
    // A bare drive letter names the drive's root.
    if (text.size() == 2 && text[1] == u':') text += u'\\';
    const DWORD length = GetFullPathNameW(text.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::u16string path(full, length);
    // One spelling per folder: no trailing backslash but a drive root's.
    while (path.size() > 3 && path.back() == u'\\') path.pop_back();
    *list = MakeItemIdList(path);
    return *list ? S_OK : E_OUTOFMEMORY;
}

BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
    if (!path) return FALSE;
    path[0] = 0;
    std::u16string text;
    if (!ItemIdListPath(list, text) || text.size() >= MAX_PATH) return FALSE;
    std::memcpy(path, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return TRUE;
}

void WINAPI ILFree(PIDLIST_ABSOLUTE list) { CoTaskMemFree(list); }
