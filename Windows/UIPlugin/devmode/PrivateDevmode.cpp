// The private DEVMODE block: requests, conversion and checks.
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

namespace {

DWORD ReadDword(const uint8_t* block, size_t offset) {
    DWORD value = 0;
    // memcpy reads four bytes at any offset of a raw stored block, with no alignment or type
    // requirement on the bytes.
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

template <size_t N>
void SetField(char (&field)[N], const std::optional<std::string>& value) {
    // The field is zeroed first and a value is copied only when it is shorter than N, so the field
    // always keeps a terminating zero; a 256-character table name in the 256-byte field leaves it
    // empty.
    std::memset(field, 0, N);
    if (value && value->size() < N) std::memcpy(field, value->data(), value->size());
}

}  // namespace

bool IsKnownFilterLibrary(std::string_view name) { return EqualsNoCaseAscii(name, kColorFilterLibrary); }

bool IsValidPrivateDevmode(const PrivateDevmode& block) {
    // Signature and index are checked first; both name fields must then hold a zero, or FieldText
    // yields nullopt and the block is refused.
    if (block.dwSignature != kOemSignature || block.dwCcIndex > kCcIndexLast) return false;
    const auto filter = FieldText(block.szCcFilter);
    const auto table = FieldText(block.szCcFilterData);
    if (!filter || !table) return false;
    if (!filter->empty() && !IsKnownFilterLibrary(*filter)) return false;
    return table->empty() || IsBareFileName(*table);
}

BOOL SetOemDevmodeHeader(PrivateDevmode* block) {
    if (!block) return FALSE;
    block->dwSize = kPrivateDevmodeSize;
    block->dwSignature = kOemSignature;
    block->dwVersion = kPrivateDevmodeVersion;
    return TRUE;
}

BOOL ConvertOemDevmode(const PrivateDevmode* in, PrivateDevmode* out) {
    if (!in || !out) return FALSE;
    // A stored block may be shorter than ours: only the bytes it claims are
    // read.
    const auto* source = reinterpret_cast<const uint8_t*>(in);
    // A claimed size above ours is clamped: a block claiming 400 bytes gives 340, one claiming 100
    // gives 100.
    const size_t inSize = std::min<size_t>(ReadDword(source, offsetof(PrivateDevmode, dwSize)), kPrivateDevmodeSize);
    // The index counts only when all four of its bytes, up to offset 16, lie inside the claimed
    // size, and only when it is not 0.
    const bool hasIndex = inSize >= offsetof(PrivateDevmode, dwCcIndex) + sizeof(DWORD) &&
                          ReadDword(source, offsetof(PrivateDevmode, dwCcIndex)) != 0;
    // The table name counts when its first byte at offset 80 is inside the claimed size and is not
    // zero.
    const bool hasTable = inSize > offsetof(PrivateDevmode, szCcFilterData) &&
                          source[offsetof(PrivateDevmode, szCcFilterData)] != '\0';
    if (hasIndex || hasTable) {
        // The copy length is the smallest of the input's claim, the output's own size and 340; a
        // 100-byte input into a 340-byte output copies 100 bytes.
        const size_t count = std::min<size_t>(inSize, std::min<DWORD>(out->dwSize, kPrivateDevmodeSize));
        PrivateDevmode merged;
        std::memcpy(&merged, out, sizeof merged);
        // The input's bytes overlay a copy of the output, so every byte beyond count keeps the
        // output's value.
        std::memmove(&merged, source, count);
        // A block of another plug-in, or one whose names would load another
        // library or read a file outside the system directory, is replaced by
        // the values the output holds.
        if (IsValidPrivateDevmode(merged)) std::memcpy(out, &merged, sizeof merged);
    }
    // Size and version are written whether or not the block was copied; the signature is not, so a
    // refused block leaves the output's own signature.
    out->dwSize = kPrivateDevmodeSize;
    out->dwVersion = kPrivateDevmodeVersion;
    return TRUE;
}

void FillDefaultDevmode(PrivateDevmode* out, const DevmodeDefaults& defaults) {
    if (!out) return;
    SetOemDevmodeHeader(out);
    // An index beyond kCcIndexLast is ignored and the field keeps its value.
    if (defaults.ccIndex && *defaults.ccIndex <= kCcIndexLast) out->dwCcIndex = *defaults.ccIndex;
    SetField(out->szCcFilter, defaults.ccFilter);
    // An empty name is not the known library either, so the filter field ends empty in that case
    // too.
    if (!IsKnownFilterLibrary(*FieldText(out->szCcFilter))) SetField(out->szCcFilter, std::nullopt);
    SetField(out->szCcFilterData, defaults.ccFilterData);
    if (!IsBareFileName(*FieldText(out->szCcFilterData))) SetField(out->szCcFilterData, std::nullopt);
    if (defaults.imageSize) out->dwImageSize = *defaults.imageSize;
}

HRESULT ProcessOemDevmode(DWORD mode, DevmodeRequest* request, const DevmodeDefaultsReader& readDefaults) {
    // A mode outside 1..4 and a null request give the same failure, and nothing is written.
    if (!request || mode < kDevmodeSize || mode > kDevmodeMerge) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    switch (mode) {
    case kDevmodeSize:
        if (request->bufSize) *request->bufSize = kPrivateDevmodeSize;
        return S_OK;
    case kDevmodeDefault:
        // With no output block, the request still succeeds and still reports the size.
        if (request->out) {
            SetOemDevmodeHeader(request->out);
            DevmodeDefaults defaults;
            // Whatever the driver data gives, the request succeeds.
            try {
                if (readDefaults) defaults = readDefaults(request->printer);
            } catch (const std::exception&) {
                // A throwing reader counts as one that read nothing: both names end empty and both
                // numbers keep the block's values.
                defaults = DevmodeDefaults{};
            }
            FillDefaultDevmode(request->out, defaults);
        }
        if (request->bufSize) *request->bufSize = kPrivateDevmodeSize;
        return S_OK;
    case kDevmodeConvert:
        // The conversion's result is not passed on, so null blocks still answer S_OK.
        ConvertOemDevmode(request->in, request->out);
        return S_OK;
    default:
        ConvertOemDevmode(request->in, request->out);
        // The header is written after the conversion, so Merge ends with our signature even when
        // the input was refused.
        SetOemDevmodeHeader(request->out);
        return S_OK;
    }
}
