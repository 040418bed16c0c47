// A PDEV of the driver core: its DEVMODE, its surface and its pages.
#include "Machine/spooler/drivercore/DriverPdev.h"

#include <algorithm>
#include <cstring>

#include "Platform/print/DevmodeBytes.h"
#include "Platform/print/PrinterDescription.h"

namespace {

// The largest private block the core makes room for.
constexpr DWORD kMaxPrivateBytes = 64 * 1024;

// Maps the surface's bitmap format to bytes per pixel: 32-bit gives 4, 16-bit gives 2 and 8-bit
// gives 1. Any other format counts as 3 bytes, the 24-bit layout, and the stride in Setup is
// worked out from this.
int BytesPerPixel(ULONG format) {
    switch (format) {
    case BMF_32BPP: return 4;
    case BMF_16BPP: return 2;
    case BMF_8BPP: return 1;
    default: return 3;
    }
}

}  // namespace

// Only stores the handles. Nothing is enabled until Setup succeeds, so m_enabled stays false and
// the destructor makes no plug-in call.
DriverPdev::DriverPdev(DriverCore& core, HANDLE printer, std::u16string printerName, SpoolSink sink)
    : m_core(core), m_printer(printer), m_printerName(std::move(printerName)), m_sink(std::move(sink)) {}

// DisablePDEV is called only when EnablePDEV succeeded in Setup.
DriverPdev::~DriverPdev() {
    if (m_enabled) m_core.Plugin().DisablePDEV(&m_devobj);
}

// Answers false when the plug-in's private size is refused or EnablePDEV fails. Either way
// m_enabled stays false.
bool DriverPdev::Setup(std::span<const uint8_t> devmode) {
    IPrintOemUni& plugin = m_core.Plugin();
    // The public part: the document's, or the defaults when it has none that
    // reads; settings the printer cannot take are brought into range.
    SplitDevmode document{DefaultPrinterDevmode(), {}};
    // A devmode that does not parse leaves the printer defaults with an empty private block, so
    // the conversion step below is skipped.
    if (auto parsed = ParseDevmode(devmode)) document = std::move(*parsed);
    DEVMODEW& dm = document.publicPart;
    // Any value other than landscape, including zero or an unknown one, becomes portrait.
    if (dm.dmOrientation != DMORIENT_LANDSCAPE) dm.dmOrientation = DMORIENT_PORTRAIT;
    // This only bounds copies from above, at the printer description's maximum.
    dm.dmCopies = std::min(dm.dmCopies, PrinterDescription::kMaxCopies);

    // The plug-in's private block: its size, its defaults for the printer,
    // then the document's block converted over them.
    OEMDMPARAM size{};
    size.cbSize = sizeof size;
    size.hPrinter = m_printer;
    // The plug-in's size must hold at least its header and at most kMaxPrivateBytes. Otherwise
    // Setup fails before anything is allocated.
    if (FAILED(plugin.DevMode(OEMDM_SIZE, &size)) || size.cbBufSize < sizeof(OEM_DMEXTRAHEADER) ||
        size.cbBufSize > kMaxPrivateBytes)
        return false;
    const DWORD privateBytes = size.cbBufSize;
    // Room is made for the larger of the plug-in's claim and a whole PrivateDevmode, so
    // PrivatePart() is complete even for a smaller claim. The buffer is zero-filled.
    m_devmode.assign(sizeof(DEVMODEW) + std::max<size_t>(privateBytes, sizeof(PrivateDevmode)), 0);
    // dmDriverExtra records the plug-in's own size, not the padded room.
    dm.dmDriverExtra = static_cast<WORD>(privateBytes);
    std::memcpy(PublicPart(), &dm, sizeof dm);

    // Copying the size request keeps its cbSize and hPrinter for the calls that follow.
    OEMDMPARAM defaults = size;
    // In and out are the same public part, so the plug-in adjusts it in place.
    defaults.pPublicDMIn = defaults.pPublicDMOut = PublicPart();
    defaults.pOEMDMOut = PrivatePart();
    defaults.cbBufSize = privateBytes;
    // The result is not looked at. A plug-in that writes nothing leaves the private part zeroed.
    plugin.DevMode(OEMDM_DEFAULT, &defaults);
    // Only a document block that holds at least a header is converted. A shorter or missing one
    // keeps the plug-in's defaults.
    if (document.driverExtra.size() >= sizeof(OEM_DMEXTRAHEADER)) {
        // The plug-in reads the block by the size it claims; it gets room for
        // a whole block, and a claim of no more than the document holds.
        std::vector<uint8_t> in(std::max<size_t>(document.driverExtra.size(), sizeof(PrivateDevmode)), 0);
        std::memcpy(in.data(), document.driverExtra.data(), document.driverExtra.size());
        OEM_DMEXTRAHEADER header;
        std::memcpy(&header, in.data(), sizeof header);
        // Example: a document block of 40 bytes whose header claims 4096 reaches the plug-in
        // claiming 40.
        header.dwSize = std::min<DWORD>(header.dwSize, DWORD(document.driverExtra.size()));
        std::memcpy(in.data(), &header, sizeof header);
        OEMDMPARAM convert = defaults;
        convert.pOEMDMIn = in.data();
        // pOEMDMOut is still the private part from the defaults call, so the converted settings
        // land over the defaults.
        plugin.DevMode(OEMDM_CONVERT, &convert);
    }

    // The surface: the whole page, or one band of it; top-down, rows padded
    // to 4 bytes.
    const SIZE page = PrinterPageSize(dm.dmOrientation);
    m_pageWidth = page.cx;
    m_pageHeight = page.cy;
    const auto& options = m_core.Options();
    // Example: a band height of 0 becomes 1, and 5000 on an 1856-row page becomes 1856.
    m_surfaceRows = options.banded ? std::clamp(options.bandHeight, 1, m_pageHeight) : m_pageHeight;
    // Rows are rounded up to a multiple of 4 bytes: 1249 pixels at 3 bytes is 3747, and 3747
    // becomes 3748.
    const LONG stride = (m_pageWidth * BytesPerPixel(options.surfaceFormat) + 3) & ~3;
    // 0xFF in every byte starts the surface white.
    m_bits.assign(size_t(stride) * size_t(m_surfaceRows), 0xFF);
    m_surface = SURFOBJ{};
    m_surface.dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
    m_surface.sizlBitmap = SIZEL{m_pageWidth, m_surfaceRows};
    m_surface.cjBits = static_cast<ULONG>(m_bits.size());
    m_surface.pvBits = m_bits.data();
    m_surface.pvScan0 = m_bits.data();
    m_surface.lDelta = stride;
    m_surface.iBitmapFormat = options.surfaceFormat;
    m_surface.iType = STYPE_BITMAP;
    m_surface.fjBitmap = BMF_TOPDOWN;

    // The DEVOBJ points into m_devmode, so these pointers stay valid only while that buffer is not
    // reassigned.
    m_devobj.dwSize = sizeof m_devobj;
    m_devobj.hEngine = this;
    m_devobj.hPrinter = m_printer;
    m_devobj.pPublicDM = PublicPart();
    m_devobj.pOEMDM = PrivatePart();
    m_devobj.pDrvProcs = &m_procs;

    PVOID pdevOEM = nullptr;
    DRVENABLEDATA core = m_core.CoreFunctions();
    if (FAILED(plugin.EnablePDEV(&m_devobj, m_printerName.data(), 0, nullptr, 0, nullptr, 0, nullptr, &core,
                                 &pdevOEM)))
        return false;
    // m_enabled is set last, so the destructor disables only a PDEV the plug-in accepted.
    m_devobj.pdevOEM = pdevOEM;
    m_enabled = true;
    return true;
}

void DriverPdev::Whiten(int rows) {
    // Whitens from the first row. rows is clamped to 0..m_surfaceRows, so a negative count whitens
    // nothing.
    const size_t bytes = size_t(m_surface.lDelta) * size_t(std::clamp(rows, 0, m_surfaceRows));
    std::memset(m_bits.data(), 0xFF, bytes);
}

BOOL DriverPdev::StartDoc(std::u16string_view docName, DWORD jobId) {
    auto entry = FunctionAs<PFN_DrvStartDoc>(m_core.Entry(INDEX_DrvStartDoc));
    // The hook takes a non-const name, so the view is copied into a writable string. A missing
    // entry answers FALSE.
    std::u16string name(docName);
    return entry ? entry(&m_surface, name.data(), jobId) : FALSE;
}

BOOL DriverPdev::StartPage() {
    auto entry = FunctionAs<PFN_DrvStartPage>(m_core.Entry(INDEX_DrvStartPage));
    return entry ? entry(&m_surface) : FALSE;
}

BOOL DriverPdev::SendPage(const uint32_t* pixels, int stride) {
    // Wraps the caller's pixels without copying them. They must stay valid until this call
    // returns.
    SURFOBJ page{};
    page.sizlBitmap = SIZEL{m_pageWidth, m_pageHeight};
    page.pvBits = page.pvScan0 = const_cast<uint32_t*>(pixels);
    page.lDelta = stride;
    page.cjBits = static_cast<ULONG>(stride) * static_cast<ULONG>(m_pageHeight);
    page.iBitmapFormat = BMF_32BPP;
    page.iType = STYPE_BITMAP;
    page.fjBitmap = BMF_TOPDOWN;
    if (m_core.Options().banded) return SendBands(page);
    auto copy = FunctionAs<PFN_DrvCopyBits>(m_core.Entry(INDEX_DrvCopyBits));
    RECTL all{0, 0, m_pageWidth, m_pageHeight};
    POINTL origin{0, 0};
    // DrvSendPage is still called when the copy fails. The result is TRUE only when both calls
    // succeed.
    const BOOL drawn = copy ? copy(&m_surface, &page, nullptr, nullptr, &all, &origin) : FALSE;
    auto send = FunctionAs<PFN_DrvSendPage>(m_core.Entry(INDEX_DrvSendPage));
    const BOOL sent = send ? send(&m_surface) : FALSE;
    return drawn && sent;
}

BOOL DriverPdev::SendBands(SURFOBJ& page) {
    // DrvStartBanding sets the first band's origin. Each pass copies m_surfaceRows rows starting
    // at page row band.y, then DrvNextBand moves on. An origin of (-1, -1) ends the page.
    auto start = FunctionAs<PFN_DrvStartBanding>(m_core.Entry(INDEX_DrvStartBanding));
    auto copy = FunctionAs<PFN_DrvCopyBits>(m_core.Entry(INDEX_DrvCopyBits));
    auto next = FunctionAs<PFN_DrvNextBand>(m_core.Entry(INDEX_DrvNextBand));
    POINTL band{0, 0};
    if (!start || !next || !start(&m_surface, &band)) return FALSE;
    BOOL drawn = TRUE;
    // One band more than the page holds is the most a sound core answers.
    for (int bands = 0; bands <= m_pageHeight / m_surfaceRows + 1; ++bands) {
        RECTL rows{0, 0, m_pageWidth, m_surfaceRows};
        POINTL from{0, band.y};
        // A failed copy is remembered but the loop goes on, so the page still completes and then
        // answers FALSE.
        drawn = (copy && copy(&m_surface, &page, nullptr, nullptr, &rows, &from)) && drawn;
        if (!next(&m_surface, &band)) return FALSE;
        if (band.x == -1 && band.y == -1) return drawn;
    }
    return FALSE;
}

BOOL DriverPdev::EndDoc(FLONG flags) {
    auto entry = FunctionAs<PFN_DrvEndDoc>(m_core.Entry(INDEX_DrvEndDoc));
    // flags passes through unchanged, such as ED_ABORTDOC from the print processor.
    return entry ? entry(&m_surface, flags) : FALSE;
}
