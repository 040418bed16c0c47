// Feeds arbitrary bytes to the spool-file reader, as the spooler's print
// processor gets them from an application's job: a file the reader accepts
// encodes back to the same bytes, each DEVMODE in it reads, and its drawing
// calls play onto a small page without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Platform/gdi/DcRecorder.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/print/DevmodeBytes.h"
#include "Platform/print/SpoolFile.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Playing every call of a big input would make each run slow; a few show
// whether the player copes with what the reader lets through.
constexpr size_t kCallsPlayed = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    SpoolReader reader(input);
    std::vector<uint8_t> again = SpoolFileHeader();
    std::vector<DrawCall> calls;
    SpoolRecord record;
    for (;;) {
        const auto result = reader.Next(record);
        if (result == SpoolReader::Result::eMalformed) {
            Check(!ReadSpoolDocument(input));
            return 0;
        }
        if (result == SpoolReader::Result::eEnd) break;
        if (record.type == SpoolRecordType::eDocument || record.type == SpoolRecordType::eDevMode)
            Check(ParseDevmode(record.devMode).has_value());
        if (record.type == SpoolRecordType::eDraw && calls.size() < kCallsPlayed) calls.push_back(record.draw);
        const auto bytes = EncodeSpoolRecord(record);
        again.insert(again.end(), bytes.begin(), bytes.end());
    }
    Check(again.size() == size && std::equal(again.begin(), again.end(), data));
    Check(ReadSpoolDocument(input).has_value());

    auto surface = Surface::Create(64, 64);
    SurfaceDcOptions options;
    options.surface = surface;
    options.clip = RECT{0, 0, 64, 64};
    options.release = DcRelease::eByDeleteDC;
    HDC hdc = CreateSurfaceDC(options);
    for (const auto& call : calls) PlayDrawCall(hdc, call);
    DeleteDC(hdc);
    return 0;
}
