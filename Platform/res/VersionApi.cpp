// Version resources read from the pack beside a program.
#include "Platform/res/VersionApi.h"

#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/res/Resources.h"
#include "Platform/res/VersionBlock.h"

namespace {

// The program's version block, checked whole; nullopt with the last error set.
std::optional<std::vector<uint8_t>> ReadVersionBlock(LPCWSTR fileName) {
    // The program itself must exist before its pack is looked for, so a missing program reports
    // ERROR_FILE_NOT_FOUND, not a resource error.
    if (!fileName || GetFileAttributesW(fileName) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    const std::u16string packPath = ProgramResourcePackPath(std::u16string(WideView(fileName)));
    if (GetFileAttributesW(packPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return std::nullopt;
    }
    HMODULE pack = LoadResourcePack(packPath.c_str());
    if (!pack) {
        // Any load failure, including an invalid pack, is reported as having no version resource.
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> block;
    HRSRC found = FindResourceW(pack, MAKEINTRESOURCEW(kVersionResourceId), MAKEINTRESOURCEW(kResourceTypeVersion));
    const auto* bytes = found ? static_cast<const uint8_t*>(LockResource(LoadResource(pack, found))) : nullptr;
    if (bytes) {
        const std::span<const uint8_t> data(bytes, SizeofResource(pack, found));
        // The whole tree is checked, and only the root's own length is copied, so resource bytes
        // past the block are left out.
        if (IsValidVersionBlock(data))
            block.emplace(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(VersionBlockLength(data)));
        else
            SetLastError(ERROR_INVALID_DATA);
    } else {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    // The pack is freed on every path that opened it; the returned block is an owned copy.
    FreeResourcePack(pack);
    return block;
}

}  // namespace

// For example, C:\Tools\Viewer.exe gives C:\Tools\Viewer.exe.res.
std::u16string ProgramResourcePackPath(const std::u16string& program) { return program + u".res"; }

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
    if (handle) *handle = 0;
    const auto block = ReadVersionBlock(fileName);
    // Each call reads the pack anew, so the size call and the fill call open it separately.
    return block ? static_cast<DWORD>(block->size()) : 0;
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD /*handle*/, DWORD length, LPVOID data) {
    const auto block = ReadVersionBlock(fileName);
    if (!block) return FALSE;
    // A short buffer is refused whole rather than filled with part of the block.
    if (!data || length < block->size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block->data(), block->size());
    return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
    if (buffer) *buffer = nullptr;
    if (length) *length = 0;
    if (!block || !subBlock || !buffer) return FALSE;
    // The block's own first word bounds it (GetFileVersionInfoW checked it whole).
    const auto* bytes = static_cast<const uint8_t*>(block);
    const std::span<const uint8_t> data(bytes, VersionBlockLength(std::span(bytes, 2)));
    const auto value = FindVersionValue(data, WideView(subBlock));
    if (!value) return FALSE;
    *buffer = const_cast<uint8_t*>(bytes + value->offset);
    // Text lengths count UTF-16 units with the terminator; binary lengths count bytes.
    if (length) *length = value->text ? value->length : static_cast<UINT>(value->bytes);
    return TRUE;
}
