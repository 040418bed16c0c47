// Reading a printer change notification's information.
#include "Apps/Vigilo/PrinterChangeReport.h"

#include <algorithm>

namespace {

// The entry's text up to its terminator or the end of its bytes; empty when
// it is no name the watcher takes.
std::u16string NameOf(const PRINTER_NOTIFY_INFO_DATA& entry) {
    if (entry.Type != PRINTER_NOTIFY_TYPE || entry.Field != PRINTER_NOTIFY_FIELD_PRINTER_NAME) return {};
    const auto* text = static_cast<const WCHAR*>(entry.NotifyData.Data.pBuf);
    if (!text) return {};
    const size_t chars = entry.NotifyData.Data.cbBuf / sizeof(WCHAR);
    const size_t length = std::find(text, text + chars, u'\0') - text;
    if (length > kMaxWatchedNameChars) return {};
    return std::u16string(text, length);
}

}  // namespace

PrinterChangeReport ReadPrinterChanges(DWORD change, const PRINTER_NOTIFY_INFO* info) {
    PrinterChangeReport report;
    report.change = change;
    if (!info) return report;
    report.discarded = (info->Flags & PRINTER_NOTIFY_INFO_DISCARDED) != 0;
    for (DWORD i = 0; i < info->Count; ++i) {
        std::u16string name = NameOf(info->aData[i]);
        if (name.empty() || std::find(report.names.begin(), report.names.end(), name) != report.names.end()) continue;
        report.names.push_back(std::move(name));
    }
    return report;
}
