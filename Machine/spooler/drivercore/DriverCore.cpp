// Loading the rendering plug-in and the core's own entry points.
#include "Machine/spooler/drivercore/DriverCore.h"

#include <algorithm>
#include <cstring>

#include "Machine/spooler/drivercore/DriverPdev.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/sync/Interlocked.h"

// The driver's interface published to the plug-in. It belongs to the core;
// the references only count who holds it.
class DriverCore::DriverInterface final : public IPrintOemDriverUni {
public:
    // Only IUnknown and IPrintOemDriverUni are answered, both with the same pointer, and each
    // answer counts a reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IPrintOemDriverUni) {
            *object = static_cast<IPrintOemDriverUni*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_cRef)); }
    // Release never deletes: DriverCore's unique_ptr owns the object. The count only records
    // holders, and DriverInterfaceReferences reports it.
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(InterlockedDecrement(&m_cRef)); }
    HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize,
                                               DWORD* pcbWritten) override {
        // Goes through the PDEV's own procedure table, which EnablePdev fills with
        // CoreEntryPoints::WriteSpoolBuf.
        if (!pdevobj || !pdevobj->pDrvProcs) return E_FAIL;
        const DWORD written = pdevobj->pDrvProcs->DrvWriteSpoolBuf(pdevobj, pBuffer, cbSize);
        if (pcbWritten) *pcbWritten = written;
        // A short write fails. Example: 100 bytes asked and 60 taken returns E_FAIL, with 60 in
        // *pcbWritten.
        return written == cbSize ? S_OK : E_FAIL;
    }
    LONG References() const { return m_cRef; }

    ~DriverInterface() override = default;

private:
    LONG m_cRef = 0;
};

// The core's own implementations of the entry points the plug-in passes
// through to.
struct CoreEntryPoints {
    // The surface's dhpdev holds the DEVOBJ, and its hEngine holds the DriverPdev. A null at
    // either step gives null, and every entry point then fails.
    static DriverPdev* Of(SURFOBJ* pso) {
        auto* devobj = pso ? reinterpret_cast<PDEVOBJ>(pso->dhpdev) : nullptr;
        return devobj ? static_cast<DriverPdev*>(devobj->hEngine) : nullptr;
    }

    static BOOL StartDoc(SURFOBJ* pso, LPWSTR, DWORD) {
        DriverPdev* pdev = Of(pso);
        if (!pdev) return FALSE;
        // Each entry point appends its index to m_coreCalls, which tests read to see which core
        // functions ran.
        pdev->m_coreCalls.push_back(INDEX_DrvStartDoc);
        return TRUE;
    }

    static BOOL EndDoc(SURFOBJ* pso, FLONG) {
        DriverPdev* pdev = Of(pso);
        if (!pdev) return FALSE;
        pdev->m_coreCalls.push_back(INDEX_DrvEndDoc);
        return TRUE;
    }

    // Every page starts white.
    static BOOL StartPage(SURFOBJ* pso) {
        DriverPdev* pdev = Of(pso);
        if (!pdev) return FALSE;
        pdev->m_coreCalls.push_back(INDEX_DrvStartPage);
        pdev->Whiten(pdev->m_surfaceRows);
        return TRUE;
    }

    // The printer's description asks for no output of the core's own: the
    // plug-in writes the whole job stream.
    static BOOL SendPage(SURFOBJ* pso) {
        DriverPdev* pdev = Of(pso);
        if (!pdev) return FALSE;
        pdev->m_coreCalls.push_back(INDEX_DrvSendPage);
        return TRUE;
    }

    static BOOL StartBanding(SURFOBJ* pso, POINTL* pptl) {
        DriverPdev* pdev = Of(pso);
        if (!pdev || !pptl) return FALSE;
        pdev->m_coreCalls.push_back(INDEX_DrvStartBanding);
        // Banding restarts at the page top with both row counts zeroed and a cleared surface; the
        // first band's origin is (0, 0).
        pdev->m_bandTop = 0;
        pdev->m_rowsTaken = pdev->m_rowsRefused = 0;
        pdev->Whiten(pdev->m_surfaceRows);
        *pptl = POINTL{0, 0};
        return TRUE;
    }

    // Hands the band's rows, top to bottom, to the plug-in one by one, then
    // moves to the next band, or answers (-1, -1) after the last.
    static BOOL NextBand(SURFOBJ* pso, POINTL* pptl) {
        DriverPdev* pdev = Of(pso);
        if (!pdev || !pptl) return FALSE;
        pdev->m_coreCalls.push_back(INDEX_DrvNextBand);
        // The last band may be partial. Example: page height 1000, a 256-row surface and band top
        // 768 give min(256, 232) = 232 rows.
        const int rows = std::min(pdev->m_surfaceRows, pdev->m_pageHeight - pdev->m_bandTop);
        // Each row goes to the plug-in as 3 bytes per pixel of page width; rows are stepped by
        // lDelta, not by that byte count.
        const auto rowBytes = static_cast<DWORD>(pdev->m_pageWidth * 3);
        auto* row = static_cast<uint8_t*>(pso->pvScan0);
        for (int y = 0; y < rows; ++y, row += pso->lDelta) {
            const HRESULT taken = pdev->m_core.Plugin().FilterGraphics(&pdev->m_devobj, row, rowBytes);
            // Only S_OK counts as taken; any other result, S_FALSE included, counts as refused.
            ++(taken == S_OK ? pdev->m_rowsTaken : pdev->m_rowsRefused);
        }
        // The band top moves by the full surface height. Once it reaches the page height, (-1, -1)
        // ends banding; otherwise the surface is cleared for the band at (0, bandTop).
        pdev->m_bandTop += pdev->m_surfaceRows;
        if (pdev->m_bandTop >= pdev->m_pageHeight) {
            *pptl = POINTL{-1, -1};
        } else {
            pdev->Whiten(pdev->m_surfaceRows);
            *pptl = POINTL{0, pdev->m_bandTop};
        }
        return TRUE;
    }

    // Copies an engine bitmap of 0x00RRGGBB pixels onto the device surface.
    static BOOL CopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ*, XLATEOBJ*, RECTL* prclDest, POINTL* pptlSrc) {
        DriverPdev* pdev = Of(dst);
        // The source must be 32 bits per pixel. The destination may be 32 or 24 bits, and any
        // other format fails below.
        if (!pdev || !src || !prclDest || !pptlSrc || src->iBitmapFormat != BMF_32BPP) return FALSE;
        pdev->m_coreCalls.push_back(INDEX_DrvCopyBits);
        const int bytes = dst->iBitmapFormat == BMF_32BPP ? 4 : dst->iBitmapFormat == BMF_24BPP ? 3 : 0;
        if (bytes == 0) return FALSE;
        // The destination rectangle is clipped to the surface; the clip and translation objects
        // are not used.
        const LONG left = std::max<LONG>(prclDest->left, 0);
        const LONG top = std::max<LONG>(prclDest->top, 0);
        const LONG right = std::min<LONG>(prclDest->right, dst->sizlBitmap.cx);
        const LONG bottom = std::min<LONG>(prclDest->bottom, dst->sizlBitmap.cy);
        for (LONG y = top; y < bottom; ++y) {
            // Source coordinates keep their offset from the unclipped rectangle. Example:
            // prclDest->left = -5 and pptlSrc->x = 0 start x at 0 with sx = 5, so clipped-off
            // source pixels are skipped.
            const LONG sy = pptlSrc->y + (y - prclDest->top);
            if (sy < 0 || sy >= src->sizlBitmap.cy) continue;
            const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pvScan0) +
                                                               ptrdiff_t(sy) * src->lDelta);
            uint8_t* out = static_cast<uint8_t*>(dst->pvScan0) + ptrdiff_t(y) * dst->lDelta;
            for (LONG x = left; x < right; ++x) {
                const LONG sx = pptlSrc->x + (x - prclDest->left);
                // Destination pixels whose source lies outside the source bitmap are left as they
                // were.
                if (sx < 0 || sx >= src->sizlBitmap.cx) continue;
                const uint32_t px = in[sx];
                uint8_t* p = out + ptrdiff_t(x) * bytes;
                p[0] = uint8_t(px);        // blue
                p[1] = uint8_t(px >> 8);   // green
                p[2] = uint8_t(px >> 16);  // red
                if (bytes == 4) p[3] = 0;
            }
        }
        return TRUE;
    }

    static DWORD WriteSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size) {
        auto* pdev = pdevobj ? static_cast<DriverPdev*>(pdevobj->hEngine) : nullptr;
        if (!pdev || !buffer || !pdev->m_sink) return 0;
        // The sink's answer is capped at `size`, so the count reported never exceeds what was
        // offered. A missing PDEV, buffer or sink gives 0.
        return std::min(size, pdev->m_sink(static_cast<const uint8_t*>(buffer), size));
    }
};

std::unique_ptr<DriverCore> DriverCore::Load(const DriverCoreOptions& options, DWORD& error) {
    // An early return destroys `core`, and its destructor releases whatever was acquired so far
    // and frees the module.
    std::unique_ptr<DriverCore> core(new DriverCore);
    core->m_options = options;
    core->m_interface = std::make_unique<DriverInterface>();
    core->m_module = LoadLibraryW(options.pluginFile.c_str());
    if (!core->m_module) {
        error = GetLastError();
        return nullptr;
    }
    const auto getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(core->m_module, "DllGetClassObject"));
    if (!getClassObject) {
        error = ERROR_PROC_NOT_FOUND;
        return nullptr;
    }
    void* object = nullptr;
    // A failing HRESULT and a null object both count as refusal.
    if (FAILED(getClassObject(CLSID_OEMRENDER, IID_IClassFactory, &object)) || !object) {
        error = ERROR_INVALID_FUNCTION;
        return nullptr;
    }
    auto* factory = static_cast<IClassFactory*>(object);
    void* plugin = nullptr;
    const HRESULT created = factory->CreateInstance(nullptr, IID_IPrintOemUni, &plugin);
    // The factory is released once the single instance is made; only the plug-in object is kept.
    factory->Release();
    if (FAILED(created) || !plugin) {
        error = ERROR_INVALID_FUNCTION;
        return nullptr;
    }
    core->m_plugin = static_cast<IPrintOemUni*>(plugin);
    // A plug-in that does not take the interface still renders.
    core->m_plugin->PublishDriverInterface(core->m_interface.get());
    // EnableDriver fills m_hooks with the plug-in's hook table, which Entry searches first.
    if (FAILED(core->m_plugin->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof(DRVENABLEDATA), &core->m_hooks))) {
        error = ERROR_INVALID_FUNCTION;
        return nullptr;
    }
    // Set only after a successful EnableDriver, so DisableDriver runs at destruction only when it
    // is owed.
    core->m_enabled = true;

    const DRVFN all[] = {
        {INDEX_DrvStartDoc, AsTableEntry(CoreEntryPoints::StartDoc)},
        {INDEX_DrvEndDoc, AsTableEntry(CoreEntryPoints::EndDoc)},
        {INDEX_DrvStartPage, AsTableEntry(CoreEntryPoints::StartPage)},
        {INDEX_DrvSendPage, AsTableEntry(CoreEntryPoints::SendPage)},
        {INDEX_DrvStartBanding, AsTableEntry(CoreEntryPoints::StartBanding)},
        {INDEX_DrvNextBand, AsTableEntry(CoreEntryPoints::NextBand)},
        {INDEX_DrvCopyBits, AsTableEntry(CoreEntryPoints::CopyBits)},
    };
    // Entries whose index is in withoutFunctions are dropped; the rest keep this order.
    for (const DRVFN& fn : all) {
        const auto& left = options.withoutFunctions;
        if (std::find(left.begin(), left.end(), fn.iFunc) == left.end()) core->m_coreTable.push_back(fn);
    }
    // m_coreEnable points into m_coreTable's buffer, which is not changed after this point.
    core->m_coreEnable = DRVENABLEDATA{PRINTER_OEMINTF_VERSION, ULONG(core->m_coreTable.size()),
                                       core->m_coreTable.data()};
    return core;
}

DriverCore::~DriverCore() {
    // Teardown order: disable the driver, release the plug-in, then unload its module.
    if (m_plugin) {
        if (m_enabled) m_plugin->DisableDriver();
        m_plugin->Release();
    }
    if (m_module) {
        // The plug-in can go once it holds no factory and no lock.
        if (auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(m_module, "DllCanUnloadNow")))
            canUnload();
        FreeLibrary(m_module);
    }
}

PFN DriverCore::Entry(ULONG index) const {
    // The plug-in's hook wins: if both tables list an index, the plug-in's entry is returned. A
    // null hook table is skipped.
    for (ULONG i = 0; m_hooks.pdrvfn && i < m_hooks.c; ++i) {
        if (m_hooks.pdrvfn[i].iFunc == index) return m_hooks.pdrvfn[i].pfn;
    }
    for (const DRVFN& fn : m_coreTable) {
        if (fn.iFunc == index) return fn.pfn;
    }
    return nullptr;
}

LONG DriverCore::DriverInterfaceReferences() const { return m_interface->References(); }

std::unique_ptr<DriverPdev> DriverCore::EnablePdev(HANDLE printer, std::u16string_view printerName,
                                                   std::span<const uint8_t> devmode, SpoolSink sink, DWORD& error) {
    // The PDEV holds the sink; WriteSpoolBuf in its procedure table reaches it through hEngine.
    std::unique_ptr<DriverPdev> pdev(new DriverPdev(*this, printer, std::u16string(printerName), std::move(sink)));
    pdev->m_procs.DrvWriteSpoolBuf = CoreEntryPoints::WriteSpoolBuf;
    // Any Setup failure is reported as ERROR_NOT_ENOUGH_MEMORY.
    if (!pdev->Setup(devmode)) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    return pdev;
}

std::unique_ptr<DriverPdev> DriverCore::ResetPdev(DriverPdev& old, std::span<const uint8_t> devmode, DWORD& error) {
    // The new PDEV reuses the old one's printer, name and a copy of its sink. The plug-in hears
    // ResetPDEV only when the new PDEV was made.
    auto fresh = EnablePdev(old.m_printer, old.m_printerName, devmode, old.m_sink, error);
    if (fresh) m_plugin->ResetPDEV(&old.m_devobj, &fresh->m_devobj);
    return fresh;
}
