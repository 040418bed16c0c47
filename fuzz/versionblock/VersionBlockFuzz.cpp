// Fuzz target: a program's version block. A block is either refused whole or
// answers every query with a value inside itself; queries on a refused block
// find nothing and read nothing outside it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Platform/res/VersionApi.h"
#include "Platform/res/VersionBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const std::span<const uint8_t> block(bytes);
    const char16_t* paths[] = {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904b0\\ProductName",
                               u"\\StringFileInfo\\040904B0\\CompanyName", u"\\StringFileInfo"};
    const bool valid = IsValidVersionBlock(block);
    for (const char16_t* path : paths) {
        const auto value = FindVersionValue(block, path);
        if (!value) continue;
        if (value->offset > size || value->bytes > size - value->offset) __builtin_trap();
        if (valid && value->offset + value->bytes > VersionBlockLength(block)) __builtin_trap();
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < value->bytes; ++i) sink = sink ^ bytes[value->offset + i];
        if (valid) {
            LPVOID found = nullptr;
            UINT length = 0;
            if (!VerQueryValueW(bytes.data(), path, &found, &length)) __builtin_trap();
        }
    }
    return 0;
}
