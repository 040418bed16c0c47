// The UI plug-in object.
#include "Windows/UIPlugin/OemUiPlugin.h"

#include <algorithm>
#include <cstring>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/sync/Interlocked.h"
#include "Windows/UIPlugin/devmode/DriverDataDefaults.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace {

// Reported by GetInfo for OEMGI_GETVERSION.
constexpr DWORD kPluginVersion = 1;

}  // namespace

// The count starts at 1, set in the class, so whoever creates the object holds the first reference
// and must Release it.
OemUiPlugin::OemUiPlugin() : m_pages(std::make_unique<PageSet>()) {}

OemUiPlugin::~OemUiPlugin() {
    // Drops the reference that QueryInterface added in PublishDriverInterface.
    if (m_driverUI) m_driverUI->Release();
}

// Both accepted interfaces get the same pointer and one added reference; any other id clears the
// out pointer and leaves the count as it was.
HRESULT STDMETHODCALLTYPE OemUiPlugin::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPrintOemUI) {
        *object = static_cast<IPrintOemUI*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE OemUiPlugin::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

ULONG STDMETHODCALLTYPE OemUiPlugin::Release() {
    // Only the release whose own decrement reached 0 destroys the object.
    const LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0) {
        // The destructor is private, so deletion goes through the befriended default_delete when
        // this unique_ptr leaves scope.
        std::unique_ptr<OemUiPlugin> last(this);
        return 0;
    }
    return static_cast<ULONG>(left);
}

// Checks run in order: a null pcbNeeded or an unknown mode fails before pcbNeeded is written;
// otherwise pcbNeeded is set to 4 even when the buffer then proves too small, so the caller learns
// the size. Example: OEMGI_GETSIGNATURE with cbSize 2 fails with ERROR_INSUFFICIENT_BUFFER and
// pcbNeeded 4.
HRESULT STDMETHODCALLTYPE OemUiPlugin::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
    if (!pcbNeeded ||
        (dwMode != OEMGI_GETSIGNATURE && dwMode != OEMGI_GETVERSION && dwMode != OEMGI_GETPUBLISHERINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    *pcbNeeded = sizeof(DWORD);
    if (!pBuffer || cbSize < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    DWORD value = 0;
    switch (dwMode) {
    case OEMGI_GETSIGNATURE: value = kOemSignature; break;
    case OEMGI_GETVERSION: value = kPluginVersion; break;
    // OEMGI_GETPUBLISHERINFO passes the first check but lands here, with pcbNeeded reset to 0.
    default:
        *pcbNeeded = 0;
        SetLastError(ERROR_NOT_SUPPORTED);
        return E_FAIL;
    }
    // Copies bytewise, so pBuffer needs no DWORD alignment; only the first 4 bytes are written
    // even when cbSize is larger.
    std::memcpy(pBuffer, &value, sizeof value);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OemUiPlugin::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
    // Without a parameter block ProcessOemDevmode gets a null request and decides the result
    // itself.
    if (!pOemDMParam) return ProcessOemDevmode(dwMode, nullptr, &ReadDevmodeDefaults);
    // cbBufSize is passed by address so an OEMDM_SIZE answer lands directly in the caller's
    // parameter block.
    DevmodeRequest request{pOemDMParam->hPrinter, static_cast<const PrivateDevmode*>(pOemDMParam->pOEMDMIn),
                           static_cast<PrivateDevmode*>(pOemDMParam->pOEMDMOut), &pOemDMParam->cbBufSize};
    return ProcessOemDevmode(dwMode, &request, &ReadDevmodeDefaults);
}

HRESULT STDMETHODCALLTYPE OemUiPlugin::PublishDriverInterface(IUnknown* pIUnknown) {
    // The first published interface is kept; later calls succeed without querying the new object.
    if (m_driverUI) return S_OK;
    void* service = nullptr;
    // A null argument, a failed query or a null result all leave no interface held.
    if (!pIUnknown || pIUnknown->QueryInterface(IID_IPrintOemDriverUI, &service) != S_OK || !service) {
        m_driverUI = nullptr;
        return E_FAIL;
    }
    m_driverUI = static_cast<IPrintOemDriverUI*>(service);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OemUiPlugin::CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
    // Only the document sheet is changed; other modes, a null block or a null item array still
    // return S_OK with nothing touched.
    if (dwMode != OEMCUIP_DOCPROP || !pOemCUIPParam || !pOemCUIPParam->pDrvOptItems) return S_OK;
    for (DWORD i = 0; i < pOemCUIPParam->cDrvOptItems; ++i) {
        OPTITEM& item = pOemCUIPParam->pDrvOptItems[i];
        // Items whose public id is in kHiddenDocumentItems gain the hide and disable flags; their
        // other flags stay set.
        if (std::find(std::begin(kHiddenDocumentItems), std::end(kHiddenDocumentItems), item.DMPubID) !=
            std::end(kHiddenDocumentItems))
            item.Flags |= kHiddenItemFlags;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OemUiPlugin::DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    return m_pages->DocumentPropertySheets(pPSUIInfo, lParam);
}

HRESULT STDMETHODCALLTYPE OemUiPlugin::DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    return m_pages->DevicePropertySheets(pPSUIInfo, lParam);
}

HRESULT STDMETHODCALLTYPE OemUiPlugin::DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OemUiPlugin::DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW, PVOID,
                                                          DWORD, DWORD*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OemUiPlugin::UpgradePrinter(DWORD, PBYTE) { return E_NOTIMPL; }

// Every printer event is accepted without any action.
HRESULT STDMETHODCALLTYPE OemUiPlugin::PrinterEvent(PWSTR, INT, DWORD, LPARAM) { return S_OK; }

HRESULT STDMETHODCALLTYPE OemUiPlugin::DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemUiPlugin::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, PVOID, ULONG*,
                                                         FLONG*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OemUiPlugin::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemUiPlugin::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) { return E_NOTIMPL; }
