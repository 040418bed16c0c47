// The rendering plug-in object's answers to the driver core, and the checks
// on the file names a document's settings give.
#include "Windows/RenderPlugin/OemRenderPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AllocationFaults.h"
#include "Platform/base/LastError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Windows/RenderPlugin/PluginPdev.h"
#include "Windows/RenderPlugin/RenderHooks.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace {

// Holds the one reference Create hands out and drops it at scope end. The object can only end
// through Release, because its destructor is private.
struct PluginRef {
    OemRenderPlugin* plugin = OemRenderPlugin::Create();
    ~PluginRef() { plugin->Release(); }
    OemRenderPlugin* operator->() { return plugin; }
};

// A driver interface that counts its references.
class FakeDriver final : public IPrintOemDriverUni {
public:
    // When answer is false, the fake refuses every interface, which lets a test see how
    // PublishDriverInterface handles a refusal.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (answer && (iid == IID_IPrintOemDriverUni || iid == IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    // Never deletes: the fake lives on the stack, so refs only shows how many references the
    // plug-in still holds.
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
    HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
    ~FakeDriver() override = default;
    bool answer = true;
    int refs = 0;
};

// Clears the whole field first, so shorter text is zero-terminated. Text of N bytes or more fills
// the field and leaves no terminator.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

}  // namespace

TEST(OemRenderPlugin, AnswersItsInterfaceOnly) {
    PluginRef plugin;
    void* object = nullptr;
    ASSERT_EQ(plugin->QueryInterface(IID_IPrintOemUni, &object), S_OK);
    EXPECT_EQ(object, static_cast<IPrintOemUni*>(plugin.plugin));
    // QueryInterface raised the count to 2, so this Release leaves 1: the reference PluginRef
    // still drops.
    EXPECT_EQ(plugin->Release(), 1u);
    EXPECT_EQ(plugin->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST(OemRenderPlugin, GetInfo) {
    PluginRef plugin;
    struct Case {
        DWORD mode;
        DWORD bufferSize;
        bool withNeeded;
        HRESULT result;
        DWORD needed;
        DWORD lastError;  // 0: unchanged
        DWORD value;      // written on success
    };
    // Trace of the second case: an 8-byte buffer for the version gets 4 in *pcbNeeded and 1 in
    // buffer[0]. Publisher info reports 8 bytes needed but fails without touching the last error.
    // An unserved mode or a missing pcbNeeded leaves needed at 99.
    const Case cases[] = {
        {OEMGI_GETSIGNATURE, 4, true, S_OK, 4, 0, kOemSignature},
        {OEMGI_GETVERSION, 8, true, S_OK, 4, 0, 1},
        {OEMGI_GETSIGNATURE, 2, true, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
        {OEMGI_GETVERSION, 0, true, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
        {OEMGI_GETPUBLISHERINFO, 16, true, E_FAIL, 8, 0, 0},
        {OEMGI_GETINTERFACEVERSION, 16, true, E_FAIL, 99, ERROR_INVALID_PARAMETER, 0},
        {OEMGI_GETSIGNATURE, 4, false, E_FAIL, 99, ERROR_INVALID_PARAMETER, 0},
    };
    for (const auto& c : cases) {
        // A seed value that no case sets, so a 0 in lastError can check that GetInfo left the last
        // error alone.
        SetLastError(12345);
        DWORD buffer[2] = {0, 0};
        DWORD needed = 99;
        // A zero bufferSize also passes a null buffer, so the failing cases show that nothing is
        // written.
        EXPECT_EQ(plugin->GetInfo(c.mode, c.bufferSize ? buffer : nullptr, c.bufferSize, c.withNeeded ? &needed : nullptr),
                  c.result)
            << c.mode;
        if (c.withNeeded) {
            EXPECT_EQ(needed, c.needed) << c.mode;
        }
        EXPECT_EQ(GetLastError(), c.lastError ? c.lastError : 12345u) << c.mode;
        EXPECT_EQ(buffer[0], c.value) << c.mode;
    }
}

TEST(OemRenderPlugin, ImplementedMethodsAreNamedExactly) {
    PluginRef plugin;
    // Lower case, a trailing space and the empty name all miss, so matching is exact.
    const std::pair<std::string, HRESULT> cases[] = {
        {"DisableDriver", S_OK},           {"FilterGraphics", S_OK},  {"TTYGetInfo", S_OK},
        {"TextOutAsBitmap", S_OK},         {"filtergraphics", S_FALSE}, {"PublishDriverInterface", S_FALSE},
        {"GetImplementedMethod", S_FALSE}, {"", S_FALSE},             {"DevMode ", S_FALSE},
    };
    for (auto [name, result] : cases) EXPECT_EQ(plugin->GetImplementedMethod(name.data()), result) << name;
    EXPECT_EQ(plugin->GetImplementedMethod(nullptr), S_FALSE);
}

TEST(OemRenderPlugin, HoldsThePublishedDriverInterfaceOnce) {
    FakeDriver driver;
    {
        PluginRef plugin;
        EXPECT_EQ(plugin->PublishDriverInterface(&driver), S_OK);
        // The second publish must not take a second reference: refs stays at 1.
        EXPECT_EQ(plugin->PublishDriverInterface(&driver), S_OK);
        EXPECT_EQ(driver.refs, 1);
        EXPECT_EQ(plugin->DisableDriver(), S_OK);
        EXPECT_EQ(driver.refs, 0);
        // Released by DisableDriver, not again by the destructor.
    }
    EXPECT_EQ(driver.refs, 0);

    FakeDriver refusing;
    refusing.answer = false;
    PluginRef plugin;
    EXPECT_EQ(plugin->PublishDriverInterface(&refusing), E_FAIL);
    EXPECT_EQ(plugin->DriverInterface(), nullptr);
    EXPECT_EQ(plugin->PublishDriverInterface(nullptr), E_FAIL);
}

TEST(OemRenderPlugin, EnableDriverHandsOverTheHooks) {
    PluginRef plugin;
    DRVENABLEDATA ded{};
    // The table comes back with version 0x10000 and 29 entries. The indexes below list the hooks
    // in table order, and every entry has a function.
    ASSERT_EQ(plugin->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof ded, &ded), S_OK);
    EXPECT_EQ(ded.iDriverVersion, 0x10000u);
    ASSERT_EQ(ded.c, 29u);
    const ULONG indexes[] = {24, 35, 34, 33, 32, 58, 57, 12, 13, 19, 18, 20, 23, 14, 15,
                             16, 17, 31, 26, 27, 28, 53, 47, 37, 69, 70, 74, 71, 68};
    for (ULONG i = 0; i < ded.c; ++i) {
        EXPECT_EQ(ded.pdrvfn[i].iFunc, indexes[i]) << i;
        EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << i;
    }
    EXPECT_EQ(plugin->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof ded, nullptr), E_FAIL);
}

TEST(OemRenderPlugin, DevModeAnswersTheBlocksRequests) {
    PluginRef plugin;
    OEMDMPARAM param{};
    // 340 is also the dwSize given to the merge input below, so the size check accepts it.
    ASSERT_EQ(plugin->DevMode(OEMDM_SIZE, &param), S_OK);
    EXPECT_EQ(param.cbBufSize, 340u);
    SetLastError(0);
    EXPECT_EQ(plugin->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(plugin->DevMode(5, &param), E_FAIL);
    // A merge always leaves our header.
    PrivateDevmode in{}, out{};
    // The input has the right size and a filter index but no signature. The output already carries
    // the header that SetOemDevmodeHeader writes.
    in.dwSize = 340;
    in.dwCcIndex = 1;
    SetOemDevmodeHeader(&out);
    param.pOEMDMIn = &in;
    param.pOEMDMOut = &out;
    ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
    EXPECT_EQ(out.dwSignature, kOemSignature);
}

TEST(OemRenderPlugin, PdevsWithoutPlanesRefuseRows) {
    ScopedMachineRoot machine;
    PluginRef plugin;
    DEVOBJ devobj{};
    devobj.dwSize = sizeof devobj;
    PVOID pdevOEM = nullptr;
    // Every GDI argument is null. The plug-in data pointer comes back both through pdevOEM and in
    // devobj.pdevOEM.
    ASSERT_EQ(plugin->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &pdevOEM), S_OK);
    EXPECT_EQ(devobj.pdevOEM, pdevOEM);
    // Until a document gives it planes (as after ResetPDEV) the PDEV takes no rows.
    uint8_t row[30] = {};
    EXPECT_EQ(plugin->FilterGraphics(&devobj, row, sizeof row), S_FALSE);
    // The same DEVOBJ serves as both the old and the new PDEV.
    EXPECT_EQ(plugin->ResetPDEV(&devobj, &devobj), S_OK);
    EXPECT_EQ(plugin->DisablePDEV(&devobj), S_OK);
    EXPECT_EQ(devobj.pdevOEM, nullptr);
    // A PDEV without plug-in data is refused too.
    EXPECT_EQ(plugin->FilterGraphics(&devobj, row, sizeof row), S_FALSE);

    INT result = 5;
    // CommandCallback answers S_OK and sets the result to 0. Compression is not implemented.
    EXPECT_EQ(plugin->CommandCallback(&devobj, 1, 0, nullptr, &result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(plugin->Compression(&devobj, nullptr, nullptr, 0, 0, &result), E_NOTIMPL);
}

namespace {

// What EnablePDEV answers with the calling thread's allocations refused from
// the (successes + 1)th on, and whether it threw.
struct EnableWithoutMemory {
    HRESULT result = S_OK;
    bool threw = false;
    // The number of allocations that ScopedAllocationFaults refused during the call.
    size_t refused = 0;
};

EnableWithoutMemory EnableRefusingAfter(OemRenderPlugin* plugin, DEVOBJ& devobj, size_t successes) {
    EnableWithoutMemory enabled;
    PVOID pdevOEM = nullptr;
    // Lets `successes` allocations on this thread through, then refuses the rest until the scope
    // ends.
    ScopedAllocationFaults faults(successes);
    // Any exception leaving EnablePDEV is caught and recorded, so the test can report it instead
    // of crashing.
    try {
        enabled.result = plugin->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &pdevOEM);
    } catch (...) {
        enabled.threw = true;
    }
    enabled.refused = faults.Refused();
    return enabled;
}

}  // namespace

TEST(OemRenderPlugin, PdevsWithoutMemoryFailWithoutThrowing) {
    ScopedMachineRoot machine;
    PluginRef plugin;
    DEVOBJ devobj{};
    devobj.dwSize = sizeof devobj;

    // With no allocation allowed, the very first one fails: EnablePDEV must answer E_FAIL and
    // leave no plug-in data.
    const auto bare = EnableRefusingAfter(plugin.plugin, devobj, 0);
    EXPECT_FALSE(bare.threw);
    EXPECT_GT(bare.refused, 0u);
    EXPECT_EQ(bare.result, E_FAIL);
    EXPECT_EQ(devobj.pdevOEM, nullptr);

    // Memory that runs out while the colour filter is set up fails the PDEV
    // the same way, rather than throwing out into the driver core. The same
    // block naming no filter shows what the PDEV takes before its filter.
    PrivateDevmode block{};
    SetOemDevmodeHeader(&block);
    Put(block.szCcFilterData, "QRNnatK1.tli");
    devobj.pOEMDM = &block;
    PVOID pdevOEM = nullptr;
    // Counts the allocations EnablePDEV makes for a block that names a table but no filter
    // library.
    const size_t before = ThreadAllocations();
    const HRESULT plain = plugin->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &pdevOEM);
    const size_t own = ThreadAllocations() - before;
    ASSERT_EQ(plain, S_OK);
    EXPECT_EQ(plugin->DisablePDEV(&devobj), S_OK);

    Put(block.szCcFilter, "QRNDynCC.dll");
    // The first `own` allocations now succeed, so a refusal falls in what the filter set-up asks
    // for beyond the plain PDEV.
    const auto filtered = EnableRefusingAfter(plugin.plugin, devobj, own);
    EXPECT_FALSE(filtered.threw);
    EXPECT_GT(filtered.refused, 0u);
    EXPECT_EQ(filtered.result, E_FAIL);
    EXPECT_EQ(devobj.pdevOEM, nullptr);
}

TEST(PluginPdev, FilterPathsFromTheBlock) {
    ScopedMachineRoot machine;
    struct Case {
        std::string filter;
        std::string table;
        bool accepted;
    };
    // Both names are accepted only as bare file names. The filter must match its one name,
    // ignoring case, and the table may be empty. A separator, a drive prefix, "." or ".." is
    // refused. The joined path "C:\WINDOWS\system32\" + table is 20 + 235 = 255 bytes plus a
    // terminator, which makes exactly 256.
    const Case cases[] = {
        {"QRNDynCC.dll", "QRNnatK1.tli", true},
        {"qrndyncc.DLL", "QRNgray.tli", true},
        {"QRNDynCC.dll", "", true},
        {"Other.dll", "QRNgray.tli", false},
        {"QRNDynCC.dll\\..", "QRNgray.tli", false},
        {"C:QRNDynCC.dll", "QRNgray.tli", false},
        {"QRNDynCC.dll", "../QRNgray.tli", false},
        {"QRNDynCC.dll", "tables\\QRNgray.tli", false},
        {"QRNDynCC.dll", "D:x.tli", false},
        {"QRNDynCC.dll", "..", false},
        {"QRNDynCC.dll", ".", false},
        {"QRNDynCC.dll", std::string(235, 'a'), true},   // the path just fits in 256 bytes
        {"QRNDynCC.dll", std::string(236, 'a'), false},  // one more does not
    };
    for (const auto& c : cases) {
        PrivateDevmode block{};
        Put(block.szCcFilter, c.filter);
        Put(block.szCcFilterData, c.table);
        const auto paths = CheckedFilterPaths(block.szCcFilter, block.szCcFilterData);
        EXPECT_EQ(paths.has_value(), c.accepted) << c.filter << " " << c.table;
        if (paths) {
            // The table path is narrow text, while the library path is UTF-16.
            EXPECT_EQ(paths->table, "C:\\WINDOWS\\system32\\" + c.table);
            EXPECT_EQ(paths->library, u"C:\\WINDOWS\\system32\\" + std::u16string(c.filter.begin(), c.filter.end()));
        }
    }
    // A name that fills its field has no terminator in it.
    PrivateDevmode full{};
    Put(full.szCcFilter, "QRNDynCC.dll");
    // No terminator anywhere in the table field: CheckedFilterPaths refuses it.
    std::memset(full.szCcFilterData, 'a', sizeof full.szCcFilterData);
    EXPECT_FALSE(CheckedFilterPaths(full.szCcFilter, full.szCcFilterData));
}
