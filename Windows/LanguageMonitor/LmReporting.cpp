// What the port tells the spooler: job status texts and bits, the device ID
// it fetches, keeps and stores, and the values it answers live.
#include <cstring>
#include <vector>

#include "Common/Headers/DeviceId.h"
#include "Common/Headers/PrinterData.h"
#include "Common/Headers/ResourceDLL.h"
#include "Platform/base/Format.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolJobs.h"
#include "Windows/LanguageMonitor/LmPort.h"

namespace {

constexpr char16_t kDeviceIdValue[] = u"DEVICE_ID";
constexpr char16_t kPagesPrintedValue[] = u"CUR_JOB_PAGES_PRINTED";

// The language string that describes a printer error code.
UINT StatusTextNumber(DWORD code) {
    switch (code) {
    case 0: return 19;
    case 0x0001: return 1;
    case 0x0002: case 0x0020: case 0x0200: return 2;
    case 0x0004: return 3;
    case 0x0008: return 4;
    case 0x0080: return 27;
    case 0x1000: return 26;
    case 0x4000: return 8;
    case 0x4400: return 24;
    // 30 (busy at the start of a document) is asked for by number.
    case 30: return 30;
    default: return 5;
    }
}

}  // namespace

bool LmPort::LoadStatusText(DWORD code, WCHAR* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    buffer[0] = 0;
    ResourceDLL language;
    if (!language.Load()) return false;
    const int capacity = static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF));
    return language.LoadString(StatusTextNumber(code), buffer, capacity) > 0;
}

DWORD LmPort::JobStatusForError(DWORD code) { return code == 0x0001 ? JOB_STATUS_PAPEROUT : JOB_STATUS_ERROR; }

bool LmPort::SetJobStatus(const LmJob* job, DWORD bits, const WCHAR* text) {
    if (!job) return false;
    SyncLock lock(job->recordLock);
    auto record = ReadJobRecord(m_printer, job->jobId, 1);
    if (!record || record->size() < sizeof(JOB_INFO_1W)) return false;
    auto* info = reinterpret_cast<JOB_INFO_1W*>(record->data());
    // The record's texts point into `record`; the new text is ours for the
    // call, and the spooler copies it.
    std::u16string copy = text ? std::u16string(WideView(text)) : std::u16string();
    info->pStatus = text ? copy.data() : nullptr;
    info->Status = bits;
    return SetJobW(m_printer, job->jobId, 1, record->data(), 0) != FALSE;
}

void LmPort::StoreDeviceId(const std::string& text) {
    if (!m_printerData) m_printerData = std::make_unique<PrinterData>(m_printer);
    m_printerData->SetDeviceId(text.c_str());
}

std::string LmPort::DeviceIdCache() {
    SyncLock lock(m_deviceIdLock);
    return m_deviceIdCache;
}

BOOL LmPort::RefreshDeviceId() {
    SyncLock lock(m_deviceIdLock);
    if (!m_portMonitor.pfnGetPrinterDataFromPort) return FALSE;
    BYTE reply[kDeviceIdBytes];
    DWORD n = 0;
    const BOOL result = m_portMonitor.pfnGetPrinterDataFromPort(m_portMonitorPort, IOCTL_PAR_QUERY_DEVICE_ID, nullptr,
                                                                nullptr, 0, reinterpret_cast<LPWSTR>(reply),
                                                                kDeviceIdBytes, &n);
    if (result != TRUE || n == 0 || n >= kDeviceIdBytes) return result;
    // The text ends after n bytes, or at a zero byte inside them.
    const std::string text(reinterpret_cast<const char*>(reply), strnlen(reinterpret_cast<const char*>(reply), n));
    // Compared within the first n characters: an ID that is only a shorter
    // form of the one kept counts as unchanged.
    if (std::strncmp(m_deviceIdCache.c_str(), text.c_str(), n) == 0) return result;
    m_deviceIdCache = text;

    DeviceId id;
    int16_t busyValue = 0;
    if (id.Parse(m_deviceIdCache.c_str()) && id.GetBusy(&busyValue)) {
        if (m_busy && busyValue == 0) {
            WCHAR status[kStatusTextChars];
            if (auto job = CurrentJob(); job && LoadStatusText(0, status, kStatusTextChars))
                SetJobStatus(job.get(), 0, status);
        }
        m_busy = busyValue == 1 ? 1 : 0;
    }
    StoreDeviceId(m_deviceIdCache);
    return result;
}

BOOL LmPort::GetPrinterDataFromPort(DWORD controlId, LPWSTR valueName, LPWSTR inBuffer, DWORD inSize,
                                    LPWSTR outBuffer, DWORD outSize, LPDWORD returned) {
    if (!returned) return FALSE;
    *returned = 0;
    CallScope call(*this);
    if (!call.admitted() || !m_portMonitor.pfnGetPrinterDataFromPort) return FALSE;
    if (!valueName)
        return m_portMonitor.pfnGetPrinterDataFromPort(m_portMonitorPort, controlId, nullptr, inBuffer, inSize,
                                                       outBuffer, outSize, returned);
    const std::u16string_view name = WideView(valueName);
    if (name == kDeviceIdValue) {
        const BOOL refreshed = RefreshDeviceId();
        if (refreshed != TRUE) return refreshed;
        const std::string id = DeviceIdCache();
        const DWORD needed = static_cast<DWORD>((id.size() + 1) * sizeof(WCHAR));
        // A value cut to the buffer would pass for the whole device ID: a
        // buffer too small for it and its terminator gets the size needed.
        if (!outBuffer || outSize < needed) {
            *returned = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        *returned = static_cast<DWORD>(CopyNarrowToWide(outBuffer, id.c_str(), outSize / sizeof(WCHAR)) *
                                       sizeof(WCHAR));
        return TRUE;
    }
    if (name == kPagesPrintedValue) {
        const auto job = CurrentJob();
        if (!job) return FALSE;
        const std::u16string text = FormatW(u"%d", {job->pagesPrinted.load()});
        const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
        if (!outBuffer || bytes > outSize) return FALSE;
        std::memcpy(outBuffer, text.c_str(), bytes);
        *returned = bytes;
        return TRUE;
    }
    return FALSE;
}

size_t CopyNarrowToWide(WCHAR* target, const char* source, size_t maximum) {
    size_t i = 0;
    for (; i < maximum; ++i) {
        target[i] = static_cast<unsigned char>(source[i]);
        if (source[i] == 0) return i + 1;
    }
    return i;
}
