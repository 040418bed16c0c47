// What the universal printer driver's user-interface core and a UI plug-in
// exchange: the plug-in's COM interface IPrintOemUI, the driver's service
// interface IPrintOemDriverUI, and the parameter blocks of the document and
// printer sheets (OEMUIPSPARAM) and of the driver's own option items
// (OEMCUIPPARAM). The DEVMODE requests (OEMDMPARAM, OEMDM_*) and the GetInfo
// modes are the ones both plug-ins share (PrintOemUni.h).
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/com/Unknown.h"
#include "Platform/printdriver/Compstui.h"
#include "Platform/printdriver/PrintOemUni.h"
#include "Platform/spooler/DevMode.h"
#include "Platform/ui/UiTypes.h"

inline constexpr IID IID_IPrintOemUI = MakeGuid("A15259D2-4958-4764-AA8B-2DD7131125B5");
inline constexpr IID IID_IPrintOemDriverUI = MakeGuid("589FFCD7-194B-444B-AC75-D782F21E9BFF");

// The driver's private object behind a sheet; plug-ins pass it back untouched.
struct OEMUIOBJ {
    DWORD cbSize;
    PVOID pDriverData;
};
using POEMUIOBJ = OEMUIOBJ*;

// A document sheet (printing preferences) or a printer sheet (properties).
struct OEMUIPSPARAM {
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    PWSTR pPrinterName;
    HANDLE hModule;     // the plug-in's module
    HANDLE hOEMHeap;    // the driver's heap for the plug-in's sheet blocks
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;       // the plug-in's private block; null on the printer sheet
    DWORD dwFlags;
};
using POEMUIPSPARAM = OEMUIPSPARAM*;

using OEMCUIPCALLBACK = LONG(APIENTRY*)(PCPSUICBPARAM, struct OEMCUIPPARAM*);

// The driver's own option items, offered to the plug-in before they are shown.
struct OEMCUIPPARAM {
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    PWSTR pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    DWORD dwFlags;
    POPTITEM pDrvOptItems;
    DWORD cDrvOptItems;
    POPTITEM pOEMOptItems;
    DWORD cOEMOptItems;
    PVOID pOEMUserData;
    OEMCUIPCALLBACK OEMCUIPCallback;
};
using POEMCUIPPARAM = OEMCUIPPARAM*;

// CommonUIProp modes.
constexpr DWORD OEMCUIP_DOCPROP = 1;
constexpr DWORD OEMCUIP_PRNPROP = 2;

// Objects of calls this system's plug-in answers E_NOTIMPL for.
struct DEVQUERYPRINT_INFO;
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;
using FLONG = ULONG;

// The driver's services to a UI plug-in.
class IPrintOemDriverUI : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, LPCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                          PDWORD pcbNeeded, PDWORD pdwOptionsReturned) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE hPrinter, LPCSTR pFeature,
                                                                LPCSTR pOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection,
                                                         DWORD dwMode) = 0;
};

// A UI plug-in, in the slot order the driver calls it by.
class IPrintOemUI : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
    virtual HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) = 0;
    // Both answer a LONG as an HRESULT-shaped result.
    virtual HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO pDQPInfo,
                                                      PDEVMODEW pPublicDM, PVOID pOEMDM) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName,
                                                         WORD wCapability, PVOID pOutput, PDEVMODEW pPublicDM,
                                                         PVOID pOEMDM, DWORD dwOld, DWORD* dwResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags,
                                                   LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                                  LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM,
                                                        PVOID pOEMDM, ULONG ulQueryMode, PVOID pvProfileData,
                                                        ULONG* pcbProfileData, FLONG* pflProfileData) = 0;
    virtual HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam,
                                                           LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap,
                                                          PWSTR pwstrCartridges) = 0;
};
