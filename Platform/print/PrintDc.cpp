// The printer DC and the document calls.
#include "Platform/print/PrintDc.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/DcRecorder.h"
#include "Platform/print/DevmodeBytes.h"
#include "Platform/print/PrinterDescription.h"
#include "Platform/print/SpoolFile.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolJobs.h"

namespace {

// What a printer DC keeps besides its drawing: the printer, the settings,
// and the document and page being spooled.
class PrinterDcRecorder final : public DcRecorder {
public:
    // idle goes to eInDocument through StartDocW, then to eInPage through StartPage. EndPage
    // returns to eInDocument, and EndDoc or AbortDoc returns to idle.
    enum class Stage { eIdle, eInDocument, eInPage };

    // The recorder owns `printer` from here on: its destructor closes it.
    PrinterDcRecorder(HANDLE printer, SplitDevmode devmode) : m_printer(printer), m_devmode(std::move(devmode)) {}
    ~PrinterDcRecorder() override {
        // A DC deleted in the middle of a document leaves no job behind.
        if (m_stage != Stage::eIdle) AbortPrinter(m_printer);
        ClosePrinter(m_printer);
    }

    HANDLE m_printer;
    SplitDevmode m_devmode;
    Stage m_stage = Stage::eIdle;
    // Encoded spool records for the page being drawn. StartPage fills in an optional eDevMode
    // record and eStartPage, Record adds eDraw records, and SendPage adds eEndPage and writes the
    // lot.
    std::vector<uint8_t> m_page;  // the page's records so far
    // Set when the settings changed since the last page went out.
    bool m_devmodeChanged = false;

protected:
    // Each drawing call on the DC becomes an eDraw spool record appended to m_page.
    void Record(DrawCall call) override {
        // Drawing outside a page is not printed.
        if (m_stage != Stage::eInPage) return;
        SpoolRecord record;
        record.type = SpoolRecordType::eDraw;
        record.draw = std::move(call);
        Append(EncodeSpoolRecord(record));
    }

public:
    void Append(const std::vector<uint8_t>& bytes) { m_page.insert(m_page.end(), bytes.begin(), bytes.end()); }
};

struct PrinterDc {
    std::shared_ptr<DeviceContext> dc;
    std::shared_ptr<PrinterDcRecorder> recorder;
};

// A DC whose extension is not a PrinterDcRecorder gets ERROR_INVALID_HANDLE. When LookupDc itself
// fails, no error is set here.
std::optional<PrinterDc> LookupPrinterDc(HDC hdc) {
    auto dc = LookupDc(hdc);
    if (!dc) return std::nullopt;
    auto recorder = std::dynamic_pointer_cast<PrinterDcRecorder>(dc->m_extension);
    if (!recorder) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    return PrinterDc{std::move(dc), std::move(recorder)};
}

// Any value other than landscape counts as portrait, matching PrinterPageSize.
SHORT OrientationOf(const SplitDevmode& devmode) {
    return devmode.publicPart.dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

// A fresh white page of the settings' size, and the caps to match.
bool NewPage(DeviceContext& dc, const SplitDevmode& devmode) {
    const SHORT orientation = OrientationOf(devmode);
    const SIZE size = PrinterPageSize(orientation);
    auto surface = Surface::Create(size.cx, size.cy);
    if (!surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The old surface and everything drawn on it are replaced by a blank one. The visible area and
    // caps follow the new orientation.
    dc.m_surface = std::move(surface);
    dc.m_visible = dc.m_surface->Bounds();
    dc.m_caps = PrinterDeviceCaps(orientation);
    return true;
}

// The printer's default settings, as the spooler keeps them.
SplitDevmode PrinterDefaults(HANDLE printer) {
    // The first call, with no buffer, only learns the size needed, and its result is ignored. The
    // size must cover PRINTER_INFO_8W before the buffer is cast.
    DWORD needed = 0;
    GetPrinterW(printer, 8, nullptr, 0, &needed);
    if (needed >= sizeof(PRINTER_INFO_8W)) {
        std::vector<BYTE> buffer(needed);
        if (GetPrinterW(printer, 8, buffer.data(), needed, &needed)) {
            const auto* info = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data());
            // A null or malformed pDevMode gives empty bytes or nullopt, and the code falls
            // through to the built-in defaults.
            if (auto parsed = ParseDevmode(DevmodeBytesOf(info->pDevMode))) return *parsed;
        }
    }
    return SplitDevmode{DefaultPrinterDevmode(), {}};
}

// The caller's settings over `base`; `base` alone when the caller's DEVMODE
// is absent or malformed.
SplitDevmode Settings(const SplitDevmode& base, const DEVMODEW* devmode) {
    // The caller's DEVMODE is turned into bytes and parsed before any of its fields are used.
    if (!devmode) return base;
    auto parsed = ParseDevmode(DevmodeBytesOf(devmode));
    return parsed ? MergeDevmode(base, *parsed) : base;
}

// Nothing to write counts as success. A short write counts as failure.
bool Write(HANDLE printer, const std::vector<uint8_t>& bytes) {
    DWORD written = 0;
    return bytes.empty() ||
           (WritePrinter(printer, const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size()), &written) &&
            written == bytes.size());
}

SpoolRecord Simple(SpoolRecordType type) {
    SpoolRecord record;
    record.type = type;
    return record;
}

SpoolRecord DevmodeRecord(SpoolRecordType type, const SplitDevmode& devmode) {
    SpoolRecord record;
    record.type = type;
    record.devMode = DevmodeToBytes(devmode);
    return record;
}

// Ends the page: its records go into the job as one write.
bool SendPage(PrinterDcRecorder& recorder) {
    // eEndPage is appended before sending. m_page is cleared after the move so it is left empty.
    // The stage drops to eInDocument before any spooler call, so a failed send still ends the
    // page.
    recorder.Append(EncodeSpoolRecord(Simple(SpoolRecordType::eEndPage)));
    std::vector<uint8_t> page = std::move(recorder.m_page);
    recorder.m_page.clear();
    recorder.m_stage = PrinterDcRecorder::Stage::eInDocument;
    // Short-circuits: if StartPagePrinter fails, nothing is written.
    return StartPagePrinter(recorder.m_printer) && Write(recorder.m_printer, page) &&
           EndPagePrinter(recorder.m_printer);
}

}  // namespace

HDC WINAPI CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devmode) {
    if (!device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE printer = nullptr;
    // A writable copy, since PRINTER_DEFAULTSW takes a non-const pointer.
    std::u16string datatype = SpoolFile::kDatatype;
    PRINTER_DEFAULTSW defaults{datatype.data(), nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(device, &printer, &defaults)) return nullptr;
    // The settings are the spooler's defaults for the printer with the caller's flagged fields
    // merged over them.
    auto recorder = std::make_shared<PrinterDcRecorder>(printer, Settings(PrinterDefaults(printer), devmode));
    const SIZE size = PrinterPageSize(OrientationOf(recorder->m_devmode));
    auto surface = Surface::Create(size.cx, size.cy);
    // Returning here releases the recorder. Its stage is idle, so its destructor only closes the
    // printer.
    if (!surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SurfaceDcOptions options;
    options.surface = std::move(surface);
    options.clip = RECT{0, 0, size.cx, size.cy};
    options.caps = PrinterDeviceCaps(OrientationOf(recorder->m_devmode));
    // The recorder rides on the DC as its extension. LookupPrinterDc finds it again with
    // dynamic_pointer_cast.
    options.extension = recorder;
    options.release = DcRelease::eByDeleteDC;
    return CreateSurfaceDC(std::move(options));
}

HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* devmode) {
    auto printer = LookupPrinterDc(hdc);
    if (!printer) return nullptr;
    auto& recorder = *printer->recorder;
    if (recorder.m_stage == PrinterDcRecorder::Stage::eInPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Merges over the current settings rather than the defaults, so successive resets add up.
    recorder.m_devmode = Settings(recorder.m_devmode, devmode);
    if (!NewPage(*printer->dc, recorder.m_devmode)) return nullptr;
    // Inside a document, the next StartPage emits an eDevMode record. When idle, the next
    // StartDocW's eDocument record carries the settings anyway.
    if (recorder.m_stage == PrinterDcRecorder::Stage::eInDocument) recorder.m_devmodeChanged = true;
    return hdc;
}

int WINAPI StartDocW(HDC hdc, const DOCINFOW* docInfo) {
    auto printer = LookupPrinterDc(hdc);
    if (!printer) return SP_ERROR;
    auto& recorder = *printer->recorder;
    // Fields beyond what the caller's cbSize covers are not there.
    auto covers = [&](size_t end) { return docInfo && docInfo->cbSize > 0 && size_t(docInfo->cbSize) >= end; };
    const bool hasOutput = covers(offsetof(DOCINFOW, lpszOutput) + sizeof(LPCWSTR)) && docInfo->lpszOutput;
    // Refuses a missing DOCINFOW, an output file, and a second StartDocW before EndDoc or
    // AbortDoc.
    if (!docInfo || hasOutput || recorder.m_stage != PrinterDcRecorder::Stage::eIdle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    std::u16string name;
    if (covers(offsetof(DOCINFOW, lpszDocName) + sizeof(LPCWSTR)) && docInfo->lpszDocName)
        name = docInfo->lpszDocName;
    std::u16string datatype = SpoolFile::kDatatype;
    // Level 1 job info: the document name, no output file, and the spool file's own datatype.
    DOC_INFO_1W info{name.data(), nullptr, datatype.data()};
    const DWORD job = StartDocPrinterW(recorder.m_printer, 1, reinterpret_cast<LPBYTE>(&info));
    if (job == 0) return SP_ERROR;
    SpoolRecord document = DevmodeRecord(SpoolRecordType::eDocument, recorder.m_devmode);
    document.docName = name;
    // The file header and the eDocument record go out as one write before any page.
    std::vector<uint8_t> head = SpoolFileHeader();
    const auto record = EncodeSpoolRecord(document);
    head.insert(head.end(), record.begin(), record.end());
    // The write's error is kept across AbortPrinter, so the caller sees why the write failed.
    if (!Write(recorder.m_printer, head)) {
        const DWORD error = GetLastError();
        AbortPrinter(recorder.m_printer);
        SetLastError(error);
        return SP_ERROR;
    }
    recorder.m_stage = PrinterDcRecorder::Stage::eInDocument;
    // The eDocument record already carries the current settings, so the first page needs no
    // eDevMode record.
    recorder.m_devmodeChanged = false;
    return static_cast<int>(job);
}

int WINAPI StartPage(HDC hdc) {
    auto printer = LookupPrinterDc(hdc);
    if (!printer) return SP_ERROR;
    auto& recorder = *printer->recorder;
    if (recorder.m_stage != PrinterDcRecorder::Stage::eInDocument) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    if (!NewPage(*printer->dc, recorder.m_devmode)) return SP_ERROR;
    recorder.m_page.clear();
    // The eDevMode record precedes eStartPage, because the reader accepts eDevMode only between
    // pages.
    if (recorder.m_devmodeChanged) {
        recorder.Append(EncodeSpoolRecord(DevmodeRecord(SpoolRecordType::eDevMode, recorder.m_devmode)));
        recorder.m_devmodeChanged = false;
    }
    recorder.Append(EncodeSpoolRecord(Simple(SpoolRecordType::eStartPage)));
    recorder.m_stage = PrinterDcRecorder::Stage::eInPage;
    return 1;
}

int WINAPI EndPage(HDC hdc) {
    auto printer = LookupPrinterDc(hdc);
    if (!printer) return SP_ERROR;
    auto& recorder = *printer->recorder;
    if (recorder.m_stage != PrinterDcRecorder::Stage::eInPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // Returns 1 only when all three spooler steps in SendPage succeed.
    return SendPage(recorder) ? 1 : SP_ERROR;
}

int WINAPI EndDoc(HDC hdc) {
    auto printer = LookupPrinterDc(hdc);
    if (!printer) return SP_ERROR;
    auto& recorder = *printer->recorder;
    if (recorder.m_stage == PrinterDcRecorder::Stage::eIdle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // A page left open is sent first, then eEndDoc. The stage goes idle whether or not these
    // succeed.
    bool ok = recorder.m_stage != PrinterDcRecorder::Stage::eInPage || SendPage(recorder);
    ok = ok && Write(recorder.m_printer, EncodeSpoolRecord(Simple(SpoolRecordType::eEndDoc)));
    recorder.m_stage = PrinterDcRecorder::Stage::eIdle;
    if (!ok) {
        // A document without its end would never print; it goes.
        const DWORD error = GetLastError();
        AbortPrinter(recorder.m_printer);
        SetLastError(error);
        return SP_ERROR;
    }
    return EndDocPrinter(recorder.m_printer) ? 1 : SP_ERROR;
}

int WINAPI AbortDoc(HDC hdc) {
    auto printer = LookupPrinterDc(hdc);
    if (!printer) return SP_ERROR;
    auto& recorder = *printer->recorder;
    if (recorder.m_stage == PrinterDcRecorder::Stage::eIdle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // The unsent page is dropped along with the job.
    recorder.m_stage = PrinterDcRecorder::Stage::eIdle;
    recorder.m_page.clear();
    return AbortPrinter(recorder.m_printer) ? 1 : SP_ERROR;
}

bool IsPrinterDc(HDC hdc) {
    // Uses LookupGdiObjectAs instead of LookupPrinterDc, so a wrong handle just gives false with
    // no last error set.
    auto dc = LookupGdiObjectAs<DeviceContext>(hdc);
    return dc && std::dynamic_pointer_cast<PrinterDcRecorder>(dc->m_extension) != nullptr;
}

std::optional<std::vector<uint8_t>> PrinterDcDevmode(HDC hdc) {
    auto printer = LookupPrinterDc(hdc);
    if (!printer) return std::nullopt;
    // Always at the platform's public size, followed by the driver bytes.
    return DevmodeToBytes(printer->recorder->m_devmode);
}
