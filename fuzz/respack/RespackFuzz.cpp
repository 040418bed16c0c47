// Fuzz target: resource pack bytes. A pack the reader accepts must answer
// every lookup without reading outside itself; the dialog-record reader is
// fed the same bytes on its own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/gdi/Dib.h"
#include "Platform/res/DialogResource.h"
#include "Platform/res/ResourcePack.h"
#include "Platform/res/ResourcePackFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeDialogResource(std::span(data, size));
    auto parsed = ResourcePack::Parse(std::vector<uint8_t>(data, data + size));
    if (!parsed.pack) return 0;
    const auto& pack = *parsed.pack;
    volatile size_t sink = 0;
    for (const auto& e : pack.Entries()) {
        if (pack.Find(e.type, e.id) != &e) __builtin_trap();
        switch (e.type) {
        case respack::kTypeString:
            for (uint32_t i = 0; i < respack::kStringsPerBlock; ++i)
                if (auto text = pack.String((e.id - 1u) * respack::kStringsPerBlock + i))
                    for (char16_t c : *text) sink = sink + c;
            break;
        case respack::kTypeDialog:
            if (!DecodeDialogResource(e.data)) __builtin_trap();  // accepted packs hold only valid records
            break;
        case respack::kTypeBitmap:
        case respack::kTypeIcon: {
            auto dib = Dib::ParsePacked(e.data);
            if (!dib) __builtin_trap();
            std::vector<uint32_t> row(static_cast<size_t>(dib->Width()));
            for (int y = 0; y < dib->Height(); ++y)
                if (dib->HasRow(y)) dib->ReadRow(y, 0, dib->Width(), row.data());
            break;
        }
        default:
            for (uint8_t b : e.data) sink = sink + b;
        }
    }
    return 0;
}
