/*
 * Drives OemUiPlugin through the calls a printer driver's UI core makes, checking results,
 * last-error codes, reference counts and what each call writes back. Table-driven cases preset
 * outputs with fill values so a field left unwritten shows up as that fill. Tests of the sheets
 * replace the sheet's function with RecordingSheet, which copies every page the plug-in adds into
 * the SheetRecorder reached through g_sheet, while the Sheets fixture gives each test its own heap
 * and OEMUIPSPARAM. The DevMode and sheet tests run in a ScopedMachineRoot where driver defaults
 * can't be read and no dialog template loads. PropertyPage::SheetCallback is then called directly
 * with the user data captured at INIT.
 */
#include "Windows/UIPlugin/OemUiPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/printdriver/Heap.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace {

// A plug-in object as the driver holds it.
struct Plugin {
    // The new object starts with one reference; the destructor's Release drops it, deleting the
    // object unless the test still holds more.
    Plugin() : object(new OemUiPlugin) {}
    ~Plugin() { object->Release(); }
    OemUiPlugin* operator->() { return object; }
    OemUiPlugin* object;
};

// Buffer and pcbNeeded start as fill values, so a row expecting the fill proves that field was
// never written.
TEST(OemUiPlugin, GetInfoAnswersSignatureAndVersionOnly) {
    Plugin plugin;
    struct Case {
        DWORD mode;
        DWORD bufferSize;
        bool withNeeded;
        HRESULT result;
        DWORD error;
        DWORD needed;
        DWORD value;
    };
    // The rows trace GetInfo: an 8-byte buffer still receives one DWORD, a 2-byte buffer gets
    // needed 4 but no value, publisher info resets needed to 0, and an unaccepted mode or missing
    // pcbNeeded leaves needed at its fill.
    const Case cases[] = {
        {OEMGI_GETSIGNATURE, 4, true, S_OK, 0, 4, kOemSignature},
        {OEMGI_GETVERSION, 8, true, S_OK, 0, 4, 1},
        {OEMGI_GETSIGNATURE, 2, true, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0xAAAAAAAA},
        {OEMGI_GETPUBLISHERINFO, 4, true, E_FAIL, ERROR_NOT_SUPPORTED, 0, 0xAAAAAAAA},
        {OEMGI_GETINTERFACEVERSION, 4, true, E_FAIL, ERROR_INVALID_PARAMETER, 0xBBBB, 0xAAAAAAAA},
        {7, 4, true, E_FAIL, ERROR_INVALID_PARAMETER, 0xBBBB, 0xAAAAAAAA},
        {OEMGI_GETSIGNATURE, 4, false, E_FAIL, ERROR_INVALID_PARAMETER, 0xBBBB, 0xAAAAAAAA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " size " << c.bufferSize);
        DWORD buffer[2] = {0xAAAAAAAA, 0xAAAAAAAA};
        DWORD needed = 0xBBBB;
        // Cleared first so a code left by an earlier row can't satisfy the check.
        SetLastError(0);
        EXPECT_EQ(plugin->GetInfo(c.mode, buffer, c.bufferSize, c.withNeeded ? &needed : nullptr), c.result);
        // Success sets no error code, so only failing rows check it.
        if (c.result != S_OK) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(needed, c.needed);
        EXPECT_EQ(buffer[0], c.value);
    }
    DWORD needed = 0;
    // A null buffer fails the same way as a short one, even when cbSize is large enough.
    EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, nullptr, 4, &needed), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(OemUiPlugin, CommonUIPropHidesTheDriversColourAndPaperItemsOnTheDocumentSheetOnly) {
    Plugin plugin;
    std::vector<OPTITEM> items;
    // One item for each public id from 0 to 17, each starting with just OPTIF_COLLAPSE.
    for (BYTE id = 0; id <= 17; ++id) {
        OPTITEM item{};
        item.DMPubID = id;
        item.Flags = OPTIF_COLLAPSE;
        items.push_back(item);
    }
    OEMCUIPPARAM param{};
    param.pDrvOptItems = items.data();
    param.cDrvOptItems = static_cast<DWORD>(items.size());
    // The printer-sheet mode must leave every item unchanged.
    EXPECT_EQ(plugin->CommonUIProp(OEMCUIP_PRNPROP, &param), S_OK);
    for (const auto& item : items) EXPECT_EQ(item.Flags, OPTIF_COLLAPSE);
    // With a zero count no item is visited, even on the document sheet.
    param.cDrvOptItems = 0;
    EXPECT_EQ(plugin->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
    for (const auto& item : items) EXPECT_EQ(item.Flags, OPTIF_COLLAPSE);
    EXPECT_EQ(plugin->CommonUIProp(OEMCUIP_DOCPROP, nullptr), S_OK);

    param.cDrvOptItems = static_cast<DWORD>(items.size());
    EXPECT_EQ(plugin->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
    // The public ids CommonUIProp is expected to hide; every other id must keep only
    // OPTIF_COLLAPSE.
    const std::vector<BYTE> hidden = {4, 6, 10, 11, 12, 16, 17};
    for (const auto& item : items) {
        const bool hide = std::find(hidden.begin(), hidden.end(), item.DMPubID) != hidden.end();
        // Hidden items carry OPTIF_COLLAPSE plus exactly the extra bits checked here.
        EXPECT_EQ(item.Flags, OPTIF_COLLAPSE | (hide ? 0x1A2u : 0u)) << int(item.DMPubID);
    }
}

// What the driver publishes: an object that answers for its service interface, or one that doesn't.
class Services final : public IPrintOemDriverUI {
public:
    // m_answers decides whether QueryInterface hands out this object at all.
    explicit Services(bool answers) : m_answers(answers) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (m_answers && (iid == IID_IPrintOemDriverUI || iid == IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Plain counters that never delete, since the objects live on the test's stack; refs starts at
    // 1 for the test's own hold.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, LPCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, LPCSTR, LPCSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
    int refs = 1;

private:
    bool m_answers;
};

TEST(OemUiPlugin, ItHoldsTheDriversServicesUntilItEnds) {
    Services refusing(false), answering(true), second(true);
    {
        Plugin plugin;
        // Neither a null object nor one refusing the query may be held.
        EXPECT_EQ(plugin->PublishDriverInterface(nullptr), E_FAIL);
        EXPECT_EQ(plugin->PublishDriverInterface(&refusing), E_FAIL);
        EXPECT_FALSE(plugin->HoldsDriverInterface());
        EXPECT_EQ(plugin->PublishDriverInterface(&answering), S_OK);
        // 2 means the plug-in's query added exactly one reference.
        EXPECT_EQ(answering.refs, 2);
        EXPECT_EQ(plugin->PublishDriverInterface(&second), S_OK);  // keeps the first
        // Still 1, so the second object was never queried.
        EXPECT_EQ(second.refs, 1);
    }
    // Ending the plug-in released its one reference, bringing the count back to 1.
    EXPECT_EQ(answering.refs, 1);
}

TEST(OemUiPlugin, InterfacesCountsAndTheMethodsItLacks) {
    // The count starts at 1; the two successful queries bring it to 3, the refused query and the
    // null out pointer change nothing, so AddRef answers 4 and four Releases count down to 0, the
    // last deleting the object.
    auto* plugin = new OemUiPlugin;
    void* object = nullptr;
    EXPECT_EQ(plugin->QueryInterface(IID_IPrintOemUI, &object), S_OK);
    EXPECT_EQ(object, static_cast<IPrintOemUI*>(plugin));
    EXPECT_EQ(plugin->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(plugin->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    // A refused query also clears the out pointer.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(plugin->QueryInterface(IID_IPrintOemUI, nullptr), E_POINTER);
    EXPECT_EQ(plugin->AddRef(), 4u);
    EXPECT_EQ(plugin->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(plugin->DeviceCapabilities(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(plugin->UpgradePrinter(1, nullptr), E_NOTIMPL);
    EXPECT_EQ(plugin->PrinterEvent(nullptr, 1, 0, 0), S_OK);
    EXPECT_EQ(plugin->DriverEvent(1, 1, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(plugin->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(plugin->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(plugin->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(plugin->Release(), 3u);
    EXPECT_EQ(plugin->Release(), 2u);
    EXPECT_EQ(plugin->Release(), 1u);
    EXPECT_EQ(plugin->Release(), 0u);
}

TEST(OemUiPlugin, DevModeAnswersThroughTheSharedBlock) {
    ScopedMachineRoot root;  // no spooler: the defaults can't be read
    Plugin plugin;
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    // OEMDM_SIZE writes the private block's size back through the cbBufSize pointer the plug-in
    // passes on.
    EXPECT_EQ(plugin->DevMode(OEMDM_SIZE, &param), S_OK);
    EXPECT_EQ(param.cbBufSize, kPrivateDevmodeSize);

    SetLastError(0);
    // An unknown mode is rejected with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(plugin->DevMode(5, &param), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(plugin->DevMode(OEMDM_SIZE, nullptr), E_FAIL);

    // Defaults without readable driver data: the header, and the fields as they were.
    PrivateDevmode out{};
    // A marker the defaults must leave alone, since no driver data can be read here.
    out.dwImageSize = 1;
    param.pOEMDMOut = &out;
    EXPECT_EQ(plugin->DevMode(OEMDM_DEFAULT, &param), S_OK);
    EXPECT_EQ(out.dwSize, kPrivateDevmodeSize);
    EXPECT_EQ(out.dwSignature, kOemSignature);
    EXPECT_EQ(out.dwImageSize, 1u);

    // A stored block merges over the defaults.
    PrivateDevmode in{};
    // The stored block gets a valid header before its fields are merged.
    SetOemDevmodeHeader(&in);
    in.dwCcIndex = 3;
    std::strcpy(in.szCcFilter, kColorFilterLibrary);
    std::strcpy(in.szCcFilterData, kGrayTable);
    param.pOEMDMIn = &in;
    EXPECT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
    // The merge copies the stored colour choice and filter data into the output block.
    EXPECT_EQ(out.dwCcIndex, 3u);
    EXPECT_STREQ(out.szCcFilterData, kGrayTable);
}

// The sheet's function, recording what the plug-in adds.
struct SheetRecorder {
    std::vector<COMPROPSHEETUI> added;
    std::vector<DLGPAGE> pages;
    std::vector<std::pair<LPARAM, LPARAM>> results;
    LONG_PTR answer = 1;
};
// The sheet function has no context of its own, so the fixture points this at its recorder.
SheetRecorder* g_sheet = nullptr;

LONG_PTR CALLBACK RecordingSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM lParam2) {
    if (function == CPSFUNC_ADD_PCOMPROPSHEETUIW) {
        const auto* ui = reinterpret_cast<const COMPROPSHEETUI*>(lParam1);
        g_sheet->added.push_back(*ui);
        g_sheet->pages.push_back(*ui->pDlgPage);
        *reinterpret_cast<DWORD*>(lParam2) = 1;
        return g_sheet->answer++;
    }
    // Records both arguments of each SET_RESULT call the page callback makes.
    if (function == CPSFUNC_SET_RESULT) g_sheet->results.push_back({lParam1, lParam2});
    return 0;
}

class Sheets : public testing::Test {
protected:
    // lParamInit carries m_param, which INIT reads as the OEMUIPSPARAM; each test gets its own
    // heap for the pages' blocks.
    void SetUp() override {
        g_sheet = &m_sheet;
        m_heap = HeapCreate(0, 0, 0);
        m_param.cbSize = sizeof m_param;
        m_param.hOEMHeap = m_heap;
        m_param.pPrinterName = m_name.data();
        m_info.cbSize = sizeof m_info;
        m_info.Version = PROPSHEETUI_INFO_VERSION;
        m_info.hComPropSheet = reinterpret_cast<HANDLE>(0x5EE7);
        m_info.pfnComPropSheet = &RecordingSheet;
        m_info.lParamInit = reinterpret_cast<LPARAM>(&m_param);
    }
    void TearDown() override {
        // Frees every block AddPage took from this heap in one step.
        HeapDestroy(m_heap);
        g_sheet = nullptr;
    }

    ScopedMachineRoot m_root;  // no language pack: the templates are missing
    Plugin m_plugin;
    SheetRecorder m_sheet;
    HANDLE m_heap = nullptr;
    std::u16string m_name = u"Varnel Photo Printer 770";
    OEMUIPSPARAM m_param{};
    PROPSHEETUI_INFO m_info{};
};

TEST_F(Sheets, InitAddsTheColourPageThenTheStatusPageEachWithItsCarrierItem) {
    PrivateDevmode block{};
    SetOemDevmodeHeader(&block);
    block.dwCcIndex = 3;
    m_param.pOEMDM = &block;
    m_info.Reason = PROPSHEETUI_REASON_INIT;
    // The adds answer 1 then 2, so 2 comes from the status page, added last.
    EXPECT_EQ(m_plugin->DocumentPropertySheets(&m_info, 0), 2);  // the last add's answer
    EXPECT_EQ(m_info.Result, 0u);
    ASSERT_EQ(m_sheet.added.size(), 2u);

    const UINT templates[] = {600, 602};
    // 3 is the dwCcIndex of the block set above.
    const LONG selections[] = {3, 0};  // the colour page of a document carries its choice
    PropertyPage* pages[] = {&m_plugin->GetPageSet().GetColorPage(), &m_plugin->GetPageSet().GetStatusPage()};
    for (size_t i = 0; i < 2; ++i) {
        const COMPROPSHEETUI& ui = m_sheet.added[i];
        EXPECT_EQ(ui.cbSize, sizeof(COMPROPSHEETUI));
        EXPECT_EQ(ui.Flags, CPSUIF_UPDATE_PERMISSION);
        // The IDI_CPSUI_PRINTER value AddPage sets.
        EXPECT_EQ(ui.IconID, 64062u);
        EXPECT_EQ(ui.cOptItem, 1);
        EXPECT_EQ(ui.cDlgPage, 1);
        EXPECT_EQ(ui.CallerVersion, 0x0100);
        EXPECT_EQ(ui.OptItemVersion, 0x0100);
        EXPECT_EQ(std::u16string(ui.pOptItemName), u"Item");
        EXPECT_EQ(ui.pfnCallBack, &PropertyPage::SheetCallback);
        const OPTITEM& item = *ui.pOptItem;
        EXPECT_EQ(item.Level, 1);
        EXPECT_EQ(item.Flags, OPTIF_COLLAPSE);
        EXPECT_EQ(item.DMPubID, 0);
        EXPECT_EQ(item.Sel, selections[i]);
        ASSERT_NE(item.pOptType, nullptr);
        EXPECT_EQ(item.pOptType->Type, TVOT_UDARROW);
        EXPECT_EQ(item.pOptType->Count, 2);
        EXPECT_EQ(item.pOptType->pOptParam[1].IconID, 0u);
        // The top of the up-down range, kUpDownHighest in PageSet.
        EXPECT_EQ(item.pOptType->pOptParam[1].lParam, 100);
        const auto* data = reinterpret_cast<const PageUserData*>(ui.UserData);
        EXPECT_EQ(data->hComPropSheet, m_info.hComPropSheet);
        EXPECT_EQ(data->hPage, nullptr);
        EXPECT_EQ(data->pOemUiParam, &m_param);
        EXPECT_EQ(data->pOptItem, ui.pOptItem);
        EXPECT_EQ(data->page, pages[i]);
        EXPECT_EQ(pages[i]->GetTemplateId(), templates[i]);
        EXPECT_EQ(pages[i]->GetUiParam(), &m_param);
        const DLGPAGE& page = m_sheet.pages[i];
        EXPECT_EQ(page.Flags, DPF_USE_HDLGTEMPLATE);
        EXPECT_EQ(page.DlgProc, &PropertyPage::DialogProc);
        EXPECT_EQ(page.hDlgTemplate, nullptr);  // no language pack installed
        EXPECT_EQ(std::u16string(page.pTabName), u"");
    }
    // The printer sheet's carrier items select nothing, and its INIT answers 1.
    m_sheet.added.clear();
    m_param.pOEMDM = nullptr;
    // The recorder's answers went on counting, so 4 is this sheet's second add.
    EXPECT_EQ(m_plugin->DevicePropertySheets(&m_info, 0), 4);
    EXPECT_EQ(m_info.Result, 1u);
    // No block and the printer sheet both lead to a selection of 0.
    EXPECT_EQ(m_sheet.added[0].pOptItem->Sel, 0);
}

TEST_F(Sheets, APageWithoutRoomOnTheHeapIsLeftOut) {
    m_info.Reason = PROPSHEETUI_REASON_INIT;
    // Room for the colour page's block and item, then nothing: no status page.
    RefuseHeapAllocationsAfter(m_heap, 2);
    // The colour page's option type found no room yet the page was still added, answering 1; the
    // status page's first block failed, so it never reached the sheet.
    EXPECT_EQ(m_plugin->DocumentPropertySheets(&m_info, 0), 1);
    ASSERT_EQ(m_sheet.added.size(), 1u);
    EXPECT_EQ(m_sheet.added[0].pOptItem->pOptType, nullptr);  // its option type found no room either
    RefuseHeapAllocationsAfter(m_heap, 0);
    m_sheet.added.clear();
    // With no allocation allowed no page is added and the result stays 0.
    EXPECT_EQ(m_plugin->DocumentPropertySheets(&m_info, 0), 0);
    EXPECT_TRUE(m_sheet.added.empty());
}

TEST_F(Sheets, ReasonsAndVersions) {
    struct Case {
        WORD reason;
        ULONG_PTR document;
        ULONG_PTR printer;
    };
    // Result is preset to 77 so any write shows; header and destroy give 1 on both sheets, the
    // icon 0, and BEFORE_INIT and reason 9 take the default branch, giving 0 for the document and
    // 1 for the printer.
    const Case cases[] = {
        {PROPSHEETUI_REASON_GET_INFO_HEADER, 1, 1},
        {PROPSHEETUI_REASON_DESTROY, 1, 1},
        {PROPSHEETUI_REASON_GET_ICON, 0, 0},
        {PROPSHEETUI_REASON_BEFORE_INIT, 0, 1},
        {9, 0, 1},
    };
    for (const auto& c : cases) {
        m_info.Reason = c.reason;
        m_info.Result = 77;
        EXPECT_EQ(m_plugin->DocumentPropertySheets(&m_info, 0), 0);
        EXPECT_EQ(m_info.Result, c.document) << c.reason;
        m_info.Result = 77;
        EXPECT_EQ(m_plugin->DevicePropertySheets(&m_info, 0), 0);
        EXPECT_EQ(m_info.Result, c.printer) << c.reason;
    }
    SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
    m_info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(m_plugin->DocumentPropertySheets(&m_info, reinterpret_cast<LPARAM>(&result)), 0);
    // The sheet's own result is copied into Result.
    EXPECT_EQ(m_info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
    m_info.Result = 5;
    EXPECT_EQ(m_plugin->DevicePropertySheets(&m_info, 0), 0);  // no result given: nothing read
    EXPECT_EQ(m_info.Result, 5u);

    // A different structure version is rejected before the reason is looked at.
    m_info.Version = 0x0101;
    SetLastError(0);
    EXPECT_EQ(m_plugin->DocumentPropertySheets(&m_info, 0), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(m_plugin->DevicePropertySheets(nullptr, 0), E_FAIL);
    m_info.Version = PROPSHEETUI_INFO_VERSION;
    m_info.Reason = PROPSHEETUI_REASON_INIT;
    m_info.lParamInit = 0;
    // INIT without an OEMUIPSPARAM fails before any page is offered to the sheet.
    EXPECT_EQ(m_plugin->DocumentPropertySheets(&m_info, 0), E_FAIL);
    EXPECT_TRUE(m_sheet.added.empty());
}

TEST_F(Sheets, TheCallbackAppliesTheDocumentOnEveryPageChangeAndThePrinterOnlyOnApply) {
    m_info.Reason = PROPSHEETUI_REASON_INIT;
    // The first page added here is the colour page of the printer sheet.
    m_plugin->DevicePropertySheets(&m_info, 0);
    const COMPROPSHEETUI& ui = m_sheet.added[0];
    CPSUICBPARAM param{};
    param.cbSize = sizeof param;
    param.pOptItem = ui.pOptItem;
    param.pCurItem = ui.pOptItem;
    param.UserData = ui.UserData;
    struct Case {
        WORD reason;
        LONG action;
    };
    // Activation and deactivation must report changed items; apply and a selection change report
    // no action.
    const Case cases[] = {{CPSUICB_REASON_SETACTIVE, CPSUICB_ACTION_OPTIF_CHANGED},
                          {CPSUICB_REASON_KILLACTIVE, CPSUICB_ACTION_OPTIF_CHANGED},
                          {CPSUICB_REASON_APPLYNOW, CPSUICB_ACTION_NONE},
                          {CPSUICB_REASON_SEL_CHANGED, CPSUICB_ACTION_NONE}};
    for (const auto& c : cases) {
        param.Reason = c.reason;
        EXPECT_EQ(PropertyPage::SheetCallback(&param), c.action) << c.reason;
    }
    // The item was marked changed along the way.
    EXPECT_TRUE(ui.pOptItem->Flags & OPTIF_CHANGED);
    // Apply tells the sheet the page is done, with the page handle it never got.
    ASSERT_EQ(m_sheet.results.size(), 1u);
    // Only the apply produced a SET_RESULT call.
    EXPECT_EQ(m_sheet.results[0], (std::pair<LPARAM, LPARAM>{0, CPSUI_OK}));
    // A null parameter block is ignored.
    EXPECT_EQ(PropertyPage::SheetCallback(nullptr), CPSUICB_ACTION_NONE);
}

}  // namespace
