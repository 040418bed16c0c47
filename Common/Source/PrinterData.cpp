// Access to one printer's driver data, with the registry mirror as fallback.
#include "Common/Headers/PrinterData.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Common/Headers/ColorChoiceIndex.h"
#include "Common/Headers/ConfigurationLookup.h"
#include "Common/Headers/XmlFileSource.h"
#include "Platform/base/DefaultLocale.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/Winspool.h"

namespace {

constexpr char16_t kDeviceId[] = u"DEVICE_ID";
constexpr char16_t kCcIndex[] = u"CC_INDEX";
constexpr char16_t kCcFilter[] = u"CC_FILTER";
constexpr char16_t kCcFilterData[] = u"CC_FILTER_DATA";
constexpr char16_t kCcDevTesting[] = u"CC_DEV_TESTING";
constexpr char16_t kShowStatus[] = u"SHOW_STATUS";
constexpr char16_t kRibbonState[] = u"RIBBON_STATE";
constexpr char16_t kImageSize[] = u"IMAGE_SIZE";
constexpr char16_t kCurJobPagesPrinted[] = u"CUR_JOB_PAGES_PRINTED";

constexpr int kNoHandle = -1;
constexpr DWORD kPrinterInfoBytes = 4096;
constexpr size_t kKeyPathChars = 1024;         // with its terminator
constexpr size_t kTextValueChars = 450;
constexpr size_t kPagesPrintedChars = 400;
constexpr UINT kSystemDirectoryChars = 260;
constexpr int kConfigPathChars = 256;
// A whole value is asked for again with the size the answer gives, up to
// this size (far beyond any value the system writes).
constexpr DWORD kMaxValueBytes = 64 * 1024;
constexpr int kWholeValueAttempts = 4;

// The characters before the first null, at most `limit`: a stored text
// carries no terminator, so a value that fills the buffer has none.
std::u16string_view Bounded(const WCHAR* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n]) ++n;
    return {text, n};
}

// Decimal value of the leading digits, as the C runtime reads a number:
// blanks, a sign, digits; values beyond the int range end at its limits.
int LeadingNumber(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    constexpr long long kLimit = INT_MAX + 1LL;
    long long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) v = std::min(v * 10 + (text[i] - u'0'), kLimit);
    return static_cast<int>(negative ? -v : std::min<long long>(v, INT_MAX));
}

}  // namespace

PrinterData::PrinterData(const WCHAR* printerName) {
    for (DWORD access : {PRINTER_ALL_ACCESS, PRINTER_READ}) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE h = nullptr;
        if (OpenPrinterW(printerName, &h, &defaults) && h) {
            m_handle = h;
            m_owned = true;
            return;
        }
    }
}

PrinterData::PrinterData(HANDLE printer) : m_handle(printer) {}

PrinterData::~PrinterData() {
    if (m_owned && m_handle) ClosePrinter(m_handle);
}

int PrinterData::GetValue(const WCHAR* valueName, BYTE* buffer, DWORD size) {
    DWORD type = 0, got = 0;
    return ReadValue(valueName, buffer, size, type, got);
}

// The value's type and its size in bytes come back in `type` and `got`; on
// 122, `got` is the size the value needs (0 when unknown).
int PrinterData::ReadValue(const WCHAR* valueName, BYTE* buffer, DWORD size, DWORD& type, DWORD& got) {
    if (!m_handle) return kNoHandle;
    if (!buffer) return -1;
    DWORD needed = 0;
    const DWORD rc = GetPrinterDataW(m_handle, valueName, &type, buffer, size, &needed);
    got = needed;
    if (rc != ERROR_INSUFFICIENT_BUFFER) return static_cast<int>(rc);
    DWORD registryNeeds = 0;
    const int fallback = ReadFromRegistry(valueName, buffer, size, type, registryNeeds);
    got = fallback == 0 ? registryNeeds : std::max(needed, registryNeeds);
    return fallback;
}

int PrinterData::ReadWholeValue(const WCHAR* valueName, std::vector<BYTE>& data, DWORD& type) {
    try {
        data.assign(kTextValueChars * sizeof(WCHAR), 0);
        // A live value may grow between the two asks: ask a few times.
        for (int attempt = 0; attempt < kWholeValueAttempts; ++attempt) {
            DWORD got = 0;
            const int rc = ReadValue(valueName, data.data(), static_cast<DWORD>(data.size()), type, got);
            if (rc == 0) {
                data.resize(std::min<size_t>(got, data.size()));
                return 0;
            }
            if (rc != ERROR_INSUFFICIENT_BUFFER || got <= data.size() || got > kMaxValueBytes) return rc;
            data.assign(got, 0);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return ERROR_INSUFFICIENT_BUFFER;
}

// The spooler said 122: read the value from the printer's registry mirror.
// Every failure here answers 122, so the caller sees the spooler's refusal;
// a buffer too small for the value leaves the size it needs in `needed`.
int PrinterData::ReadFromRegistry(const WCHAR* valueName, BYTE* buffer, DWORD size, DWORD& type, DWORD& needed) {
    std::vector<BYTE> info;
    try {
        info.resize(kPrinterInfoBytes);
    } catch (const std::bad_alloc&) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    DWORD infoNeeded = 0;
    if (!GetPrinterW(m_handle, 2, info.data(), kPrinterInfoBytes, &infoNeeded)) return ERROR_INSUFFICIENT_BUFFER;
    PRINTER_INFO_2W printer;
    std::memcpy(&printer, info.data(), sizeof printer);
    if (!printer.pPrinterName) return ERROR_INSUFFICIENT_BUFFER;
    const std::u16string_view name = WideView(printer.pPrinterName);
    // The name becomes part of a registry path: one that holds a separator
    // (a connection to another machine's printer, or a forged name) could
    // point the read at another key, so it takes no fallback.
    if (name.empty() || name.find_first_of(u"\\/") != std::u16string_view::npos) return ERROR_INSUFFICIENT_BUFFER;
    std::u16string path = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
    path += name;
    path += u"\\PrinterDriverData";
    if (path.size() >= kKeyPathChars) return ERROR_INSUFFICIENT_BUFFER;

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ERROR_INSUFFICIENT_BUFFER;
    DWORD got = size;
    const LSTATUS rc = RegQueryValueExW(key, valueName, nullptr, &type, buffer, &got);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) needed = got;
    return rc == ERROR_SUCCESS ? 0 : static_cast<int>(ERROR_INSUFFICIENT_BUFFER);
}

int PrinterData::SetValue(const WCHAR* valueName, DWORD type, const BYTE* data, DWORD size) {
    if (!m_handle) return kNoHandle;
    return static_cast<int>(SetPrinterDataW(m_handle, valueName, type, data, size));
}

int PrinterData::DeleteValue(const WCHAR* valueName) {
    if (!m_handle) return kNoHandle;
    return static_cast<int>(DeletePrinterDataW(m_handle, valueName));
}

int PrinterData::GetText(const WCHAR* valueName, char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    WCHAR wide[kTextValueChars] = {};
    const int rc = GetValue(valueName, reinterpret_cast<BYTE*>(wide), sizeof wide);
    // A failed read leaves nothing behind to be taken for a value.
    if (rc != 0) std::fill(std::begin(wide), std::end(wide), WCHAR{0});
    // The stored text has no terminator: a 450-character value fills the
    // buffer, so the narrowing is bounded by the buffer as well.
    const std::u16string_view text = Bounded(wide, kTextValueChars);
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    for (size_t i = 0; i < n; ++i) buffer[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
    return rc;
}

int PrinterData::SetText(const WCHAR* valueName, const char* text) {
    if (!m_handle) return kNoHandle;
    if (!text) return -1;
    std::u16string wide;
    try {
        wide = DefaultLocaleToWide(text);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Twice the characters, without a terminator, as the readers expect.
    return SetValue(valueName, REG_SZ, reinterpret_cast<const BYTE*>(wide.data()),
                    static_cast<DWORD>(wide.size() * sizeof(WCHAR)));
}

// A number is a REG_DWORD of 4 bytes; anything else stored under its name
// (a shorter or longer value, a text) is refused rather than read in part,
// and the output keeps its value.
int PrinterData::GetNumber(const WCHAR* valueName, int* value) {
    if (!value) return -1;
    DWORD number = 0, type = 0, got = 0;
    const int rc = ReadValue(valueName, reinterpret_cast<BYTE*>(&number), sizeof number, type, got);
    if (rc != 0) return rc;
    if (type != REG_DWORD || got != sizeof number) return ERROR_INVALID_DATA;
    *value = static_cast<int>(number);
    return 0;
}

int PrinterData::SetNumber(const WCHAR* valueName, int value) {
    const DWORD v = static_cast<DWORD>(value);
    return SetValue(valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

int PrinterData::GetDeviceId(char* buffer, int size) { return GetText(kDeviceId, buffer, size); }

int PrinterData::GetDeviceId(std::string& text) {
    text.clear();
    std::vector<BYTE> data;
    DWORD type = 0;
    const int rc = ReadWholeValue(kDeviceId, data, type);
    if (rc != 0) return rc;
    std::u16string_view wide(reinterpret_cast<const WCHAR*>(data.data()), data.size() / sizeof(WCHAR));
    wide = wide.substr(0, wide.find(u'\0'));
    try {
        text.reserve(wide.size());
        for (char16_t c : wide) text += c <= 0xFF ? static_cast<char>(c) : '?';
    } catch (const std::bad_alloc&) {
        text.clear();
        return -1;
    }
    return 0;
}
int PrinterData::SetDeviceId(const char* text) { return SetText(kDeviceId, text); }
int PrinterData::GetCcFilter(char* buffer, int size) { return GetText(kCcFilter, buffer, size); }
int PrinterData::SetCcFilter(const char* text) { return SetText(kCcFilter, text); }
int PrinterData::GetCcFilterData(char* buffer, int size) { return GetText(kCcFilterData, buffer, size); }
int PrinterData::SetCcFilterData(const char* text) { return SetText(kCcFilterData, text); }

int PrinterData::GetCcIndex(int* value) {
    if (!value) return -1;
    const int rc = GetNumber(kCcIndex, value);
    if (rc == 0) return 0;
    // No stored choice: the model's default table, as its position in the
    // configuration's table order.
    PrinterConfiguration config;
    if (!LoadConfiguration(config)) return -1;
    const std::string defaultLut = config.GetDefaultLut();
    size_t position = 0;
    for (const auto& [lut, resourceId] : config.GetLuts()) {
        if (position == kMaxColorTables) break;
        if (lut == defaultLut) {
            *value = static_cast<int>(CcIndexOfTable(position));
            return 0;
        }
        ++position;
    }
    return rc;
}

int PrinterData::SetCcIndex(int value) { return SetNumber(kCcIndex, value); }

int PrinterData::GetCcDevTesting(int* value) {
    if (!value) return -1;
    int local = 0;
    const int rc = GetNumber(kCcDevTesting, &local);
    *value = local;
    return rc;
}

int PrinterData::SetCcDevTesting(int value) { return SetNumber(kCcDevTesting, value); }

int PrinterData::GetShowStatus(int* value) {
    if (!value) return -1;
    int local = 0;
    if (GetNumber(kShowStatus, &local) != 0) return -1;
    *value = local;
    return 0;
}

int PrinterData::SetShowStatus(int value) { return SetNumber(kShowStatus, value); }
int PrinterData::GetRibbonState(int* value) { return GetNumber(kRibbonState, value); }
int PrinterData::SetRibbonState(int value) { return SetNumber(kRibbonState, value); }
int PrinterData::GetImageSize(int* value) { return GetNumber(kImageSize, value); }
int PrinterData::SetImageSize(int value) { return SetNumber(kImageSize, value); }

int PrinterData::GetCurJobPagesPrinted(int* value) {
    if (!value) return -1;
    WCHAR text[kPagesPrintedChars] = {};
    const int rc = GetValue(kCurJobPagesPrinted, reinterpret_cast<BYTE*>(text), sizeof text);
    *value = rc == 0 ? LeadingNumber(Bounded(text, kPagesPrintedChars)) : 0;
    return rc;
}

bool PrinterData::BuildFilePath(const char16_t* fileName, WCHAR* buffer, int capacity) {
    if (!buffer || capacity <= 0) return false;
    WCHAR directory[kSystemDirectoryChars] = {};
    const UINT n = GetSystemDirectoryW(directory, kSystemDirectoryChars);
    if (n == 0 || n >= kSystemDirectoryChars) return false;
    std::u16string path(directory, n);
    path += u'\\';
    path += fileName;
    if (path.size() + 1 > static_cast<size_t>(capacity)) return false;
    CopyWide(buffer, static_cast<size_t>(capacity), path);
    return true;
}

bool PrinterData::GetConfigFilePath(WCHAR* buffer, int capacity) { return BuildFilePath(u"QRN.xml", buffer, capacity); }
bool PrinterData::GetIdsFilePath(WCHAR* buffer, int capacity) { return BuildFilePath(u"QRNIDs.xml", buffer, capacity); }

bool PrinterData::LoadConfiguration(PrinterConfiguration& config) {
    std::string deviceId;
    if (GetDeviceId(deviceId) != 0) return false;
    WCHAR modelPath[kConfigPathChars];
    WCHAR idsPath[kConfigPathChars];
    if (!GetConfigFilePath(modelPath, kConfigPathChars) || !GetIdsFilePath(idsPath, kConfigPathChars)) return false;
    try {
        const XmlFileSource modelFile(modelPath);
        const XmlFileSource idsFile(idsPath);
        return LoadPrinterConfigurationForDeviceId(deviceId.c_str(), modelFile, idsFile, config);
    } catch (...) {
        return false;
    }
}
