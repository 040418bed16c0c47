/*
 * Drives the folder browser as a user would. Each BrowseRun calls SHBrowseForFolderW on its own
 * thread, while the test thread waits for the dialog by its caption and then selects items and
 * presses buttons through Automation. Answer joins the thread and returns the chosen path, read
 * back with SHGetPathFromIDListW. Every dialog must therefore be closed with OK, Cancel or the
 * close box before Answer is called, or the join never returns. The fixture builds a small tree on
 * the C: drive of a ScopedMachineRoot and mounts a second folder as E:, which TearDown unmounts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/com/TaskMemory.h"
#include "Platform/fs/DriveMounts.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/shell/BrowseForFolder.h"
#include "Platform/shell/FolderBrowserAutomation.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/UiTestSupport.h"
#include "Platform/ui/WinUser.h"

namespace {

// C:\Photos with two subfolders (one of them with a folder of its own) and a
// file, C:\Docs, and a card mounted at E: holding DCIM.
class FolderBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        const auto c = m_root.drive();
        std::filesystem::create_directories(c / "Photos" / "2026" / "May");
        std::filesystem::create_directories(c / "Photos" / "Trips");
        // A file sits among the Photos subfolders so the tests can see that files are left out of
        // the list.
        std::ofstream(c / "Photos" / "a.jpg") << "not a folder";
        std::filesystem::create_directories(c / "Docs");
        std::filesystem::create_directories(m_root.path() / "card" / "DCIM");
        // MountDrive makes the card folder appear as E:, so the machine lists two drives.
        ASSERT_EQ(MountDrive(u'E', m_root.path() / "card"), ERROR_SUCCESS);
    }
    void TearDown() override { UnmountDrive(u'E'); }
    ScopedMachineRoot m_root;
};

// The browser on a thread of its own, rooted at `root` ("" for the machine);
// its answer as a path once it closes ("" when cancelled).
struct BrowseRun {
    // m_thread is the last member, so every field the thread writes is initialised before the
    // thread starts.
    explicit BrowseRun(std::u16string root)
        : m_rootPath(std::move(root)), m_thread([this] {
              PIDLIST_ABSOLUTE rootList = nullptr;
              // A root that fails to parse leaves rootList null, and the dialog then covers the
              // whole machine.
              if (!m_rootPath.empty()) m_rootParsed = SUCCEEDED(SHParseDisplayName(m_rootPath.c_str(), nullptr, &rootList, 0, nullptr));
              // The "unset" marker shows whether SHBrowseForFolderW wrote a display name; after a
              // cancel it must still be there.
              WCHAR name[MAX_PATH] = u"unset";
              BROWSEINFOW info{};
              info.pidlRoot = rootList;
              info.pszDisplayName = name;
              info.lpszTitle = u"Where are the photos?";
              info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
              PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
              WCHAR path[MAX_PATH] = u"";
              // On cancel chosen is null, so path stays empty and the answer is "".
              if (chosen) SHGetPathFromIDListW(chosen, path);
              CoTaskMemFree(chosen);
              CoTaskMemFree(rootList);
              m_answer = path;
              m_name = name;
          }) {}
    // Returns the dialog once it exists and has gone idle, or null if it never appears.
    HWND Wait() {
        HWND dialog = Automation::WaitForTopWindow(kBrowseForFolderCaption);
        if (dialog) Automation::WaitForIdle(dialog);
        return dialog;
    }
    std::u16string Answer() {
        m_thread.Join();
        return m_answer;
    }
    std::u16string m_rootPath;
    bool m_rootParsed = false;
    // Starts as "not answered", so a thread that never set an answer can be told apart from a
    // cancel.
    std::u16string m_answer = u"not answered";
    std::u16string m_name;
    TestThread m_thread;
};

std::vector<std::u16string> Labels(HWND dialog) { return Automation::FolderBrowserItems(dialog); }
// A failed ASSERT returns only from this helper, so the calling test goes on after the failure is
// reported.
void Pick(HWND dialog, const std::u16string& label) {
    ASSERT_TRUE(Automation::SelectFolderBrowserItem(dialog, label)) << std::string(label.begin(), label.end());
}
void Press(HWND dialog, int id) { ASSERT_TRUE(Automation::PressFolderBrowserButton(dialog, id)) << id; }

// Walks down from the machine to C:\Photos and back up twice to the machine, checking the list and
// buttons at each level.
TEST_F(FolderBrowser, TheMachineListsItsDrivesAndAFolderListsOnlyItsSubfolders) {
    BrowseRun run(u"");
    HWND dialog = run.Wait();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Automation::ControlText(dialog, kBrowseTitleId), u"Where are the photos?");
    EXPECT_EQ(Automation::ControlText(dialog, kBrowseFolderId), kBrowseComputerName);
    // Drives are listed in letter order, without a trailing backslash.
    EXPECT_EQ(Labels(dialog), (std::vector<std::u16string>{u"C:", u"E:"}));
    // Nothing to choose at the machine itself until a drive is selected.
    EXPECT_FALSE(Automation::IsEnabled(Automation::FindControl(dialog, IDOK)));
    EXPECT_FALSE(Automation::IsEnabled(Automation::FindControl(dialog, kBrowseUpId)));
    Pick(dialog, u"C:");
    Press(dialog, kBrowseOpenId);
    // The folder text shows the full path, and a drive root keeps its backslash.
    EXPECT_EQ(Automation::ControlText(dialog, kBrowseFolderId), u"C:\\");
    EXPECT_EQ(Labels(dialog), (std::vector<std::u16string>{u"Docs", u"Photos"}));
    Pick(dialog, u"Photos");
    Press(dialog, kBrowseOpenId);
    EXPECT_EQ(Labels(dialog), (std::vector<std::u16string>{u"2026", u"Trips"}));
    Press(dialog, kBrowseUpId);
    Press(dialog, kBrowseUpId);
    EXPECT_EQ(Labels(dialog), (std::vector<std::u16string>{u"C:", u"E:"}));
    Press(dialog, IDCANCEL);
    EXPECT_EQ(run.Answer(), u"");
}

// Each case opens items in turn from the machine, may select one more, and presses OK. A selection
// wins; otherwise the folder shown is chosen. The display name is the last component, or "E:" for
// a drive.
TEST_F(FolderBrowser, OkChoosesTheSelectedFolderOrTheOneShown) {
    const struct {
        std::vector<std::u16string> open;  // items opened in turn from the machine
        std::u16string select;             // then selected ("" for none)
        std::u16string answer;
        std::u16string name;
    } cases[] = {
        {{u"C:", u"Photos"}, u"Trips", u"C:\\Photos\\Trips", u"Trips"},
        {{u"C:", u"Photos", u"2026"}, u"", u"C:\\Photos\\2026", u"2026"},
        {{u"E:"}, u"DCIM", u"E:\\DCIM", u"DCIM"},
        {{}, u"E:", u"E:\\", u"E:"},
    };
    for (const auto& c : cases) {
        BrowseRun run(u"");
        HWND dialog = run.Wait();
        ASSERT_NE(dialog, nullptr);
        for (const auto& label : c.open) {
            Pick(dialog, label);
            Press(dialog, kBrowseOpenId);
        }
        if (!c.select.empty()) Pick(dialog, c.select);
        Press(dialog, IDOK);
        EXPECT_EQ(run.Answer(), c.answer);
        EXPECT_EQ(run.m_name, c.name);
    }
}

// ChooseFolderInBrowser navigates to a path from the browser's current position. A path that is
// outside the root or missing cannot be chosen. "C:\Photos2" starts with the root's text and still
// is not chosen.
TEST_F(FolderBrowser, AFolderIsChosenByItsPathFromWhereTheBrowserStands) {
    const struct {
        std::u16string root;
        std::u16string folder;
        std::u16string answer;  // "": it cannot be chosen
    } cases[] = {
        {u"", u"c:\\photos\\2026\\May", u"C:\\Photos\\2026\\May"},
        {u"", u"E:\\", u"E:\\"},
        {u"C:\\Photos", u"C:\\Photos\\Trips", u"C:\\Photos\\Trips"},
        {u"C:\\Photos", u"C:\\Photos", u"C:\\Photos"},
        {u"C:\\Photos", u"C:\\Docs", u""},
        {u"C:\\Photos", u"C:\\Photos2", u""},
        {u"", u"C:\\Photos\\Nowhere", u""},
    };
    for (const auto& c : cases) {
        BrowseRun run(c.root);
        HWND dialog = run.Wait();
        ASSERT_NE(dialog, nullptr);
        const BOOL chosen = Automation::ChooseFolderInBrowser(dialog, c.folder);
        EXPECT_EQ(chosen, c.answer.empty() ? FALSE : TRUE) << std::string(c.folder.begin(), c.folder.end());
        // When nothing was chosen the dialog is still open, so it is cancelled to let Answer join
        // the thread.
        if (!chosen) Press(dialog, IDCANCEL);
        EXPECT_EQ(run.Answer(), c.answer);
    }
}

// Both ways out must leave the display-name buffer untouched, even with a drive selected.
TEST_F(FolderBrowser, CancelAndTheCloseBoxAnswerNothing) {
    for (bool closeBox : {false, true}) {
        BrowseRun run(u"");
        HWND dialog = run.Wait();
        ASSERT_NE(dialog, nullptr);
        Pick(dialog, u"C:");
        if (closeBox)
            ASSERT_TRUE(Automation::PressCloseBox(dialog));
        else
            Press(dialog, IDCANCEL);
        EXPECT_EQ(run.Answer(), u"") << closeBox;
        EXPECT_EQ(run.m_name, u"unset") << closeBox;
    }
}

TEST_F(FolderBrowser, ARootIsTheHighestFolderThatCanBeChosen) {
    // The root is given with a trailing backslash, but the folder text shows it without one.
    BrowseRun run(u"C:\\Photos\\");
    HWND dialog = run.Wait();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(run.m_rootParsed);
    EXPECT_EQ(Automation::ControlText(dialog, kBrowseFolderId), u"C:\\Photos");
    EXPECT_EQ(Labels(dialog), (std::vector<std::u16string>{u"2026", u"Trips"}));
    EXPECT_FALSE(Automation::IsEnabled(Automation::FindControl(dialog, kBrowseUpId)));
    Pick(dialog, u"2026");
    Press(dialog, kBrowseOpenId);
    EXPECT_TRUE(Automation::IsEnabled(Automation::FindControl(dialog, kBrowseUpId)));
    Press(dialog, kBrowseUpId);
    // Back at the root, and no further.
    EXPECT_FALSE(Automation::IsEnabled(Automation::FindControl(dialog, kBrowseUpId)));
    // ClickControl on the disabled Up button reports failure, so the dialog cannot be moved above
    // the root.
    EXPECT_FALSE(Automation::ClickControl(dialog, kBrowseUpId));
    Press(dialog, IDOK);
    EXPECT_EQ(run.Answer(), u"C:\\Photos");
}

TEST_F(FolderBrowser, ARootThatIsNotThereLeavesTheWholeMachine) {
    // A root that does not parse gives a null list, so the browser opens at the machine.
    BrowseRun run(u"C:\\Missing");
    HWND dialog = run.Wait();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(run.m_rootParsed);
    EXPECT_EQ(Labels(dialog), (std::vector<std::u16string>{u"C:", u"E:"}));
    Press(dialog, IDCANCEL);
    EXPECT_EQ(run.Answer(), u"");
}

// SHParseDisplayName accepts any existing file or folder and gives back its path with normalised
// case and trailing backslash, with a bare drive given its root. A missing path or an empty name
// fails with the listed code.
TEST_F(FolderBrowser, ItemListsNameTheirPathAndTheMachineHasNone) {
    const struct {
        std::u16string name;
        HRESULT result;
        std::u16string path;
    } cases[] = {
        {u"C:\\Photos", S_OK, u"C:\\Photos"},
        {u"c:\\Photos\\Trips\\", S_OK, u"C:\\Photos\\Trips"},
        {u"E:", S_OK, u"E:\\"},
        {u"C:\\Photos\\a.jpg", S_OK, u"C:\\Photos\\a.jpg"},
        {u"C:\\Nothing", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), u""},
        {u"", E_INVALIDARG, u""},
    };
    for (const auto& c : cases) {
        // The out list starts as a non-null marker, so the test shows that a failed parse still
        // leaves something SHGetPathFromIDListW rejects.
        PIDLIST_ABSOLUTE list = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
        EXPECT_EQ(SHParseDisplayName(c.name.c_str(), nullptr, &list, 0, nullptr), c.result);
        // path starts as "x" so the test can see that it is cleared when there is no path.
        WCHAR path[MAX_PATH] = u"x";
        EXPECT_EQ(SHGetPathFromIDListW(list, path), c.result == S_OK ? TRUE : FALSE);
        EXPECT_EQ(std::u16string(path), c.path);
        CoTaskMemFree(list);
    }
    // The empty path makes the list for the machine itself, which has no file-system path.
    PIDLIST_ABSOLUTE machine = MakeItemIdList(u"");
    WCHAR path[MAX_PATH] = u"x";
    EXPECT_FALSE(SHGetPathFromIDListW(machine, path));
    EXPECT_EQ(std::u16string(path), u"");
    ILFree(machine);
}

}  // namespace
