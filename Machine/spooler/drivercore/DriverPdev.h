// One PDEV of the driver core: the document's DEVMODE with the plug-in's
// private block behind it, the 24-bit top-down BGR surface (a whole page, or
// one band), and the spool stream. The engine side drives it page by page
// in the order the graphics engine calls a printer driver: StartDoc, then
// per page StartPage, the page's drawing onto the surface, and SendPage or
// the bands; EndDoc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Machine/spooler/drivercore/DriverCore.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

class DriverPdev {
public:
    ~DriverPdev();
    DriverPdev(const DriverPdev&) = delete;
    DriverPdev& operator=(const DriverPdev&) = delete;

    // The page in device pixels (landscape documents get a landscape surface).
    int PageWidth() const { return m_pageWidth; }
    int PageHeight() const { return m_pageHeight; }
    const DEVMODEW& PublicDevmode() const { return *PublicPart(); }
    const PrivateDevmode& PrivateBlock() const { return *PrivatePart(); }
    const SURFOBJ& Surface() const { return m_surface; }
    PDEVOBJ Devobj() { return &m_devobj; }

    // The engine's calls. Each answers the hook's (or the core's) result.
    BOOL StartDoc(std::u16string_view docName, DWORD jobId);
    BOOL StartPage();
    // The page as drawn: `height` rows of 0x00RRGGBB pixels, `stride` bytes
    // apart, of the page's size. It reaches the device surface through
    // DrvCopyBits; then the page is sent (or banded: each band copied, then
    // DrvNextBand).
    BOOL SendPage(const uint32_t* pixels, int stride);
    BOOL EndDoc(FLONG flags);

    // The core's own entry points the plug-in called through to, by function
    // index, in order (for tests).
    const std::vector<ULONG>& CoreCalls() const { return m_coreCalls; }
    // FilterGraphics results of the last banded page: rows taken, rows refused.
    size_t RowsTaken() const { return m_rowsTaken; }
    size_t RowsRefused() const { return m_rowsRefused; }

private:
    friend class DriverCore;
    friend struct CoreEntryPoints;
    DriverPdev(DriverCore& core, HANDLE printer, std::u16string printerName, SpoolSink sink);

    // Builds the DEVMODE (defaults, then the document's settings and its
    // private block converted by the plug-in) and the surface.
    bool Setup(std::span<const uint8_t> devmode);
    DEVMODEW* PublicPart() { return reinterpret_cast<DEVMODEW*>(m_devmode.data()); }
    const DEVMODEW* PublicPart() const { return reinterpret_cast<const DEVMODEW*>(m_devmode.data()); }
    PrivateDevmode* PrivatePart() { return reinterpret_cast<PrivateDevmode*>(m_devmode.data() + sizeof(DEVMODEW)); }
    const PrivateDevmode* PrivatePart() const {
        return reinterpret_cast<const PrivateDevmode*>(m_devmode.data() + sizeof(DEVMODEW));
    }
    void Whiten(int rows);
    BOOL SendBands(SURFOBJ& page);

    DriverCore& m_core;
    HANDLE m_printer;
    std::u16string m_printerName;
    SpoolSink m_sink;
    DRVPROCS m_procs{};
    DEVOBJ m_devobj{};
    // The public DEVMODE with the private block right behind it, 8-aligned.
    std::vector<uint8_t> m_devmode;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_surfaceRows = 0;  // the page's height, or the band's
    std::vector<uint8_t> m_bits;
    SURFOBJ m_surface{};
    bool m_enabled = false;
    // Banding: the band's first page row.
    int m_bandTop = 0;
    std::vector<ULONG> m_coreCalls;
    size_t m_rowsTaken = 0;
    size_t m_rowsRefused = 0;
};
