// Feeds the printer watcher's reader a notification's information built from
// arbitrary bytes: a flags byte, then entries of type, field, a byte count
// and that many bytes of text, each text in a block of exactly its count, so
// that a read past an entry's bytes is caught. Checks that every name taken
// is a printer-name entry's text up to its terminator, within the limit, and
// taken once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Apps/Vigilo/PrinterChangeReport.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr size_t kMaxEntries = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const DWORD flags = data[0] & 1 ? PRINTER_NOTIFY_INFO_DISCARDED : 0;
    size_t at = 1;
    std::vector<PRINTER_NOTIFY_INFO_DATA> entries;
    std::vector<std::unique_ptr<uint8_t[]>> texts;
    while (at + 4 <= size && entries.size() < kMaxEntries) {
        PRINTER_NOTIFY_INFO_DATA d{};
        d.Type = data[at] % 2;
        d.Field = data[at + 1] % 3;
        const size_t bytes = std::min<size_t>(data[at + 2] | data[at + 3] << 8, size - at - 4);
        at += 4;
        d.NotifyData.Data.cbBuf = static_cast<DWORD>(bytes);
        if (bytes > 0) {
            texts.push_back(std::make_unique<uint8_t[]>(bytes));
            std::memcpy(texts.back().get(), data + at, bytes);
            d.NotifyData.Data.pBuf = texts.back().get();
        }
        at += bytes;
        entries.push_back(d);
    }
    const size_t head = offsetof(PRINTER_NOTIFY_INFO, aData) + std::max<size_t>(entries.size(), 1) *
                                                                     sizeof(PRINTER_NOTIFY_INFO_DATA);
    auto block = std::make_unique<uint64_t[]>(head / 8 + 1);
    auto* info = reinterpret_cast<PRINTER_NOTIFY_INFO*>(block.get());
    info->Version = 2;
    info->Flags = flags;
    info->Count = static_cast<DWORD>(entries.size());
    std::copy(entries.begin(), entries.end(), info->aData);

    const PrinterChangeReport report = ReadPrinterChanges(PRINTER_CHANGE_ALL, info);
    Check(report.discarded == (flags != 0));
    for (size_t i = 0; i < report.names.size(); ++i) {
        const std::u16string& name = report.names[i];
        Check(!name.empty() && name.size() <= kMaxWatchedNameChars);
        Check(name.find(u'\0') == std::u16string::npos);
        Check(std::count(report.names.begin(), report.names.end(), name) == 1);
        const bool fromAnEntry = std::any_of(entries.begin(), entries.end(), [&](const PRINTER_NOTIFY_INFO_DATA& d) {
            if (d.Type != PRINTER_NOTIFY_TYPE || d.Field != PRINTER_NOTIFY_FIELD_PRINTER_NAME) return false;
            const size_t chars = d.NotifyData.Data.cbBuf / sizeof(WCHAR);
            if (chars < name.size()) return false;
            const auto* text = static_cast<const uint8_t*>(d.NotifyData.Data.pBuf);
            const bool ends = chars == name.size() || (text[2 * name.size()] == 0 && text[2 * name.size() + 1] == 0);
            return ends && std::memcmp(text, name.data(), 2 * name.size()) == 0;
        });
        Check(fromAnEntry);
    }
    return 0;
}
