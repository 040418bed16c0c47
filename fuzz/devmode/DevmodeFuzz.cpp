// Feeds arbitrary bytes as a stored private DEVMODE block (in a buffer of
// just the size the block claims, up to ours) to the conversion and merge,
// and as driver-data names to the defaults: whatever comes in, the block
// that goes out is one of ours with usable names, and nothing outside the
// stored block is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Platform/base/WinError.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

PrivateDevmode Defaults() {
    PrivateDevmode b{};
    SetOemDevmodeHeader(&b);
    b.dwCcIndex = eCcSecondTable;
    std::strcpy(b.szCcFilter, kColorFilterLibrary);
    std::strcpy(b.szCcFilterData, "QRNvivK1.tli");
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    DWORD claimed = 0;
    std::memcpy(&claimed, data, std::min<size_t>(size, 4));
    const size_t blockSize = std::clamp<size_t>(claimed, 4, kPrivateDevmodeSize);
    auto stored = std::make_unique<uint8_t[]>(blockSize);
    std::memset(stored.get(), 0, blockSize);
    std::memcpy(stored.get(), data, std::min(size, blockSize));
    const auto* in = reinterpret_cast<const PrivateDevmode*>(stored.get());

    for (DWORD mode : {kDevmodeConvert, kDevmodeMerge}) {
        const PrivateDevmode before = Defaults();
        PrivateDevmode out = before;
        DevmodeRequest request{nullptr, in, &out, nullptr};
        Check(ProcessOemDevmode(mode, &request, nullptr) == S_OK);
        Check(out.dwSize == kPrivateDevmodeSize && out.dwVersion == kPrivateDevmodeVersion);
        Check(IsValidPrivateDevmode(out));
        // Either the stored bytes came over (all the block held) or none did.
        PrivateDevmode unchanged = before;
        const bool kept = std::memcmp(&out, &unchanged, sizeof out) == 0;
        if (!kept) {
            const size_t copied = std::min(blockSize, static_cast<size_t>(kPrivateDevmodeSize));
            PrivateDevmode expected = before;
            std::memcpy(&expected, stored.get(), copied);
            expected.dwSize = kPrivateDevmodeSize;
            expected.dwVersion = kPrivateDevmodeVersion;
            if (mode == kDevmodeMerge) expected.dwSignature = kOemSignature;
            Check(std::memcmp(&out, &expected, sizeof out) == 0);
        }
    }

    // The same bytes as driver-data names: split at the first zero.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\0');
    DevmodeDefaults values;
    values.ccFilter = text.substr(0, cut);
    values.ccFilterData = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    values.ccIndex = size > 0 ? DWORD{data[0]} : 0;
    PrivateDevmode out = Defaults();
    DWORD bufSize = 0;
    DevmodeRequest request{nullptr, nullptr, &out, &bufSize};
    Check(ProcessOemDevmode(kDevmodeDefault, &request, [&](HANDLE) { return values; }) == S_OK);
    Check(bufSize == kPrivateDevmodeSize);
    Check(IsValidPrivateDevmode(out));
    return 0;
}
