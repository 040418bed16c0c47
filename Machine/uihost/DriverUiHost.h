// The printer driver's user-interface core of the machine, as a UI plug-in
// meets it: the driver loads the plug-in (QRNUI.dll from the system folder)
// through its class factory, publishes its service interface, sizes and
// fills the plug-in's private block of each DEVMODE, offers the plug-in its
// document option items, and builds the document sheet (printing
// preferences) and the printer sheet (properties) from its own page and the
// plug-in's pages, on the common property sheet UI.
//
// A document's DEVMODE is the public part (dmSize bytes) followed by
// dmDriverExtra bytes: the plug-in's private block.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Machine/uihost/CommonPropertySheet.h"
#include "Platform/printdriver/PrintOemUI.h"

// The driver's own document option items, as it offers them to the plug-in.
struct DriverItem {
    std::u16string name;
    BYTE dmPubId;
    DWORD flags;  // after the plug-in's CommonUIProp
};

// What one sheet did, for tests.
struct SheetRecord {
    INT_PTR result = -1;  // 1 OK, 0 cancelled, -1 not shown
    std::vector<DriverItem> driverItems;
    std::vector<CommonPropertySheet::Callback> callbacks;
    std::vector<CommonPropertySheet::SetResult> setResults;
    std::vector<OPTITEM> pluginItems;  // the carrier item of each page the plug-in added
    LONG initResult = 0;               // the plug-in's answer to PROPSHEETUI_REASON_INIT
    ULONG_PTR initInfoResult = 0;      // and the Result it set
};

class DriverUiHost {
public:
    // Loads the plug-in module by name (from the system folder) and creates
    // its object as the driver does; null with `error` set when that fails.
    static std::unique_ptr<DriverUiHost> Load(std::u16string_view moduleName, HRESULT* error = nullptr);
    // Drives a plug-in object of this process; takes one reference.
    explicit DriverUiHost(IPrintOemUI* plugin);
    ~DriverUiHost();
    DriverUiHost(const DriverUiHost&) = delete;
    DriverUiHost& operator=(const DriverUiHost&) = delete;

    IPrintOemUI& Plugin() { return *m_plugin; }
    // The calls made on the plug-in, in order ("GetInfo(signature)", "DevMode(default)" ...).
    std::vector<std::string> Calls() const;

    // The printer's document DEVMODE: the driver's defaults with the
    // plug-in's block of defaults. Empty when the printer can't be opened.
    std::vector<uint8_t> DefaultDevmode(const std::u16string& printer);
    // The defaults with an application's DEVMODE merged over them: its public
    // settings, and its private block as the plug-in merges it.
    std::vector<uint8_t> MergedDevmode(const std::u16string& printer, std::span<const uint8_t> document);

    // The printing preferences of `document` (or of the defaults, when
    // empty), modal on this thread. After OK the document's new DEVMODE,
    // after Cancel the one it came with.
    struct DocumentResult {
        INT_PTR result = -1;
        std::vector<uint8_t> devmode;
    };
    DocumentResult DocumentProperties(HWND owner, const std::u16string& printer, std::span<const uint8_t> document);
    // The printer's properties, modal on this thread: 1 OK, 0 cancelled, -1 not shown.
    INT_PTR PrinterProperties(HWND owner, const std::u16string& printer);

    SheetRecord LastSheet() const;

private:
    DriverUiHost(IPrintOemUI* plugin, HMODULE module);
    void Note(std::string call);
    // A handle on the printer with the most rights the user has; null when it can't be opened.
    HANDLE OpenForUser(const std::u16string& printer);
    std::vector<uint8_t> Defaults(HANDLE printer, const std::u16string& name);
    void Merge(HANDLE printer, std::vector<uint8_t>& devmode, std::span<const uint8_t> document);
    INT_PTR RunSheet(HWND owner, const std::u16string& printer, HANDLE handle, std::vector<uint8_t>* devmode);

    IPrintOemUI* m_plugin = nullptr;
    HMODULE m_module = nullptr;
    std::unique_ptr<IPrintOemDriverUI, void (*)(IPrintOemDriverUI*)> m_services;
    DWORD m_privateSize = 0;
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    SheetRecord m_lastSheet;
};

// The private block of a DEVMODE's bytes (what follows the public part), or
// an empty view for bytes that are not a whole DEVMODE.
std::span<const uint8_t> PrivateBlockOf(std::span<const uint8_t> devmode);
std::span<uint8_t> PrivateBlockOf(std::span<uint8_t> devmode);
