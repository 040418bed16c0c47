// The test print program's dialogs on a thread of this process, driven as a
// user would drive them, with the machine's language packs and a manual
// clock for the three seconds the result stays up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>

#include "Apps/QRNTPA/CEditorReminderDialog.h"
#include "Apps/QRNTPA/CTestPageApp.h"
#include "Apps/QRNTPA/CTestPageDialog.h"
#include "Apps/QRNTPA/CTestPageProgressDialog.h"
#include "Common/Headers/InstallPaths.h"
#include "Common/Headers/ParserState.h"
#include "Common/Headers/ResourceDLL.h"
#include "Common/Headers/XmlParser.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/registry/Registry.h"
#include "Platform/res/Resources.h"
#include "Platform/shell/HtmlHelp.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/UiTestSupport.h"

// Registers the compiled-in dialogs and logo; every test asserts that it returns true before any
// dialog is made.
bool RegisterTestPrintResources();

namespace {

using namespace std::chrono_literals;

constexpr DWORD kGerman = 7;

// The text of a string number in an installed pack.
std::u16string PackText(std::u16string_view pack, UINT id) {
    // Loads the pack, reads the string into a zeroed 1024-character buffer and frees it again; a
    // missing pack gives "<no pack>" and a missing string gives an empty text.
    HMODULE module = LoadResourcePack(InstalledFilePath(pack).c_str());
    if (!module) return u"<no pack>";
    WCHAR text[1024] = {};
    LoadStringW(module, id, text, 1024);
    FreeResourcePack(module);
    return text;
}

class QRNTPATest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterTestPrintResources());
        // The user locale is set here and reset to 0 in TearDown, while the pack the tests expect
        // follows the install language set below.
        SetUserDefaultLCID(0x0409);
        // Recorded help requests are cleared in both SetUp and TearDown, so each test sees only
        // its own.
        ClearRecordedHtmlHelpRequests();
        for (const char* file : {"QRNR_Deu.DLL", "QRNR_Enu.DLL", "QRNH_Deu.chm", "QRNH_Enu.chm"}) {
            // The installed Windows path is mapped to its host file; the dereference assumes every
            // installed path maps.
            const auto host = *MapWindowsPath(InstalledFilePath(std::u16string(file, file + std::strlen(file))));
            std::filesystem::create_directories(host.parent_path());
            // Both language packs and both help files are copied from the built data into the
            // installed folder before any dialog starts.
            std::filesystem::copy_file(std::filesystem::path(QRN_BUILT_DATA) / file, host);
        }
        SetInstallLanguage(kGerman);
    }
    void TearDown() override {
        SetUserDefaultLCID(0);
        ClearRecordedHtmlHelpRequests();
    }

    static void SetInstallLanguage(DWORD language) {
        HKEY key = nullptr;
        // Copies the constants into strings so that c_str gives the wide pointers the registry
        // calls take.
        const std::u16string path(kProductKey), name(kInstallLanguageValue);
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The language is stored as a four-byte REG_DWORD under the value name
        // kInstallLanguageValue.
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), sizeof language);
        RegCloseKey(key);
    }
    static std::u16string German(UINT id) { return PackText(u"QRNR_Deu.DLL", id); }

    // Runs the program's dialogs on a thread of their own with this command line.
    void Start(std::u16string commandLine) {
        // Builds the app and main dialog as InitInstance does, but with the given command line;
        // m_ended turns true only after DoModal returns, which is after the reminder closes.
        m_ui = std::make_unique<TestThread>([this, line = std::move(commandLine)] {
            CTestPageApp app;
            // Repeats InitInstance's dialog colours, since InitInstance itself is not run here.
            app.SetDialogBkColor(RGB(255, 255, 255), RGB(0, 0, 0));
            CTestPageDialog dialog(line.c_str());
            app.m_pMainWnd = &dialog;
            dialog.DoModal();
            m_ended = true;
        });
    }
    // Polls for up to 10 s for a shown top window with this title that has the control, and
    // returns null on timeout; the control tells the main dialog and the progress window apart,
    // since both carry title 800.
    HWND WaitForWindowWith(std::u16string_view title, int control) {
        HWND found = nullptr;
        Automation::WaitUntil(
            [&] {
                HWND h = Automation::FindTopWindow(title);
                found = h && Automation::IsShown(h) && Automation::FindControl(h, control) ? h : nullptr;
                return found != nullptr;
            },
            10s);
        return found;
    }
    // The main dialog is the window titled with string 800 that has the print button (1000).
    HWND WaitForMain() { return WaitForWindowWith(German(800), CTestPageDialog::kPrintButton); }
    // Closes the main dialog and the reminder as the user does.
    void CloseAll(HWND main) {
        // Cancel on the main dialog leads to the reminder, and its OK ends the thread, which Join
        // then waits for.
        ASSERT_TRUE(Automation::ClickControl(main, IDCANCEL));
        HWND reminder = WaitForWindowWith(German(805), CEditorReminderDialog::kText);
        ASSERT_NE(reminder, nullptr);
        ASSERT_TRUE(Automation::ClickControl(reminder, IDOK));
        m_ui->Join();
    }
    // Gives 0 when the control has no font of its own or the font cannot be read, and a 0 counts
    // as below bold in the checks.
    static LONG FontWeight(HWND control) {
        LOGFONTW font{};
        auto handle = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
        if (!handle || !GetObjectW(handle, sizeof font, &font)) return 0;
        return font.lfWeight;
    }

    ScopedMachineRoot m_root;
    // The manual clock holds the 3000 ms result wait until the test advances it.
    ManualClockScope m_clock;
    std::atomic<bool> m_ended{false};
    std::unique_ptr<TestThread> m_ui;
};

TEST_F(QRNTPATest, TheMainDialogSpeaksTheInstalledLanguage) {
    // Guards the test: if both packs had the same text, a pass could not show which pack was
    // loaded.
    ASSERT_NE(German(796), PackText(u"QRNR_Enu.DLL", 796));
    Start(u"\"C:\\Program Files\\QRNTPA.exe\" \"Varnel Photo Printer 770\"");
    HWND main = WaitForMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Automation::Text(main), German(800));
    // A weight of FW_BOLD must match exactly, and 0 means any weight below bold.
    const struct {
        int control;
        UINT text;
        LONG weight;
    } controls[] = {
        {CTestPageDialog::kGreeting, 796, FW_BOLD}, {CTestPageDialog::kMessage, 797, 0},
        {CTestPageDialog::kPrintButton, 798, 0},    {CTestPageDialog::kReminder, 799, FW_BOLD},
        {IDCANCEL, 741, 0},
    };
    for (const auto& c : controls) {
        EXPECT_EQ(Automation::ControlText(main, c.control), German(c.text)) << c.control;
        if (c.weight) EXPECT_EQ(FontWeight(Automation::FindControl(main, c.control)), c.weight) << c.control;
        else EXPECT_LT(FontWeight(Automation::FindControl(main, c.control)), FW_BOLD) << c.control;
    }
    CloseAll(main);
}

TEST_F(QRNTPATest, APrintThatFailsShowsWhyForThreeSecondsWithTheButtonsDisabled) {
    // An unknown printer, and no printer at all, fail alike.
    for (std::u16string line : {u"QRNTPA.exe \"No Such Printer\"", u"QRNTPA.exe"}) {
        // Each pass starts a new UI thread, so the end flag from the last pass is cleared first.
        m_ended = false;
        Start(line);
        HWND main = WaitForMain();
        ASSERT_NE(main, nullptr);
        HWND close = Automation::FindControl(main, IDCANCEL);
        HWND print = Automation::FindControl(main, CTestPageDialog::kPrintButton);
        ASSERT_TRUE(Automation::Click(print));

        // The progress window shares the main title 800 and is found by its text control 1004.
        HWND progress = WaitForWindowWith(German(800), CTestPageProgressDialog::kText);
        ASSERT_NE(progress, nullptr);
        // Waits for the failure text 712, which follows the two texts shown while the page is
        // sent.
        ASSERT_TRUE(Automation::WaitUntil(
            [&] { return Automation::ControlText(progress, CTestPageProgressDialog::kText) == German(712); }, 10s));
        EXPECT_EQ(Automation::Text(progress), German(800));
        // The result stays up, both buttons disabled, until three seconds have passed.
        ASSERT_TRUE(m_clock.clock.WaitForWaiters(1));
        m_clock.clock.Advance(CTestPageDialog::kResultShownMs - 1);
        ASSERT_TRUE(m_clock.clock.WaitForWaiters(1));
        EXPECT_TRUE(IsWindow(progress));
        EXPECT_FALSE(Automation::IsEnabled(close));
        EXPECT_FALSE(Automation::IsEnabled(print));
        // A click on a disabled button is expected to report failure.
        EXPECT_FALSE(Automation::Click(print));
        // The last millisecond reaches 3000 and releases the wait.
        m_clock.clock.Advance(1);
        // The handler enables the buttons before it destroys the progress window, so both are
        // awaited together.
        ASSERT_TRUE(Automation::WaitUntil([&] { return Automation::IsEnabled(close) && !IsWindow(progress); }, 10s));
        EXPECT_TRUE(Automation::IsEnabled(print));
        // The user may try again, or close.
        CloseAll(main);
        EXPECT_TRUE(m_ended);
    }
}

TEST_F(QRNTPATest, ClosingAlwaysShowsTheReminderOnceAndLeavesNoWindow) {
    // The three ways the user closes a dialog, all of which must reach the same OnCancel.
    enum class How { eButton, eEscape, eCloseBox };
    for (How how : {How::eButton, How::eEscape, How::eCloseBox}) {
        m_ended = false;
        Start(u"QRNTPA.exe \"Varnel Photo Printer 770\"");
        HWND main = WaitForMain();
        ASSERT_NE(main, nullptr);
        // Waits until the dialog is idle so the click, key or close box reaches a dialog that is
        // ready for it.
        ASSERT_TRUE(Automation::WaitForIdle(main));
        switch (how) {
            case How::eButton: ASSERT_TRUE(Automation::ClickControl(main, IDCANCEL)); break;
            case How::eEscape: ASSERT_TRUE(Automation::PressKey(main, VK_ESCAPE)); break;
            case How::eCloseBox: ASSERT_TRUE(Automation::PressCloseBox(main)); break;
        }
        HWND reminder = WaitForWindowWith(German(805), CEditorReminderDialog::kText);
        ASSERT_NE(reminder, nullptr) << static_cast<int>(how);
        EXPECT_EQ(Automation::ControlText(reminder, CEditorReminderDialog::kText), German(799));
        EXPECT_EQ(FontWeight(Automation::FindControl(reminder, CEditorReminderDialog::kText)), FW_BOLD);
        // The reminder runs inside the main dialog's cancel handler, so the main DoModal has not
        // returned yet.
        EXPECT_FALSE(m_ended);
        ASSERT_TRUE(Automation::ClickControl(reminder, IDOK));
        m_ui->Join();
        EXPECT_TRUE(m_ended);
        // After the thread ends, no top window with either title remains.
        EXPECT_EQ(Automation::FindTopWindow(German(800)), nullptr);
        EXPECT_EQ(Automation::FindTopWindow(German(805)), nullptr);
    }
}

TEST_F(QRNTPATest, ContextHelpOpensTheHelpOfTheInstalledLanguage) {
    Start(u"QRNTPA.exe \"Varnel Photo Printer 770\"");
    HWND main = WaitForMain();
    ASSERT_NE(main, nullptr);
    // SendMessage returns only after the handler has run, so the request is already recorded
    // without waiting.
    SendMessageW(main, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
    const auto requests = RecordedHtmlHelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caller, main);
    EXPECT_EQ(requests[0].file, InstalledFilePath(u"QRNH_Deu.chm"));
    EXPECT_EQ(requests[0].command, HH_DISPLAY_TOC);
    EXPECT_TRUE(requests[0].opened);
    CloseAll(main);
}

TEST_F(QRNTPATest, TheHelpCommandOpensTheDialogsTopicInTheInstalledLanguage) {
    Start(u"QRNTPA.exe \"Varnel Photo Printer 770\"");
    HWND main = WaitForMain();
    ASSERT_NE(main, nullptr);
    const struct {
        const char* how;
        std::function<void()> ask;
    } cases[] = {
        {"F1 on the dialog", [&] { Automation::PressKey(main, VK_F1); }},
        {"the help command", [&] { PostMessageW(main, WM_COMMAND, ID_HELP, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Requests are cleared between cases so each case counts exactly one request of its own.
        ClearRecordedHtmlHelpRequests();
        c.ask();
        EXPECT_TRUE(Automation::WaitForIdle(main));
        const auto requests = RecordedHtmlHelpRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].caller, main);
        EXPECT_EQ(requests[0].file, InstalledFilePath(u"QRNH_Deu.chm"));
        EXPECT_EQ(requests[0].command, HH_HELP_CONTEXT);
        EXPECT_EQ(requests[0].data, HID_BASE_RESOURCE + CTestPageDialog::kTemplate);
        EXPECT_TRUE(requests[0].opened);
    }
    CloseAll(main);
}

TEST_F(QRNTPATest, WithoutALanguagePackTheTextsAreEmptyAndTheProgramStillWorks) {
    // The install language stays German but its pack is gone, so every text, the title included,
    // is expected to be empty.
    std::filesystem::remove(*MapWindowsPath(InstalledFilePath(u"QRNR_Deu.DLL")));
    Start(u"QRNTPA.exe \"No Such Printer\"");
    // With an empty title, the main dialog is found by its print button alone.
    HWND main = WaitForWindowWith(u"", CTestPageDialog::kPrintButton);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Automation::ControlText(main, CTestPageDialog::kGreeting), u"");
    EXPECT_EQ(Automation::ControlText(main, CTestPageDialog::kPrintButton), u"");
    ASSERT_TRUE(Automation::ClickControl(main, IDCANCEL));
    HWND reminder = WaitForWindowWith(u"", CEditorReminderDialog::kText);
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(Automation::ControlText(reminder, CEditorReminderDialog::kText), u"");
    ASSERT_TRUE(Automation::ClickControl(reminder, IDOK));
    m_ui->Join();
    EXPECT_TRUE(m_ended);
}

// Every element of a document with its attributes, by local name (the
// reader puts the namespace in front of each name).
class ElementRecorder : public ContainerState {
public:
    explicit ElementRecorder(std::multimap<std::string, AttributeMap>& seen) : m_seen(seen) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override {
        // Drops everything up to and including "asm.v1" (6 characters), so
        // "<namespace>asm.v1description" is recorded as "description"; names without it are kept
        // whole.
        const size_t v1 = name.find("asm.v1");
        m_seen.emplace(v1 == std::string::npos ? name : name.substr(v1 + 6), attributes);
        // Each child gets a recorder that shares the same map, so elements at every depth are
        // recorded.
        return std::make_unique<ElementRecorder>(m_seen).release();
    }

private:
    std::multimap<std::string, AttributeMap>& m_seen;
};

TEST(QRNTPAResources, TheProgramCarriesItsManifest) {
    ASSERT_TRUE(RegisterTestPrintResources());
    // The manifest resource, type 24 and id 1, from the program's own module (nullptr).
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(bytes, nullptr);
    std::multimap<std::string, AttributeMap> seen;
    ASSERT_TRUE(XmlParser().ParseMemory({bytes, SizeofResource(nullptr, found)}, std::make_unique<ElementRecorder>(seen)));
    // The program's own identity first, then the common controls it asks for.
    auto [first, end] = seen.equal_range("assemblyIdentity");
    // Exactly two identities: the program's own, then the common controls dependency.
    ASSERT_EQ(std::distance(first, end), 2);
    EXPECT_EQ(first->second.at("name"), "Varnel.PhotoPrinter770.QRNTPA");
    EXPECT_EQ(first->second.at("processorArchitecture"), "X86");
    EXPECT_EQ(first->second.at("version"), "1.0.0.0");
    EXPECT_EQ(std::next(first)->second.at("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(std::next(first)->second.at("version"), "6.0.0.0");
    // The manifest carries exactly one description element.
    EXPECT_EQ(seen.count("description"), 1u);
}

TEST(QRNTPACommandLine, ThePrinterIsTheFirstArgument) {
    const struct {
        std::u16string line;
        std::optional<std::u16string> name;
    } cases[] = {
        {u"\"C:\\Program Files\\Varnel\\QRNTPA.exe\" \"Varnel Photo Printer 770\"", u"Varnel Photo Printer 770"},
        {u"QRNTPA.exe \"Varnel Photo Printer 770\" ignored \"also ignored\"", u"Varnel Photo Printer 770"},
        {u"QRNTPA.exe Unquoted Name", u"Unquoted"},
        {u"QRNTPA.exe", std::nullopt},
        {u"QRNTPA.exe \"\"", u""},
    };
    // Cases: a quoted path with spaces, extra arguments ignored, an unquoted name cut at its
    // space, no argument giving nullopt, and empty quotes giving an empty name.
    for (const auto& c : cases) EXPECT_EQ(PrinterNameFromCommandLine(c.line.c_str()), c.name);
}

}  // namespace
