// The order dialog's test fixture.
#include "Apps/Restocker/OrderDialogTesting.h"

#include <filesystem>

#include "Apps/Restocker/COrderSuppliesApp.h"
#include "Common/Headers/InstallPaths.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/module/Module.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/WinUser.h"

namespace {

using namespace std::chrono_literals;

// Real time allowed for the dialog's thread; generous, as sanitizer builds run slowly.
constexpr auto kPatience = 60s;

// Compares two bitmaps one pixel at a time with GetPixel. It answers false when either handle is
// null, when either BITMAP header cannot be read, or when the widths or heights differ. Both loops
// stop at the first pixel that differs, so equal pictures cost a full scan.
bool SamePixels(HBITMAP a, HBITMAP b) {
    BITMAP sa{}, sb{};
    if (!a || !b || !GetObjectW(a, sizeof sa, &sa) || !GetObjectW(b, sizeof sb, &sb)) return false;
    if (sa.bmWidth != sb.bmWidth || sa.bmHeight != sb.bmHeight) return false;
    // Each bitmap is selected into its own memory DC so that GetPixel can read it. The DCs'
    // previous objects are put back before the DCs are deleted, so the bitmaps come out unselected
    // and the caller can still delete them.
    HDC left = CreateCompatibleDC(nullptr);
    HDC right = CreateCompatibleDC(nullptr);
    HGDIOBJ oldLeft = SelectObject(left, a);
    HGDIOBJ oldRight = SelectObject(right, b);
    bool same = true;
    for (int y = 0; same && y < sa.bmHeight; ++y)
        for (int x = 0; same && x < sa.bmWidth; ++x) same = GetPixel(left, x, y) == GetPixel(right, x, y);
    SelectObject(left, oldLeft);
    SelectObject(right, oldRight);
    DeleteDC(left);
    DeleteDC(right);
    return same;
}

}  // namespace

// Registers the resources first; if that fails, ASSERT returns from SetUp before anything is
// installed. Each pack QRNR_<name>.DLL is copied from the built data folder to the host path that
// its installed Windows path maps to under the test's machine root, overwriting any copy already
// there. Install language 9 is then stored, which is the Enu entry of kPackLanguages.
void OrderDialogTest::SetUp() {
    ASSERT_TRUE(RegisterRestockerResources());
    SetUserDefaultLCID(0x0409);
    ClearRecordedShellExecuteRequests();
    for (const auto& language : kPackLanguages) {
        const std::u16string pack = u"QRNR_" + Utf8ToUtf16(language.name) + u".DLL";
        const auto host = *MapWindowsPath(InstalledFilePath(pack));
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(std::filesystem::path(QRN_BUILT_DATA) / Utf16ToUtf8(pack), host,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    SetInstallLanguage(9);
}

// The dialog thread is joined before the locale, the standard-user flag, the module name and the
// recorded shell requests are reset. This way none of them changes while that thread still runs.
void OrderDialogTest::TearDown() {
    if (m_ui) m_ui->Join();
    SetUserDefaultLCID(0);
    SetStandardUser(false);
    SetMainModuleFileName(u"");
    ClearRecordedShellExecuteRequests();
}

// Writes the install-language DWORD under the product key of HKEY_LOCAL_MACHINE and creates the
// key when it is missing. Only the creation is asserted.
void OrderDialogTest::SetInstallLanguage(DWORD language) {
    HKEY key = nullptr;
    const std::u16string path(kProductKey), name(kInstallLanguageValue);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), sizeof language);
    RegCloseKey(key);
}

std::u16string OrderDialogTest::PackText(UINT id) { return StResourceString(id).Text(); }

// Any earlier dialog thread is joined first, so only one runs at a time and m_ended refers to the
// current one. m_ended turns true only after body returns, and WaitForEnd polls for that.
template <class Body>
void OrderDialogTest::Run(Body body) {
    if (m_ui) m_ui->Join();
    m_ended = false;
    m_ui = std::make_unique<TestThread>([this, body] {
        body();
        m_ended = true;
    });
}

HWND OrderDialogTest::Open(const std::vector<std::u16string>& entries, uint16_t remaining, uint16_t capacity,
                           std::u16string_view address) {
    // Everything is captured by value, and the address is captured as an owned string rather than
    // the view. The thread outlives this call, so it must not refer to the caller's objects. The
    // dialog runs modally on that thread, with white backgrounds and black text set on a local
    // CWinApp.
    Run([entries, remaining, capacity, a = std::u16string(address)] {
        // The programs' white dialogs.
        CWinApp app;
        app.SetDialogBkColor(RGB(255, 255, 255), RGB(0, 0, 0));
        COrderSuppliesDialog dialog;
        dialog.SetSupplies(entries, remaining, capacity, a);
        dialog.DoModal();
    });
    return WaitForDialog();
}

HWND OrderDialogTest::StartProgram() {
    // The main module's path is set to the program folder's Restocker.exe so the program finds its
    // files there. InitInstance runs on the dialog thread, shows the dialog, and is expected to
    // answer false.
    SetMainModuleFileName(InstalledFilePath(u"Restocker.exe"));
    Run([] {
        COrderSuppliesApp app;
        EXPECT_FALSE(app.InitInstance());
    });
    return WaitForDialog();
}

// Polls for up to kPatience for a shown top-level window titled with pack text 745 that also holds
// the kOrderOnlineButton control. A window with that title but without the control is not taken.
// Once a match is found, the function waits for the window's thread to go idle so that tests act
// on a settled dialog.
HWND OrderDialogTest::WaitForDialog() {
    HWND found = nullptr;
    const std::u16string title = PackText(745);
    Automation::WaitUntil(
        [&] {
            HWND h = Automation::FindTopWindow(title);
            found = h && Automation::IsShown(h) && Automation::FindControl(h, COrderSuppliesDialog::kOrderOnlineButton)
                        ? h
                        : nullptr;
            return found != nullptr;
        },
        kPatience);
    if (found) Automation::WaitForIdle(found);
    return found;
}

void OrderDialogTest::WaitForEnd() {
    // If the dialog still runs after kPatience the check fails, but the join below still waits for
    // the thread.
    EXPECT_TRUE(Automation::WaitUntil([&] { return m_ended.load(); }, kPatience));
    if (m_ui) m_ui->Join();
}

// Takes the picture the static control holds through STM_GETIMAGE and loads resource bitmap
// `number` from the main module (the null instance). The two are compared by pixels, so an equal
// copy matches. Only the loaded bitmap is deleted here, because the shown one stays with the
// control.
bool OrderDialogTest::ShowsProgramBitmap(HWND control, UINT number) {
    auto shown = reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
    HBITMAP expected = LoadBitmapW(nullptr, MAKEINTRESOURCEW(number));
    const bool same = SamePixels(shown, expected);
    if (expected) DeleteObject(expected);
    return same;
}

