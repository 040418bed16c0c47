// Playing spooled pages into the printer driver.
#include "Machine/spooler/printproc/PrintProcessor.h"

#include "Machine/spooler/drivercore/DriverPdev.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/DcRecorder.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/print/PrinterDescription.h"
#include "Platform/print/SpoolFile.h"
#include "Platform/spooler/PrinterHandle.h"
#include "Platform/spooler/Winspool.h"

namespace {

// Draws the page's calls onto a white page of the PDEV's size and sends it.
BOOL PlayPage(DriverPdev& pdev, const SpoolPage& page) {
    const int width = pdev.PageWidth();
    const int height = pdev.PageHeight();
    auto surface = Surface::Create(width, height);
    if (!surface) return FALSE;
    SurfaceDcOptions options;
    options.surface = surface;
    options.clip = RECT{0, 0, width, height};
    options.caps = PrinterDeviceCaps(pdev.PublicDevmode().dmOrientation);
    options.release = DcRelease::eByDeleteDC;
    HDC hdc = CreateSurfaceDC(options);
    if (!hdc) return FALSE;
    // A call the drawing refuses is left out, as the application's own DC
    // left it out.
    for (const DrawCall& call : page.calls) PlayDrawCall(hdc, call);
    DeleteDC(hdc);
    surface->BeginRaw();
    const uint32_t* first = surface->Row(0);
    const int stride = height > 1 ? int(reinterpret_cast<const uint8_t*>(surface->Row(1)) -
                                        reinterpret_cast<const uint8_t*>(first))
                                  : width * 4;
    const BOOL sent = pdev.SendPage(first, stride);
    surface->EndRaw();
    return sent;
}

}  // namespace

bool PrintProcessor::HandlesDatatype(std::u16string_view datatype) {
    return EqualsNoCase(datatype, SpoolFile::kDatatype);
}

DWORD PrintProcessor::PrintDocument(std::u16string_view printerName, DWORD jobId, std::span<const uint8_t> data,
                                    const SpoolSink& output) {
    // The whole document is checked before anything is printed: a document
    // that turns out damaged on page 3 prints no half of itself.
    const auto document = ReadSpoolDocument(data);
    if (!document) return ERROR_INVALID_DATA;
    PrinterHandle printer(printerName, PRINTER_ACCESS_USE);
    if (!printer.get()) return GetLastError();
    DWORD error = ERROR_SUCCESS;
    auto core = DriverCore::Load(m_options, error);
    if (!core) return error;
    auto pdev = core->EnablePdev(printer.get(), printerName, document->devMode, output, error);
    if (!pdev) return error;
    pdev->StartDoc(document->docName, jobId);
    for (const SpoolPage& page : document->pages) {
        if (page.reset) {
            auto fresh = core->ResetPdev(*pdev, page.devMode, error);
            if (!fresh) {
                pdev->EndDoc(ED_ABORTDOC);
                return error;
            }
            pdev = std::move(fresh);
            pdev->StartDoc(document->docName, jobId);
        }
        pdev->StartPage();
        if (!PlayPage(*pdev, page)) {
            pdev->EndDoc(ED_ABORTDOC);
            return ERROR_WRITE_FAULT;
        }
    }
    pdev->EndDoc(0);
    return ERROR_SUCCESS;
}
