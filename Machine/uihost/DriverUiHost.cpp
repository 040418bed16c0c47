// The driver's UI core: loading the plug-in, its DEVMODE requests, and the
// document and printer sheets.
#include "Machine/uihost/DriverUiHost.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/module/Module.h"
#include "Platform/print/DevmodeBytes.h"
#include "Platform/print/PrinterDescription.h"
#include "Platform/printdriver/Heap.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/sync/Interlocked.h"
#include "Platform/ui/WinUser.h"

namespace {

// The largest private block the driver makes room for.
constexpr DWORD kMaxPrivateBytes = 64 * 1024;
// A public part must reach at least through dmFields to be read.
constexpr size_t kMinPublicBytes = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The driver's service interface: published to the plug-in, which may hold it.
class DriverServices final : public IPrintOemDriverUI {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IPrintOemDriverUI) {
            *object = static_cast<IPrintOemDriverUI*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&m_cRef);
        // The object deletes itself when the count reaches zero; its destructor is private, and
        // the friend default_delete lets this unique_ptr run it. `left` is read before the object
        // goes, so the return value stays valid.
        if (left == 0) std::unique_ptr<DriverServices> last(this);
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, LPCSTR, PVOID, DWORD, PDWORD, PDWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, LPCSTR, LPCSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }

private:
    friend struct std::default_delete<DriverServices>;
    ~DriverServices() override = default;
    // The count starts at one: that reference belongs to whoever created the object, which here is
    // m_services, and ReleaseServices gives it back.
    LONG m_cRef = 1;
};

// This is the deleter of m_services. It hands the reference back through Release instead of
// deleting, because the plug-in may still hold its own references.
void ReleaseServices(IPrintOemDriverUI* services) {
    if (services) services->Release();
}

// The driver's own document settings, in the order its page lists them.
struct ItemSpec {
    const char16_t* name;
    BYTE dmPubId;
};
constexpr ItemSpec kDocumentItems[] = {
    {u"Orientation", DMPUB_ORIENTATION}, {u"Copies", DMPUB_COPIES_COLLATE},  {u"Paper size", DMPUB_FORMNAME},
    {u"Paper source", DMPUB_DEFSOURCE},  {u"Print quality", DMPUB_PRINTQUALITY}, {u"Color", DMPUB_COLOR},
    {u"Color matching", DMPUB_ICMMETHOD}, {u"Rendering intent", DMPUB_ICMINTENT}, {u"Media type", DMPUB_MEDIATYPE},
    {u"Pages per sheet", DMPUB_NUP},     {u"Page order", DMPUB_PAGEORDER},
};
constexpr ItemSpec kPrinterItems[] = {{u"Paper size", DMPUB_FORMNAME}, {u"Print quality", DMPUB_PRINTQUALITY}};

std::u16string ItemValue(BYTE dmPubId, const DEVMODEW& dm) {
    switch (dmPubId) {
    case DMPUB_ORIENTATION: return dm.dmOrientation == DMORIENT_LANDSCAPE ? u"Landscape" : u"Portrait";
    case DMPUB_COPIES_COLLATE: {
        std::u16string copies;
        // Digits are built from the lowest up and each is inserted at the front. For 23 copies the
        // loop adds '3', then '2', giving "23". A count of zero or less shows as "1".
        for (int n = std::max<int>(dm.dmCopies, 1); n; n /= 10) copies.insert(copies.begin(), char16_t(u'0' + n % 10));
        return copies;
    }
    // Paper size, quality and pages per sheet show fixed text, whatever the DEVMODE holds.
    case DMPUB_FORMNAME: return u"4 x 6 in";
    case DMPUB_PRINTQUALITY: return u"300 dpi";
    case DMPUB_COLOR: return dm.dmColor == DMCOLOR_MONOCHROME ? u"Monochrome" : u"Color";
    case DMPUB_NUP: return u"1";
    default: return u"Automatic";
    }
}

// The driver's page of the document sheet: its settings that the plug-in left shown.
DialogTemplate LayoutPage(const std::vector<DriverItem>& items, const DEVMODEW& dm) {
    DialogTemplate t;
    t.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
    t.cx = 252;
    t.cy = 218;
    t.caption = u"Layout";
    t.pointSize = 8;
    t.typeface = u"MS Shell Dlg";
    short y = 10;
    for (const DriverItem& item : items) {
        // A hidden item adds no line and does not move y on, so the lines that are shown stay
        // packed together.
        if (item.flags & (OPTIF_HIDE | OPTIF_EXT_HIDE)) continue;
        DialogItemTemplate line;
        line.windowClass = u"Static";
        line.text = item.name + u": " + ItemValue(item.dmPubId, dm);
        line.style = SS_LEFT | WS_VISIBLE | ((item.flags & (OPTIF_DISABLED | OPTIF_EXT_DISABLED)) ? WS_DISABLED : 0);
        line.x = 10;
        line.y = y;
        line.cx = 232;
        line.cy = 10;
        t.items.push_back(line);
        // Each shown line sits 14 dialog units below the one before. The third shown line is at y
        // = 10 + 2 × 14 = 38.
        y = static_cast<short>(y + 14);
    }
    return t;
}

// The page handles nothing. It answers TRUE only to WM_INITDIALOG, so the dialog manager sets the
// default focus.
INT_PTR CALLBACK LayoutPageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The printer's defaults as every part of printing takes them, named for the printer.
DEVMODEW DriverDefaults(const std::u16string& printer) {
    DEVMODEW dm = DefaultPrinterDevmode();
    CopyWide(dm.dmDeviceName, CCHDEVICENAME, printer);
    return dm;
}

}  // namespace

std::span<const uint8_t> PrivateBlockOf(std::span<const uint8_t> devmode) {
    // There must be at least a whole DEVMODEW before dmSize and dmDriverExtra are read. memcpy
    // reads them without assuming the bytes are aligned.
    if (devmode.size() < sizeof(DEVMODEW)) return {};
    WORD size = 0, extra = 0;
    std::memcpy(&size, devmode.data() + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, devmode.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    // The block starts at dmSize, not at sizeof(DEVMODEW). For dmSize 220, dmDriverExtra 100 and
    // 320 bytes, the view is bytes 220 to 319. A 319-byte buffer gives an empty view instead.
    if (size < kMinPublicBytes || size_t(size) + extra > devmode.size()) return {};
    return devmode.subspan(size, extra);
}

std::span<uint8_t> PrivateBlockOf(std::span<uint8_t> devmode) {
    const auto view = PrivateBlockOf(std::span<const uint8_t>(devmode));
    // The const overload finds the block. Its offset from the start is then reapplied to the
    // writable span.
    return view.empty() ? std::span<uint8_t>() : devmode.subspan(static_cast<size_t>(view.data() - devmode.data()), view.size());
}

std::unique_ptr<DriverUiHost> DriverUiHost::Load(std::u16string_view moduleName, HRESULT* error) {
    auto fail = [&](HRESULT hr) {
        if (error) *error = hr;
        return nullptr;
    };
    const std::u16string name(moduleName);
    HMODULE module = LoadLibraryW(name.c_str());
    // HRESULT_FROM_WIN32 turns the load failure's last error into the HRESULT that the caller gets
    // through `error`.
    if (!module) return fail(HRESULT_FROM_WIN32(GetLastError()));
    const auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    if (!getClassObject) {
        FreeLibrary(module);
        return fail(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
    }
    void* object = nullptr;
    HRESULT hr = getClassObject(CLSID_OEMUI, IID_IClassFactory, &object);
    IPrintOemUI* plugin = nullptr;
    if (SUCCEEDED(hr)) {
        auto* factory = static_cast<IClassFactory*>(object);
        void* created = nullptr;
        hr = factory->CreateInstance(nullptr, IID_IPrintOemUI, &created);
        // The factory is released whether or not CreateInstance worked. Only the created object's
        // reference is kept.
        factory->Release();
        plugin = SUCCEEDED(hr) ? static_cast<IPrintOemUI*>(created) : nullptr;
    }
    if (!plugin) {
        FreeLibrary(module);
        // A CreateInstance that succeeds but gives no object is reported as E_FAIL.
        return fail(FAILED(hr) ? hr : E_FAIL);
    }
    if (error) *error = S_OK;
    // The private constructor takes over the reference that CreateInstance returned, and adds
    // none. The destructor gives it back.
    return std::unique_ptr<DriverUiHost>(new DriverUiHost(plugin, module));
}

DriverUiHost::DriverUiHost(IPrintOemUI* plugin) : DriverUiHost(plugin, nullptr) {
    // The caller keeps its own reference, so this constructor adds the one that the destructor
    // releases. With no module, the destructor never frees a library.
    if (m_plugin) m_plugin->AddRef();
}

DriverUiHost::DriverUiHost(IPrintOemUI* plugin, HMODULE module)
    : m_plugin(plugin), m_module(module), m_services(new DriverServices, &ReleaseServices) {
    Note("PublishDriverInterface");
    // The service interface is published before any other call. GetInfo's answers below are not
    // kept; only the calls are noted.
    m_plugin->PublishDriverInterface(m_services.get());
    DWORD signature = 0, needed = 0;
    Note("GetInfo(signature)");
    m_plugin->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed);
    DWORD version = 0;
    Note("GetInfo(version)");
    m_plugin->GetInfo(OEMGI_GETVERSION, &version, sizeof version, &needed);
}

DriverUiHost::~DriverUiHost() {
    // The plug-in and the services are released before the module is freed, so no code of the
    // module can run after FreeLibrary.
    if (m_plugin) m_plugin->Release();
    m_services.reset();
    if (!m_module) return;
    // The driver unloads the plug-in once it says it holds nothing.
    const auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(m_module, "DllCanUnloadNow"));
    // A module without DllCanUnloadNow is freed anyway. One that answers anything other than S_OK
    // stays loaded.
    if (!canUnload || canUnload() == S_OK) FreeLibrary(m_module);
}

void DriverUiHost::Note(std::string call) {
    // m_lock lets Calls and LastSheet be read from another thread while a sheet runs on this one.
    std::lock_guard guard(m_lock);
    m_calls.push_back(std::move(call));
}

std::vector<std::string> DriverUiHost::Calls() const {
    std::lock_guard guard(m_lock);
    return m_calls;
}

SheetRecord DriverUiHost::LastSheet() const {
    std::lock_guard guard(m_lock);
    return m_lastSheet;
}

HANDLE DriverUiHost::OpenForUser(const std::u16string& printer) {
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Full access is tried first. When that is refused, the same handle variable is reused for a
    // read-only open.
    if (OpenPrinterW(printer.c_str(), &handle, &all)) return handle;
    PRINTER_DEFAULTSW read{nullptr, nullptr, PRINTER_READ};
    return OpenPrinterW(printer.c_str(), &handle, &read) ? handle : nullptr;
}

std::vector<uint8_t> DriverUiHost::Defaults(HANDLE printer, const std::u16string& name) {
    OEMDMPARAM size{};
    size.cbSize = sizeof size;
    size.hPrinter = printer;
    size.hModule = m_module;
    Note("DevMode(size)");
    // A failed size request, or a claimed size below the extra header or above kMaxPrivateBytes,
    // leaves the plug-in with no block. m_privateSize is shared with Merge and RunSheet, so each
    // sheet or merge calls Defaults first.
    if (FAILED(m_plugin->DevMode(OEMDM_SIZE, &size)) || size.cbBufSize < sizeof(OEM_DMEXTRAHEADER) ||
        size.cbBufSize > kMaxPrivateBytes)
        m_privateSize = 0;
    else
        m_privateSize = size.cbBufSize;
    DEVMODEW dm = DriverDefaults(name);
    dm.dmDriverExtra = static_cast<WORD>(m_privateSize);
    // With a claim of 48 bytes, the DEVMODE is sizeof(DEVMODEW) + 48 bytes. The block starts right
    // after the public part and is zero-filled until the plug-in writes its defaults.
    std::vector<uint8_t> devmode(sizeof(DEVMODEW) + m_privateSize, 0);
    std::memcpy(devmode.data(), &dm, sizeof dm);
    // With no block there is nothing for the plug-in to default, and the public defaults are
    // returned as they are.
    if (m_privateSize == 0) return devmode;
    OEMDMPARAM defaults = size;
    // The public part goes in as both input and output, so any public changes the plug-in makes
    // land in the returned bytes.
    defaults.pPublicDMIn = defaults.pPublicDMOut = reinterpret_cast<DEVMODEW*>(devmode.data());
    defaults.pOEMDMOut = devmode.data() + sizeof(DEVMODEW);
    defaults.cbBufSize = m_privateSize;
    Note("DevMode(default)");
    m_plugin->DevMode(OEMDM_DEFAULT, &defaults);
    return devmode;
}

void DriverUiHost::Merge(HANDLE printer, std::vector<uint8_t>& devmode, std::span<const uint8_t> document) {
    // Bytes that are not a whole DEVMODE change nothing.
    auto parsed = ParseDevmode(document);
    // A null parse leaves `devmode` exactly as Defaults made it, block included.
    if (!parsed) return;
    auto& dm = *reinterpret_cast<DEVMODEW*>(devmode.data());
    SplitDevmode settings{dm, {}};
    SplitDevmode change{parsed->publicPart, {}};
    DEVMODEW merged = MergeDevmode(settings, change).publicPart;
    // Settings the printer cannot take are brought into range.
    if (merged.dmOrientation != DMORIENT_LANDSCAPE) merged.dmOrientation = DMORIENT_PORTRAIT;
    merged.dmCopies = std::clamp<SHORT>(merged.dmCopies, 1, PrinterDescription::kMaxCopies);
    // The device name stays the printer's, whatever the document names.
    std::memcpy(merged.dmDeviceName, dm.dmDeviceName, sizeof merged.dmDeviceName);
    // dmSize and dmDriverExtra describe this buffer, not the document's, so the block is still
    // found right after a whole DEVMODEW.
    merged.dmSize = sizeof(DEVMODEW);
    merged.dmDriverExtra = dm.dmDriverExtra;
    dm = merged;

    const std::vector<uint8_t>& extra = parsed->driverExtra;
    // With no block of the plug-in's, or a document block too short for the header, the plug-in's
    // defaults stay in place.
    if (m_privateSize == 0 || extra.size() < sizeof(OEM_DMEXTRAHEADER)) return;
    // The plug-in reads the block by the size it claims: it gets room for a
    // whole block of its own, and a claim of no more than the document holds.
    std::vector<uint8_t> in(std::max<size_t>(extra.size(), m_privateSize), 0);
    std::memcpy(in.data(), extra.data(), extra.size());
    OEM_DMEXTRAHEADER header;
    std::memcpy(&header, in.data(), sizeof header);
    header.dwSize = std::min<DWORD>(header.dwSize, static_cast<DWORD>(extra.size()));
    std::memcpy(in.data(), &header, sizeof header);
    OEMDMPARAM merge{};
    merge.cbSize = sizeof merge;
    merge.hPrinter = printer;
    merge.hModule = m_module;
    // The plug-in merges the public part in place, inside `devmode`.
    merge.pPublicDMIn = merge.pPublicDMOut = &dm;
    merge.pOEMDMIn = in.data();
    // The plug-in writes the merged block straight over the defaults in `devmode`.
    merge.pOEMDMOut = devmode.data() + sizeof(DEVMODEW);
    merge.cbBufSize = m_privateSize;
    Note("DevMode(merge)");
    m_plugin->DevMode(OEMDM_MERGE, &merge);
}

std::vector<uint8_t> DriverUiHost::DefaultDevmode(const std::u16string& printer) {
    // A printer that can't be opened gives an empty vector. The handle is closed only after every
    // plug-in call that uses it.
    HANDLE handle = OpenForUser(printer);
    if (!handle) return {};
    auto devmode = Defaults(handle, printer);
    ClosePrinter(handle);
    return devmode;
}

std::vector<uint8_t> DriverUiHost::MergedDevmode(const std::u16string& printer, std::span<const uint8_t> document) {
    HANDLE handle = OpenForUser(printer);
    if (!handle) return {};
    auto devmode = Defaults(handle, printer);
    Merge(handle, devmode, document);
    ClosePrinter(handle);
    return devmode;
}

INT_PTR DriverUiHost::RunSheet(HWND owner, const std::u16string& printer, HANDLE handle,
                               std::vector<uint8_t>* devmode) {
    // A DEVMODE to edit means the document sheet; null means the printer sheet.
    const bool document = devmode != nullptr;
    SheetRecord record;
    // One heap per sheet, for the plug-in's allocations. It is destroyed only after the DESTROY
    // call, and everything on it goes with it.
    HANDLE heap = HeapCreate(0, 0, 0);
    std::u16string printerName = printer;
    OEMUIOBJ uiObject{sizeof(OEMUIOBJ), this};
    // The printer sheet works on fresh defaults. Building them also resets m_privateSize for this
    // printer.
    std::vector<uint8_t> printerDevmode = document ? std::vector<uint8_t>() : Defaults(handle, printer);
    std::vector<uint8_t>& publicBytes = document ? *devmode : printerDevmode;
    // publicDm points into the vector, so the vector must not be resized while the plug-in holds
    // it.
    auto* publicDm = reinterpret_cast<DEVMODEW*>(publicBytes.data());

    OEMUIPSPARAM param{};
    param.cbSize = sizeof param;
    param.poemuiobj = &uiObject;
    param.hPrinter = handle;
    // The name is copied into a local because the plug-in takes a non-const pointer.
    param.pPrinterName = printerName.data();
    param.hModule = m_module;
    param.hOEMHeap = heap;
    param.pPublicDM = publicDm;
    // The printer sheet edits no document: the plug-in gets no block there.
    param.pOEMDM = document && m_privateSize ? devmode->data() + sizeof(DEVMODEW) : nullptr;

    // The driver's own items, offered to the plug-in first.
    std::vector<std::u16string> names;
    std::vector<OPTITEM> items;
    // All names are stored before any item takes a pointer to one. Growing `names` afterwards
    // could move its strings and leave the items' pName pointing at freed storage.
    for (const ItemSpec& spec : document ? std::span<const ItemSpec>(kDocumentItems) : std::span<const ItemSpec>(kPrinterItems))
        names.emplace_back(spec.name);
    for (size_t i = 0; i < names.size(); ++i) {
        OPTITEM item{};
        item.cbSize = sizeof item;
        item.Level = 1;
        item.pName = names[i].data();
        // Items line up with `names`, so each index reads the same table that the names came from.
        item.DMPubID = document ? kDocumentItems[i].dmPubId : kPrinterItems[i].dmPubId;
        items.push_back(item);
    }
    OEMCUIPPARAM common{};
    common.cbSize = sizeof common;
    common.poemuiobj = &uiObject;
    common.hPrinter = handle;
    common.pPrinterName = printerName.data();
    common.hModule = m_module;
    common.hOEMHeap = heap;
    common.pPublicDM = publicDm;
    common.pOEMDM = param.pOEMDM;
    common.pDrvOptItems = items.data();
    common.cDrvOptItems = static_cast<DWORD>(items.size());
    Note(document ? "CommonUIProp(document)" : "CommonUIProp(printer)");
    // The plug-in may change the items' Flags here, for example to hide or disable a setting.
    m_plugin->CommonUIProp(document ? OEMCUIP_DOCPROP : OEMCUIP_PRNPROP, &common);
    // The flags are recorded after the plug-in's changes, and LayoutPage reads them to decide
    // which lines to show.
    for (const OPTITEM& item : items) record.driverItems.push_back(DriverItem{item.pName, item.DMPubID, item.Flags});

    CommonPropertySheet sheet;
    if (document) {
        const DialogTemplate layout = LayoutPage(record.driverItems, *publicDm);
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.dwFlags = PSP_DLGINDIRECT;
        page.pResource = &layout;
        page.pfnDlgProc = &LayoutPageProc;
        sheet.AddOwnPage(CreatePropertySheetPageW(&page));
    }

    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Reason = PROPSHEETUI_REASON_INIT;
    // The handle is the sheet object itself; the static ComPropSheet receives it back with each
    // call the plug-in makes.
    info.hComPropSheet = sheet.Handle();
    info.pfnComPropSheet = &CommonPropertySheet::ComPropSheet;
    // lParamInit carries the page parameters, which point at this sheet's heap, DEVMODE and block.
    info.lParamInit = reinterpret_cast<LPARAM>(&param);
    auto sheets = [&](LPARAM lParam) {
        return document ? m_plugin->DocumentPropertySheets(&info, lParam) : m_plugin->DevicePropertySheets(&info, lParam);
    };
    const std::string entry = document ? "DocumentPropertySheets" : "DevicePropertySheets";
    Note(entry + "(init)");
    // The plug-in adds its blocks through pfnComPropSheet during INIT, so the block count is read
    // right after this call.
    record.initResult = sheets(0);
    record.initInfoResult = info.Result;
    for (size_t b = 0; b < sheet.BlockCount(); ++b)
        for (const OPTITEM& item : sheet.BlockItems(b)) record.pluginItems.push_back(item);

    const std::u16string caption = printer + (document ? u" Printing Preferences" : u" Properties");
    // Run gives -1 when neither the driver nor the plug-in added a page. That sheet is still told
    // CANCEL and destroyed below.
    record.result = sheet.Run(caption, owner);

    // Only an OK close reports CPSUI_OK. Both a cancel (0) and a sheet never shown (-1) report
    // CPSUI_CANCEL.
    SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, sheet.Handle(), record.result == 1 ? CPSUI_OK : CPSUI_CANCEL};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    Note(entry + "(set-result)");
    // The plug-in is always called in the order INIT, SET_RESULT, DESTROY, with `info` reused each
    // time and only its Reason changed.
    sheets(reinterpret_cast<LPARAM>(&result));
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    Note(entry + "(destroy)");
    sheets(0);

    record.callbacks = sheet.Callbacks();
    record.setResults = sheet.SetResults();
    // The carrier items lived on the heap; the record keeps copies without their pointers.
    for (OPTITEM& item : record.pluginItems) {
        // These pointers lead into the plug-in's heap, which is destroyed below, so the record
        // keeps only the plain fields.
        item.pName = nullptr;
        item.pOptType = nullptr;
    }
    // HeapCreate may have returned null; then there is nothing to destroy.
    if (heap) HeapDestroy(heap);
    {
        std::lock_guard guard(m_lock);
        // The record is published only at the end, so LastSheet gives the previous sheet until
        // this one is done.
        m_lastSheet = record;
    }
    return record.result;
}

DriverUiHost::DocumentResult DriverUiHost::DocumentProperties(HWND owner, const std::u16string& printer,
                                                              std::span<const uint8_t> document) {
    DocumentResult out;
    HANDLE handle = OpenForUser(printer);
    // A printer that can't be opened gives -1 and an empty DEVMODE.
    if (!handle) return out;
    std::vector<uint8_t> start = Defaults(handle, printer);
    // An empty document keeps the plain defaults.
    if (!document.empty()) Merge(handle, start, document);
    // The sheet edits a copy, so Cancel can return `start` untouched.
    std::vector<uint8_t> working = start;
    out.result = RunSheet(owner, printer, handle, &working);
    out.devmode = out.result == 1 ? working : start;
    ClosePrinter(handle);
    return out;
}

INT_PTR DriverUiHost::PrinterProperties(HWND owner, const std::u16string& printer) {
    HANDLE handle = OpenForUser(printer);
    // A printer that can't be opened reports -1, the same as a sheet with nothing to show.
    if (!handle) return -1;
    const INT_PTR result = RunSheet(owner, printer, handle, nullptr);
    ClosePrinter(handle);
    return result;
}
