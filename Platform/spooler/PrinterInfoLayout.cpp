// PRINTER_INFO_1W / _2W / _8W layout in the caller's buffer.
#include "Platform/spooler/PrinterInfoLayout.h"

#include <cstring>
#include <limits>
#include <string>

#include "Platform/spooler/Winspool.h"

namespace {

// Places variable parts after the structures. With no buffer it only counts,
// so the size query and the fill share one layout and cannot disagree.
class Layout {
public:
    Layout(BYTE* base, size_t structBytes) : m_base(base), m_end(structBytes) {}

    LPWSTR Text(std::u16string_view text) {
        Align(alignof(WCHAR));
        const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
        LPWSTR at = nullptr;
        if (m_base) {
            at = reinterpret_cast<LPWSTR>(m_base + m_end);
            std::memcpy(at, text.data(), text.size() * sizeof(WCHAR));
            at[text.size()] = 0;
        }
        m_end += bytes;
        return at;
    }

    LPDEVMODEW DevMode(std::span<const uint8_t> devMode) {
        if (devMode.empty()) return nullptr;
        Align(alignof(std::max_align_t));
        LPDEVMODEW at = nullptr;
        if (m_base) {
            std::memcpy(m_base + m_end, devMode.data(), devMode.size());
            at = reinterpret_cast<LPDEVMODEW>(m_base + m_end);
        }
        m_end += devMode.size();
        return at;
    }

    template <class T>
    void Struct(size_t index, const T& value) {
        if (m_base) std::memcpy(m_base + index * sizeof(T), &value, sizeof(T));
    }

    size_t size() const { return m_end; }

private:
    void Align(size_t a) { m_end = (m_end + a - 1) / a * a; }

    BYTE* m_base;
    size_t m_end;
};

size_t StructBytes(DWORD level) {
    switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 8: return sizeof(PRINTER_INFO_8W);
    default: return 0;
    }
}

size_t Lay(DWORD level, std::span<const PrinterRecord> printers, BYTE* buffer) {
    Layout l(buffer, StructBytes(level) * printers.size());
    for (size_t i = 0; i < printers.size(); ++i) {
        const PrinterRecord& p = printers[i];
        if (level == 1) {
            PRINTER_INFO_1W s{};
            s.Flags = PRINTER_ENUM_ICON8;
            s.pDescription = l.Text(p.name + u"," + p.driverName + u"," + p.location);
            s.pName = l.Text(p.name);
            s.pComment = l.Text(p.comment);
            l.Struct(i, s);
        } else if (level == 2) {
            PRINTER_INFO_2W s{};
            s.pServerName = nullptr;
            s.pPrinterName = l.Text(p.name);
            s.pShareName = l.Text(p.shareName);
            s.pPortName = l.Text(p.portName);
            s.pDriverName = l.Text(p.driverName);
            s.pComment = l.Text(p.comment);
            s.pLocation = l.Text(p.location);
            s.pDevMode = l.DevMode(p.devMode);
            s.pSepFile = l.Text(p.sepFile);
            s.pPrintProcessor = l.Text(p.printProcessor);
            s.pDatatype = l.Text(p.datatype);
            s.pParameters = l.Text(p.parameters);
            s.pSecurityDescriptor = nullptr;
            s.Attributes = p.attributes;
            s.Priority = p.priority;
            s.DefaultPriority = p.defaultPriority;
            s.StartTime = p.startTime;
            s.UntilTime = p.untilTime;
            s.Status = p.status;
            s.cJobs = p.jobs;
            s.AveragePPM = p.averagePpm;
            l.Struct(i, s);
        } else if (level == 8) {
            PRINTER_INFO_8W s{};
            s.pDevMode = l.DevMode(p.devMode);
            l.Struct(i, s);
        }
    }
    return l.size();
}

}  // namespace

bool IsGetPrinterLevel(DWORD level) { return level == 1 || level == 2 || level == 8; }
bool IsEnumPrintersLevel(DWORD level) { return level == 1 || level == 2; }

std::optional<DWORD> PrinterInfoSize(DWORD level, std::span<const PrinterRecord> printers) {
    if (StructBytes(level) == 0) return std::nullopt;
    const size_t size = Lay(level, printers, nullptr);
    if (size > std::numeric_limits<DWORD>::max()) return std::nullopt;
    return static_cast<DWORD>(size);
}

void PackPrinterInfo(DWORD level, std::span<const PrinterRecord> printers, BYTE* buffer) {
    Lay(level, printers, buffer);
}
