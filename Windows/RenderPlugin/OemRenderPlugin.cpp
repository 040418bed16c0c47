// The rendering plug-in object.
#include "Windows/RenderPlugin/OemRenderPlugin.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "Platform/base/LastError.h"
#include "Platform/sync/Interlocked.h"
#include "Windows/RenderPlugin/PluginPdev.h"
#include "Windows/RenderPlugin/RenderHooks.h"
#include "Windows/UIPlugin/devmode/DriverDataDefaults.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace {

// The value GetInfo reports for OEMGI_GETVERSION.
constexpr DWORD kPluginVersion = 1;

// Every method of IPrintOemUni but PublishDriverInterface and
// GetImplementedMethod, whether or not it does any work.
constexpr std::string_view kImplementedMethods[] = {
    "CommandCallback", "Compression",     "DevMode",         "DisableDriver",   "DisablePDEV",
    "DownloadCharGlyph", "DownloadFontHeader", "DriverDMS",  "EnableDriver",    "EnablePDEV",
    "FilterGraphics",  "GetInfo",         "HalftonePattern", "ImageProcessing", "MemoryUsage",
    "OutputCharStr",   "ResetPDEV",       "SendFontCmd",     "TextOutAsBitmap", "TTDownloadMethod",
    "TTYGetInfo",
};

}  // namespace

// Allocation failure gives a null result instead of an exception, so the caller must check for
// null.
OemRenderPlugin* OemRenderPlugin::Create() {
    try {
        return std::unique_ptr<OemRenderPlugin>(new OemRenderPlugin).release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Releases the driver interface taken in PublishDriverInterface, unless DisableDriver has already
// released and cleared it.
OemRenderPlugin::~OemRenderPlugin() {
    if (m_driver) m_driver->Release();
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPrintOemUni) {
        *object = static_cast<IPrintOemUni*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE OemRenderPlugin::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

// When the count reaches zero, the unique_ptr deletes this object at the end of the block, so
// nothing after it may touch members; the return uses only the local.
ULONG STDMETHODCALLTYPE OemRenderPlugin::Release() {
    const LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0) {
        std::unique_ptr<OemRenderPlugin> last(this);
        return 0;
    }
    return static_cast<ULONG>(left);
}

// pcbNeeded is required in every mode. For signature and version it is set before the buffer
// check, so a caller with a missing or small buffer still learns that 4 bytes are needed.
// Publisher info reports 8 bytes but always fails. Other modes fail with ERROR_INVALID_PARAMETER.
HRESULT STDMETHODCALLTYPE OemRenderPlugin::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
    if (!pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    switch (dwMode) {
    case OEMGI_GETSIGNATURE:
    case OEMGI_GETVERSION: {
        *pcbNeeded = sizeof(DWORD);
        if (!pBuffer || cbSize < sizeof(DWORD)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return E_FAIL;
        }
        const DWORD value = dwMode == OEMGI_GETSIGNATURE ? kOemSignature : kPluginVersion;
        std::memcpy(pBuffer, &value, sizeof value);
        return S_OK;
    }
    case OEMGI_GETPUBLISHERINFO:
        *pcbNeeded = 8;
        return E_FAIL;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
}

// A null parameter block reaches ProcessOemDevmode as a null request. Otherwise bufSize points
// into the caller's block, so a size written through it reaches the caller.
HRESULT STDMETHODCALLTYPE OemRenderPlugin::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
    DevmodeRequest request;
    if (pOemDMParam) {
        request.printer = pOemDMParam->hPrinter;
        request.in = static_cast<const PrivateDevmode*>(pOemDMParam->pOEMDMIn);
        request.out = static_cast<PrivateDevmode*>(pOemDMParam->pOEMDMOut);
        request.bufSize = &pOemDMParam->cbBufSize;
    }
    return ProcessOemDevmode(dwMode, pOemDMParam ? &request : nullptr, ReadDevmodeDefaults);
}

// Hands the engine the plug-in's hook table and its entry count.
HRESULT STDMETHODCALLTYPE OemRenderPlugin::EnableDriver(DWORD, DWORD, PDRVENABLEDATA pded) {
    if (!pded) return E_FAIL;
    pded->iDriverVersion = PRINTER_OEMINTF_VERSION;
    pded->c = kHookCount;
    // The engine only reads the table.
    pded->pdrvfn = const_cast<DRVFN*>(kHookTable);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::DisableDriver() {
    // Cleared, so that the destructor does not release it a second time.
    if (IPrintOemDriverUni* driver = std::exchange(m_driver, nullptr)) driver->Release();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::EnablePDEV(PDEVOBJ pdevobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG,
                                                      DEVINFO*, DRVENABLEDATA* pded, PVOID* pDevOem) {
    if (!pdevobj) return E_FAIL;
    std::unique_ptr<PluginPdev> pdev;
    // Memory can run out anywhere in the set-up (paths, names, the table's
    // load); the driver core hears E_FAIL, never an exception.
    try {
        // CreatePluginPdev can fail by returning null or by throwing; both end in E_FAIL with
        // nothing stored in the PDEV.
        pdev = CreatePluginPdev(pdevobj, pded);
    } catch (const std::exception&) {
        return E_FAIL;
    }
    if (!pdev) return E_FAIL;
    // The PDEV owns its plug-in data until DisablePDEV.
    pdevobj->pdevOEM = pdev.release();
    // pDevOem is optional; when given, it receives the same pointer stored in pdevOEM.
    if (pDevOem) *pDevOem = pdevobj->pdevOEM;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::DisablePDEV(PDEVOBJ pdevobj) {
    DestroyPluginPdev(pdevobj);
    return S_OK;
}

// Nothing is carried from the old PDEV to the new one.
HRESULT STDMETHODCALLTYPE OemRenderPlugin::ResetPDEV(PDEVOBJ, PDEVOBJ) { return S_OK; }

// The first interface obtained is kept, and later calls succeed without querying again. A failed
// query leaves none held and returns E_FAIL. The interface is released in DisableDriver or the
// destructor.
HRESULT STDMETHODCALLTYPE OemRenderPlugin::PublishDriverInterface(IUnknown* pIUnknown) {
    if (m_driver) return S_OK;
    void* driver = nullptr;
    if (!pIUnknown || FAILED(pIUnknown->QueryInterface(IID_IPrintOemDriverUni, &driver)) || !driver) {
        m_driver = nullptr;
        return E_FAIL;
    }
    m_driver = static_cast<IPrintOemDriverUni*>(driver);
    return S_OK;
}

// The name must match a listed method exactly, case included; a null name and any unlisted name
// give S_FALSE.
HRESULT STDMETHODCALLTYPE OemRenderPlugin::GetImplementedMethod(LPSTR pMethodName) {
    if (!pMethodName) return S_FALSE;
    const std::string_view name(pMethodName);
    for (std::string_view known : kImplementedMethods) {
        if (name == known) return S_OK;
    }
    return S_FALSE;
}

// Listed as implemented, but it does no work and returns E_NOTIMPL, like the font, halftone,
// compression and memory methods below.
HRESULT STDMETHODCALLTYPE OemRenderPlugin::DriverDMS(PVOID, PVOID, DWORD, PDWORD) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemRenderPlugin::CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* piResult) {
    // The result pointer is optional; when given, it always receives 0.
    if (piResult) *piResult = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::ImageProcessing(PDEVOBJ, PBYTE, PVOID, PBYTE, DWORD, PIPPARAMS, PBYTE*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) {
    // Nothing goes to the printer here: the page is written at its last band.
    return TakeBandRow(pdevobj, pBuf, dwLen) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemRenderPlugin::HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemRenderPlugin::TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemRenderPlugin::DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemRenderPlugin::DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD, DWORD*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemRenderPlugin::OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OemRenderPlugin::SendFontCmd(PDEVOBJ, PUNIFONTOBJ, PFINVOCATION) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemRenderPlugin::TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                                           BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return E_NOTIMPL;
}
