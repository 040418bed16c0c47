// The UI plug-in object: what the printer driver's UI core talks to while a
// process shows a document's printing preferences (the document sheet) or
// the printer's properties (the printer sheet). It hides some of the
// driver's own document options, keeps the private DEVMODE block valid and
// adds the colour-correction and status pages to both sheets.
#pragma once

#include <memory>

#include "Platform/printdriver/PrintOemUI.h"
#include "Windows/UIPlugin/PageSet.h"

class OemUiPlugin final : public IPrintOemUI {
public:
    OemUiPlugin();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
    HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) override;
    HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) override;
    HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO pDQPInfo, PDEVMODEW pPublicDM,
                                              PVOID pOEMDM) override;
    HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName,
                                                 WORD wCapability, PVOID pOutput, PDEVMODEW pPublicDM, PVOID pOEMDM,
                                                 DWORD dwOld, DWORD* dwResult) override;
    HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) override;
    HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags,
                                           LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                          LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM,
                                                PVOID pOEMDM, ULONG ulQueryMode, PVOID pvProfileData,
                                                ULONG* pcbProfileData, FLONG* pflProfileData) override;
    HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) override;

    PageSet& GetPageSet() { return *m_pages; }
    bool HoldsDriverInterface() const { return m_driverUI != nullptr; }

    OemUiPlugin(const OemUiPlugin&) = delete;
    OemUiPlugin& operator=(const OemUiPlugin&) = delete;

private:
    // Only Release ends the object.
    friend struct std::default_delete<OemUiPlugin>;
    ~OemUiPlugin() override;

    LONG m_cRef = 1;
    IPrintOemDriverUI* m_driverUI = nullptr;
    std::unique_ptr<PageSet> m_pages;
};

// The driver option items the plug-in hides on the document sheet: paper
// source, colour, colour matching method and intent, media type, pages per
// sheet and page order.
inline constexpr BYTE kHiddenDocumentItems[] = {DMPUB_DEFSOURCE, DMPUB_COLOR,   DMPUB_ICMMETHOD, DMPUB_ICMINTENT,
                                                DMPUB_MEDIATYPE, DMPUB_NUP,     DMPUB_PAGEORDER};
inline constexpr DWORD kHiddenItemFlags = OPTIF_HIDE | OPTIF_DISABLED | OPTIF_EXT_HIDE | OPTIF_EXT_DISABLED;
