// What the universal printer driver (the driver core) and a rendering
// plug-in exchange: the plug-in's COM interface IPrintOemUni, the driver's
// own interface IPrintOemDriverUni, the PDEV object the driver passes in
// every call, the driver's helper functions (DrvWriteSpoolBuf), and the
// DEVMODE requests that size, fill, convert and merge a plug-in's private
// block of the DEVMODE.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/com/Unknown.h"
#include "Platform/printdriver/Winddi.h"
#include "Platform/spooler/DevMode.h"

// The driver's fixed class ids of its UI and rendering plug-ins.
inline constexpr CLSID CLSID_OEMUI = MakeGuid("ABCE80D7-9F46-11D1-882A-00C04FB961EC");
inline constexpr CLSID CLSID_OEMRENDER = MakeGuid("6D6ABF26-9F38-11D1-882A-00C04FB961EC");

inline constexpr IID IID_IPrintOemUni = MakeGuid("5F4A9C31-2D7B-4E0A-9B61-7C3E1D8F2A40");
inline constexpr IID IID_IPrintOemDriverUni = MakeGuid("5F4A9C32-2D7B-4E0A-9B61-7C3E1D8F2A40");

// The version of the plug-in interface, answered in DRVENABLEDATA.
constexpr ULONG PRINTER_OEMINTF_VERSION = 0x00010000;

struct DEVOBJ;
using PDEVOBJ = DEVOBJ*;

// The driver's helper functions a plug-in may call.
struct DRVPROCS {
    // Writes `cbSize` bytes into the job's spool stream; answers the bytes
    // taken (fewer than given when the stream refused the rest).
    DWORD (*DrvWriteSpoolBuf)(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize);
};
using PDRVPROCS = DRVPROCS*;

// The PDEV as a plug-in sees it; SURFOBJ::dhpdev and every DHPDEV the
// driver passes point to it.
struct DEVOBJ {
    DWORD dwSize;
    PVOID pdevOEM;        // what the plug-in's EnablePDEV answered
    HANDLE hEngine;
    HANDLE hPrinter;      // the printer's spooler handle
    HANDLE hOEM;
    PDEVMODEW pPublicDM;  // the document's public DEVMODE
    PVOID pOEMDM;         // the plug-in's private block of that DEVMODE
    PDRVPROCS pDrvProcs;
};

// The plug-in's private block starts with this header.
struct OEM_DMEXTRAHEADER {
    DWORD dwSize;
    DWORD dwSignature;
    DWORD dwVersion;
};
static_assert(sizeof(OEM_DMEXTRAHEADER) == 12);

// A DEVMODE request of the driver.
struct OEMDMPARAM {
    DWORD cbSize;
    PVOID pdriverobj;
    HANDLE hPrinter;
    HANDLE hModule;
    PDEVMODEW pPublicDMIn;
    PDEVMODEW pPublicDMOut;
    PVOID pOEMDMIn;
    PVOID pOEMDMOut;
    DWORD cbBufSize;
};
using POEMDMPARAM = OEMDMPARAM*;

// DevMode request modes.
constexpr DWORD OEMDM_SIZE = 1;
constexpr DWORD OEMDM_DEFAULT = 2;
constexpr DWORD OEMDM_CONVERT = 3;
constexpr DWORD OEMDM_MERGE = 4;

// GetInfo modes.
constexpr DWORD OEMGI_GETSIGNATURE = 1;
constexpr DWORD OEMGI_GETINTERFACEVERSION = 2;
constexpr DWORD OEMGI_GETVERSION = 3;
constexpr DWORD OEMGI_GETPUBLISHERINFO = 4;

// Objects of the driver's font and image callbacks, which this system's
// plug-in does not implement.
struct IPPARAMS;
struct OEMMEMORYUSAGE;
struct UNIFONTOBJ;
struct FINVOCATION;
using PIPPARAMS = IPPARAMS*;
using POEMMEMORYUSAGE = OEMMEMORYUSAGE*;
using PUNIFONTOBJ = UNIFONTOBJ*;
using PFINVOCATION = FINVOCATION*;

// The driver's interface that it publishes to its plug-ins.
class IPrintOemDriverUni : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize,
                                                       DWORD* pcbWritten) = 0;
};

// A rendering plug-in, in the slot order the driver calls it by.
class IPrintOemUni : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableDriver() = 0;
    // Answers the plug-in's data for the new PDEV in *pDevOem (stored by the
    // driver as DEVOBJ::pdevOEM). pded holds the driver's own entry points.
    virtual HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns,
                                                 HSURF* phsurfPatterns, ULONG cjGdiInfo, GDIINFO* pGdiInfo,
                                                 ULONG cjDevInfo, DEVINFO* pDevInfo, DRVENABLEDATA* pded,
                                                 PVOID* pDevOem) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
    virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImplementedMethod(LPSTR pMethodName) = 0;
    virtual HRESULT STDMETHODCALLTYPE DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount,
                                                      PDWORD pdwParams, INT* piResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ pdevobj, PBYTE pSrcBitmap, PVOID pBitmapInfoHeader,
                                                      PBYTE pColorTable, DWORD dwCallbackID, PIPPARAMS pIPParams,
                                                      PBYTE* ppbResult) = 0;
    // One raster row of a banded page, handed over in place.
    virtual HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ pdevobj, PBYTE pInBuf, PBYTE pOutBuf, DWORD dwInLen,
                                                  DWORD dwOutLen, INT* piResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ pdevobj, PBYTE pHTPattern, DWORD dwHTPatternX,
                                                      DWORD dwHTPatternY, DWORD dwHTNumPatterns,
                                                      DWORD dwCallbackID, PBYTE pResource,
                                                      DWORD dwResourceSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ pdevobj, POEMMEMORYUSAGE pMemoryUsage) = 0;
    virtual HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex, PVOID pOutputBuf,
                                                 DWORD dwSize, DWORD* pcbcNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, HGLYPH hGlyph,
                                                        PDWORD pdwWidth, DWORD* pdwResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD dwType,
                                                    DWORD dwCount, PVOID pGlyph) = 0;
    virtual HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj,
                                                  PFINVOCATION pFInv) = 0;
    virtual HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                                      RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                                      BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) = 0;
};
