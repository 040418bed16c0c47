// The private DEVMODE block that both printer-driver plug-ins own: the
// user's colour choice and image-size choice, stored by the driver with
// every document's settings and with the printer's defaults. The UI plug-in
// writes it, the rendering plug-in reads it when a job starts. It comes back
// from saved documents, so every block read is checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Common/Headers/ColorChoiceIndex.h"
#include "Common/Headers/FileNames.h"
#include "Platform/base/WinTypes.h"

inline constexpr DWORD kOemSignature = 0x5458;
inline constexpr DWORD kPrivateDevmodeVersion = 1;
inline constexpr DWORD kPrivateDevmodeSize = 340;

// The only filter library a block may name, and the greyscale table.
inline constexpr char kColorFilterLibrary[] = "QRNDynCC.dll";
inline constexpr char kGrayTable[] = "QRNgray.tli";

// dwCcIndex: the first and second table of the printer's head, no
// correction, greyscale; a third and later table from eCcMoreTables on
// (Common/Headers/ColorChoiceIndex.h).
enum CcIndex : DWORD {
    eCcFirstTable = 0,
    eCcSecondTable = 1,
    eCcNone = kCcIndexNone,
    eCcGray = kCcIndexGray,
    eCcMoreTables = kCcIndexMoreTables,
};

// Little-endian, fields back to back; the first three are the driver's
// extra-block header.
struct PrivateDevmode {
    DWORD dwSize;
    DWORD dwSignature;
    DWORD dwVersion;
    DWORD dwCcIndex;
    char szCcFilter[64];       // file name of the filter library, or empty
    char szCcFilterData[256];  // file name of the colour table, or empty
    DWORD dwImageSize;         // 0: full page; otherwise shrink the picture
};

static_assert(sizeof(PrivateDevmode) == kPrivateDevmodeSize);
static_assert(offsetof(PrivateDevmode, dwCcIndex) == 12 && offsetof(PrivateDevmode, szCcFilter) == 16 &&
              offsetof(PrivateDevmode, szCcFilterData) == 80 && offsetof(PrivateDevmode, dwImageSize) == 336);

// The driver core's requests (its OEMDM_SIZE .. OEMDM_MERGE values).
inline constexpr DWORD kDevmodeSize = 1;
inline constexpr DWORD kDevmodeDefault = 2;
inline constexpr DWORD kDevmodeConvert = 3;
inline constexpr DWORD kDevmodeMerge = 4;

// The printer's driver data values that fill a new block: CC_INDEX (with the
// model's default table as its fallback), CC_FILTER, CC_FILTER_DATA,
// IMAGE_SIZE. An absent number leaves the block's field as it was; an absent
// name leaves it empty.
struct DevmodeDefaults {
    std::optional<DWORD> ccIndex;
    std::optional<std::string> ccFilter;
    std::optional<std::string> ccFilterData;
    std::optional<DWORD> imageSize;
};

// One request of the driver core, as its parameter block carries it.
struct DevmodeRequest {
    HANDLE printer = nullptr;
    const PrivateDevmode* in = nullptr;
    PrivateDevmode* out = nullptr;
    DWORD* bufSize = nullptr;
};

// Reads the defaults for a printer; the plug-ins read them through the
// printer's driver data.
using DevmodeDefaultsReader = std::function<DevmodeDefaults(HANDLE printer)>;

// Answers a request: the block size, a block of defaults, or an input block
// converted or merged into the output. A null request or an unknown mode
// sets ERROR_INVALID_PARAMETER and answers E_FAIL with nothing written.
HRESULT ProcessOemDevmode(DWORD mode, DevmodeRequest* request, const DevmodeDefaultsReader& readDefaults);

// Copies an input block that holds a choice (an index other than 0 or a
// table name) over the output, up to the smaller of the two sizes, when the
// result is a valid block of ours; a block of another signature or with
// unusable names is not copied, and the output keeps its values. The output
// always ends with size 340 and version 1. False for a null block.
BOOL ConvertOemDevmode(const PrivateDevmode* in, PrivateDevmode* out);

// Size 340, our signature, version 1. False for a null block.
BOOL SetOemDevmodeHeader(PrivateDevmode* block);

// Writes the header and the defaults into `out`; names that the checks below
// refuse, or that do not fit their field, leave the field empty.
void FillDefaultDevmode(PrivateDevmode* out, const DevmodeDefaults& defaults);

// The text of a field up to its terminating zero; nullopt without one.
template <size_t N>
std::optional<std::string_view> FieldText(const char (&field)[N]) {
    const std::string_view all(field, N);
    const size_t end = all.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    return all.substr(0, end);
}

// The filter library of this system, compared without regard to case.
bool IsKnownFilterLibrary(std::string_view name);

// Our signature, an index of 0..3, a filter name that is empty or the known
// library, a table name that is empty or a bare file name, both terminated
// inside their fields.
bool IsValidPrivateDevmode(const PrivateDevmode& block);
