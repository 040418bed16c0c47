// The printer driver's core, as the spooler's rendering runs it for a
// rendering plug-in: it loads the plug-in as an in-process COM server, takes
// its hook table, and builds the PDEVs the plug-in renders on, each with its
// DEVMODE, its 24-bit surface and the spool stream its job stream goes to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/module/Module.h"
#include "Platform/printdriver/PrintOemUni.h"

class DriverPdev;

// Where a PDEV's spool writes go: the bytes given, answering how many were
// taken (fewer ends the plug-in's page with a failure).
using SpoolSink = std::function<DWORD(const uint8_t* data, DWORD count)>;

struct DriverCoreOptions {
    // The plug-in's file in the system directory.
    std::u16string pluginFile = u"QRNgdi.dll";
    // Pages in bands of `bandHeight` rows, each row handed to the plug-in's
    // FilterGraphics, instead of one whole-page surface.
    bool banded = false;
    int bandHeight = 256;
    // For tests: a surface format other than 24 bits, and entry points of the
    // core left out of the table it gives the plug-in.
    ULONG surfaceFormat = BMF_24BPP;
    std::vector<ULONG> withoutFunctions;
};

class DriverCore {
public:
    // Loads the plug-in: DllGetClassObject, its IPrintOemUni object, the
    // driver interface published to it, and its hooks. Null with a Win32
    // error: the module's load error, ERROR_PROC_NOT_FOUND without the COM
    // exports, ERROR_INVALID_FUNCTION when the plug-in refuses.
    static std::unique_ptr<DriverCore> Load(const DriverCoreOptions& options, DWORD& error);
    // Disables the driver, releases the plug-in and unloads its module.
    ~DriverCore();
    DriverCore(const DriverCore&) = delete;
    DriverCore& operator=(const DriverCore&) = delete;

    IPrintOemUni& Plugin() { return *m_plugin; }
    const DriverCoreOptions& Options() const { return m_options; }

    // The entry point the engine calls for a function index: the plug-in's
    // hook, or the core's own when the plug-in hooks none.
    PFN Entry(ULONG index) const;
    // The core's own entry points, as they go to the plug-in at EnablePDEV.
    const DRVENABLEDATA& CoreFunctions() const { return m_coreEnable; }

    // A new PDEV for `printer` with the document's DEVMODE bytes (public part
    // and the driver's data behind it; empty for the defaults). Null with
    // ERROR_NOT_ENOUGH_MEMORY when the plug-in refuses the PDEV.
    std::unique_ptr<DriverPdev> EnablePdev(HANDLE printer, std::u16string_view printerName,
                                           std::span<const uint8_t> devmode, SpoolSink sink, DWORD& error);
    // A PDEV for new settings in place of `old` (the plug-in hears ResetPDEV;
    // `old` is disabled when the caller lets it go).
    std::unique_ptr<DriverPdev> ResetPdev(DriverPdev& old, std::span<const uint8_t> devmode, DWORD& error);

    // The driver interface's references held by others (the plug-in), for tests.
    LONG DriverInterfaceReferences() const;

private:
    DriverCore() = default;

    class DriverInterface;

    DriverCoreOptions m_options;
    HMODULE m_module = nullptr;
    IPrintOemUni* m_plugin = nullptr;
    std::unique_ptr<DriverInterface> m_interface;
    DRVENABLEDATA m_hooks{};
    std::vector<DRVFN> m_coreTable;
    DRVENABLEDATA m_coreEnable{};
    bool m_enabled = false;
};
