// The rendering plug-in object the driver core creates through the class
// factory: its IPrintOemUni methods hand over the hook table, build and free
// each PDEV's plug-in data, answer the DEVMODE requests for the private
// block, and take the raster rows of banded pages.
#pragma once

#include <memory>

#include "Platform/printdriver/PrintOemUni.h"

// A COM object that the driver core reaches only through IUnknown and IPrintOemUni. Its
// constructor and destructor are private, so objects come only from Create, and only the class
// itself or a std::unique_ptr can destroy one. AddRef and Release move m_cRef.
// PublishDriverInterface keeps at most one reference to the core's IPrintOemDriverUni, and
// DisableDriver gives it up. EnablePDEV stores the per-PDEV data that FilterGraphics needs:
// without that data, rows are refused. DisablePDEV frees the data and clears the PDEV's pointer.
class OemRenderPlugin final : public IPrintOemUni {
public:
    // A new object holding one reference, or null when memory runs out.
    static OemRenderPlugin* Create();

    // Answers IID_IPrintOemUni with an added reference. An interface it does not have, such as
    // IID_IClassFactory, gets E_NOINTERFACE and a null pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The signature and the version each need 4 bytes. *pcbNeeded gets 4 even when the buffer is
    // smaller, and the call then fails with ERROR_INSUFFICIENT_BUFFER. OEMGI_GETINTERFACEVERSION
    // or a null pcbNeeded fails with ERROR_INVALID_PARAMETER.
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
    HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
    HRESULT STDMETHODCALLTYPE EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) override;
    HRESULT STDMETHODCALLTYPE DisableDriver() override;
    HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns,
                                         ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo,
                                         DRVENABLEDATA* pded, PVOID* pDevOem) override;
    HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override;
    HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) override;
    // Takes its own reference through the given object's QueryInterface, and only the first time
    // it is called. A null pointer or a refusal gives E_FAIL and leaves nothing held.
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) override;
    // S_OK only for the exact, case-sensitive name of a hook it implements. S_FALSE otherwise,
    // including for null, an empty name, PublishDriverInterface and itself.
    HRESULT STDMETHODCALLTYPE GetImplementedMethod(LPSTR pMethodName) override;
    HRESULT STDMETHODCALLTYPE DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
    HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount, PDWORD pdwParams,
                                              INT* piResult) override;
    HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ pdevobj, PBYTE pSrcBitmap, PVOID pBitmapInfoHeader,
                                              PBYTE pColorTable, DWORD dwCallbackID, PIPPARAMS pIPParams,
                                              PBYTE* ppbResult) override;
    HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) override;
    HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ pdevobj, PBYTE pInBuf, PBYTE pOutBuf, DWORD dwInLen,
                                          DWORD dwOutLen, INT* piResult) override;
    HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ pdevobj, PBYTE pHTPattern, DWORD dwHTPatternX,
                                              DWORD dwHTPatternY, DWORD dwHTNumPatterns, DWORD dwCallbackID,
                                              PBYTE pResource, DWORD dwResourceSize) override;
    HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ pdevobj, POEMMEMORYUSAGE pMemoryUsage) override;
    HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex, PVOID pOutputBuf, DWORD dwSize,
                                         DWORD* pcbcNeeded) override;
    HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) override;
    HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, HGLYPH hGlyph, PDWORD pdwWidth,
                                                DWORD* pdwResult) override;
    HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) override;
    HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD dwType, DWORD dwCount,
                                            PVOID pGlyph) override;
    HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, PFINVOCATION pFInv) override;
    HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                              RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                              BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) override;

    OemRenderPlugin(const OemRenderPlugin&) = delete;
    OemRenderPlugin& operator=(const OemRenderPlugin&) = delete;

    // For tests: the driver interface held, or null.
    IPrintOemDriverUni* DriverInterface() const { return m_driver; }

private:
    // Lets std::unique_ptr<OemRenderPlugin> reach the private destructor.
    friend struct std::default_delete<OemRenderPlugin>;
    OemRenderPlugin() = default;
    ~OemRenderPlugin() override;

    // Starts at 1: the reference that Create returns to its caller.
    LONG m_cRef = 1;
    // Set by the first successful PublishDriverInterface and released by DisableDriver, so the
    // destructor does not release it a second time.
    IPrintOemDriverUni* m_driver = nullptr;
};
