// The wizard's destination and transfer pages, from a card or a camera to
// the copies, the deleted originals and the started editor: the dated folder
// under My Pictures, name collisions, a full disk, failed copies answered
// Abort, Retry or Ignore, a camera that sends too little, goes away or will
// not delete, a page that cannot be shown, and Cancel while copying. In
// every case an original is deleted only when its copy is whole.
#include "Apps/Picferry/CTransferringPage.h"

#include <gtest/gtest.h>

#include <set>

#include "Apps/Picferry/CSelectLocationPage.h"
#include "Apps/Picferry/CameraTestSupport.h"
#include "Apps/Picferry/EditorTestSupport.h"
#include "Apps/Picferry/WizardTestSupport.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/shell/BrowseForFolder.h"
#include "Platform/shell/FolderBrowserAutomation.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/DateFormat.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/ComboBox.h"

namespace {

using PicferryTest::EditorStarts;
using PicferryTest::HostFolder;
using PicferryTest::InstallEditor;
using PicferryTest::Machine;
using PicferryTest::WaitForEditorStarts;
using PicferryTest::WizardTest;

const std::u16string kPictures(kMyPicturesDirectory);
constexpr SYSTEMTIME kToday{2026, 12, 1, 14, 10, 0, 0, 0};

std::filesystem::path PngPath(const std::string& name) {
    return std::filesystem::path(::testing::TempDir()) / ("picferry-" + name + ".png");
}

class TransferTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        SetUserDefaultLCID(0x0409);
        SetLocalTimeOverride(kToday);
        MakeMyPictures(kPictures);
        // Explorer opens the folder; Paint the first copy.
        InstallEditor(u"C:\\WINDOWS\\explorer.exe");
        InstallEditor(u"C:\\WINDOWS\\system32\\mspaint.exe");
        SetFreeSpaceOverride(uint64_t(1) << 40);
    }
    void TearDown() override {
        WizardTest::TearDown();
        ClearFileFaults();
        SetLocalTimeOverride(std::nullopt);
        SetUserDefaultLCID(0);
    }

    // Page 1 with every photo selected, then Next: page 2 as it first shows.
    void SelectAllAndGoOn() {
        WaitForThumbnails();
        ASSERT_TRUE(Automation::ClickControl(m_page, CSelectImagesPage::kSelectAllId));
        ASSERT_TRUE(NextEnabled());
        ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
        ASSERT_TRUE(Automation::WaitUntil([&] { return CurrentPageHas(CSelectLocationPage::kFolderId); }));
        Automation::WaitForIdle(m_sheet);
        m_location = Automation::CurrentSheetPage(m_sheet);
    }
    bool CurrentPageHas(int id) {
        HWND page = Automation::CurrentSheetPage(m_sheet);
        return page && Automation::FindControl(page, id) && Automation::IsShown(page);
    }
    void SetFolder(const std::u16string& folder) {
        HWND edit = Automation::FindControl(m_location, CSelectLocationPage::kFolderId);
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
        Automation::WaitForIdle(m_sheet);
    }
    void Tick(int id) {
        ASSERT_TRUE(Automation::ClickControl(m_location, id));
        Automation::WaitForIdle(m_sheet);
    }
    // Next on page 2; waits until the transfer has ended (page 3 shows
    // either of its closing texts).
    void TransferAndWait() {
        ASSERT_TRUE(NextEnabled());
        ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
        ASSERT_TRUE(Automation::WaitUntil(
            [&] { return CurrentPageHas(CTransferringPage::kProgressId) || m_finished.load(); }));
        m_transfer = Automation::CurrentSheetPage(m_sheet);
        // A wizard that ends on its own (a refused delete) may go before it is seen.
        ASSERT_TRUE(Automation::WaitUntil([&] { return TransferEnded() || !IsWindow(m_transfer); },
                                          std::chrono::seconds(30)));
        Automation::WaitForIdle(m_sheet);
    }
    bool TransferEnded() {
        return Automation::IsShown(Automation::FindControl(m_transfer, CTransferringPage::kCompletedId)) ||
               Automation::IsShown(Automation::FindControl(m_transfer, CTransferringPage::kFailedId));
    }
    bool Completed() { return Automation::IsShown(Automation::FindControl(m_transfer, CTransferringPage::kCompletedId)); }
    void Finish() {
        ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZFINISH));
        ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); }));
        m_sheet = nullptr;
    }
    // The files of a folder by name (host names), with their sizes.
    static std::map<std::string, uintmax_t> FilesIn(const std::u16string& folder) {
        std::map<std::string, uintmax_t> files;
        for (const auto& e : std::filesystem::directory_iterator(*MapWindowsPath(folder)))
            if (e.is_regular_file()) files[e.path().filename().string()] = e.file_size();
        return files;
    }

    // Back to an empty card, no copies and no boxes seen, for the next case
    // of a table.
    void NextCase() {
        if (m_sheet) Cancel();
        m_ui.reset();
        m_finished = false;
        ClearFileFaults();
        SetFreeSpaceOverride(uint64_t(1) << 40);
        std::filesystem::remove_all(*MapWindowsPath(kPictures + u"\\12-14-2026"));
        std::filesystem::remove_all(*MapWindowsPath(u"E:\\"));
        std::lock_guard g(m_boxes.lock);
        m_boxes.shown.clear();
    }

    HWND m_location = nullptr;
    HWND m_transfer = nullptr;
};

const std::u16string kCardA = u"E:\\DCIM\\100VARNL\\IMG_0001.JPG";
const std::u16string kCardB = u"E:\\DCIM\\100VARNL\\IMG_0002.JPG";
const std::u16string kCardC = u"E:\\DCIM\\101VARNL\\IMG_0001.JPG";

void PutThreePhotos(const Machine& machine) {
    machine.Put(kCardA, PhotoFixtures::Jpeg(640, 480, 1));
    machine.Put(kCardB, PhotoFixtures::Jpeg(480, 640, 2));
    machine.Put(kCardC, PhotoFixtures::Jpeg(320, 240, 3));
}

TEST_F(TransferTest, ACardGoesIntoANewDatedFolderIsDeletedWhenAskedAndTheEditorOpensTheFolder) {
    PutThreePhotos(m_machine);
    const auto a = Machine::Read(kCardA), b = Machine::Read(kCardB), c = Machine::Read(kCardC);
    // A transfer earlier today made the dated folder already.
    CreateDirectoryW((kPictures + u"\\12-14-2026").c_str(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());

    // First showing: My Pictures, the editors found, both boxes clear, the list disabled.
    EXPECT_EQ(Automation::ControlText(m_location, CSelectLocationPage::kFolderId), kPictures);
    HWND editors = Automation::FindControl(m_location, CSelectLocationPage::kEditorsId);
    EXPECT_EQ(SendMessageW(editors, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(editors, CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(Automation::IsEnabled(editors));
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(Automation::IsEnabled(GetDlgItem(m_sheet, ID_WIZBACK)));
    ASSERT_TRUE(Automation::SaveToPng(m_sheet, PngPath("destination")));
    Tick(CSelectLocationPage::kOpenEditorId);
    EXPECT_TRUE(Automation::IsEnabled(editors));
    Tick(CSelectLocationPage::kDeleteId);

    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    ASSERT_TRUE(Completed());
    EXPECT_EQ(Automation::ControlText(m_transfer, CTransferringPage::kPercentId), u"100%");
    EXPECT_EQ(Automation::ControlText(m_transfer, CTransferringPage::kPhotoNumberId), u"Photo 3 of 3");
    ASSERT_TRUE(Automation::SaveToPng(m_sheet, PngPath("transfer-done")));
    // Back and Finish are offered, Next is not.
    EXPECT_TRUE(Automation::IsEnabled(GetDlgItem(m_sheet, ID_WIZBACK)));
    EXPECT_TRUE(Automation::IsEnabled(GetDlgItem(m_sheet, ID_WIZFINISH)));

    const std::u16string dated = kPictures + u"\\12-14-2026 2";
    EXPECT_EQ(FilesIn(dated), (std::map<std::string, uintmax_t>{
                                  {"IMG_0001.JPG", a.size()}, {"IMG_0002.JPG", b.size()}, {"IMG_0001.JPG 1", c.size()}}));
    EXPECT_EQ(Machine::Read(dated + u"\\IMG_0001.JPG"), a);
    EXPECT_EQ(Machine::Read(dated + u"\\IMG_0001.JPG 1"), c);
    for (const auto& original : {kCardA, kCardB, kCardC}) EXPECT_FALSE(Machine::Exists(original));
    EXPECT_TRUE(std::filesystem::is_empty(PhotoFixtures::HostPath(Machine::TempFolder())));

    Finish();
    const auto starts = WaitForEditorStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "C:\\WINDOWS\\explorer.exe");
    EXPECT_EQ(starts[0].arguments, std::vector<std::string>{Utf16ToUtf8(dated)});
    EXPECT_EQ(starts[0].folder, HostFolder(dated));
}

TEST_F(TransferTest, TheFolderMustExistAndOnlyMyPicturesGetsADatedFolder) {
    PutThreePhotos(m_machine);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
    SetFolder(u"");
    EXPECT_FALSE(NextEnabled());
    SetFolder(u"C:\\Nowhere");
    EXPECT_TRUE(NextEnabled());
    ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
    ASSERT_TRUE(Automation::WaitUntil([&] { return !m_boxes.Shown().empty(); }));
    EXPECT_EQ(m_boxes.Shown(), std::vector<UINT>{kStringNoSuchFolder});
    Automation::WaitForIdle(m_sheet);
    EXPECT_TRUE(CurrentPageHas(CSelectLocationPage::kFolderId));
    // My Pictures with a trailing backslash is another folder: no dated one.
    // A file of a copy's name is there already and stays as it is.
    m_machine.Put(kPictures + u"\\IMG_0002.JPG", "someone else's photo");
    SetFolder(kPictures + u"\\");
    Tick(CSelectLocationPage::kOpenEditorId);
    SendMessageW(Automation::FindControl(m_location, CSelectLocationPage::kEditorsId), CB_SETCURSEL, 1, 0);
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    ASSERT_TRUE(Completed());
    EXPECT_EQ(FilesIn(kPictures),
              (std::map<std::string, uintmax_t>{{"IMG_0001.JPG", Machine::Read(kCardA).size()},
                                                {"IMG_0001.JPG 1", Machine::Read(kCardC).size()},
                                                {"IMG_0002.JPG", 20u},
                                                {"IMG_0002.JPG 1", Machine::Read(kCardB).size()}}));
    EXPECT_EQ(Machine::Read(kPictures + u"\\IMG_0002.JPG 1"), Machine::Read(kCardB));
    EXPECT_TRUE(Machine::Exists(kCardA));  // deletion was not asked
    Finish();
    // Paint gets the first copy alone.
    const auto starts = WaitForEditorStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "C:\\WINDOWS\\system32\\mspaint.exe");
    EXPECT_EQ(starts[0].arguments, std::vector<std::string>{Utf16ToUtf8(kPictures + u"\\IMG_0001.JPG")});
}

TEST_F(TransferTest, BackAndNextAgainCopiesTheSelectedPhotosOnceMoreIntoANewDatedFolder) {
    PutThreePhotos(m_machine);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    ASSERT_TRUE(Completed());
    ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZBACK));
    ASSERT_TRUE(Automation::WaitUntil([&] { return CurrentPageHas(CSelectLocationPage::kFolderId); }));
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    ASSERT_TRUE(Completed());
    // The first pass's temporary copies are gone: the second reads the card.
    for (const auto& folder : {kPictures + u"\\12-14-2026", kPictures + u"\\12-14-2026 2"})
        EXPECT_EQ(FilesIn(folder), (std::map<std::string, uintmax_t>{{"IMG_0001.JPG", Machine::Read(kCardA).size()},
                                                                     {"IMG_0001.JPG 1", Machine::Read(kCardC).size()},
                                                                     {"IMG_0002.JPG", Machine::Read(kCardB).size()}}))
            << Utf16ToUtf8(folder);
}

// Next while the workers still run shows page 2 at once; Back to page 1
// lets a new pair of workers finish what the first left, without a second
// temporary copy of any photo, and the selection and the copy follow.
TEST_F(TransferTest, BackToPageOneFinishesTheThumbnailsAndOnCopiesTheSelection) {
    PicferryTest::PutSlowCard(m_machine);
    SetFreeSpaceOverride(uint64_t(1) << 40);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    const int chosen = IndexOf(u"IMG_Ba");
    ASSERT_GE(chosen, 0);
    Automation::ClickListItem(m_list, chosen);
    ASSERT_TRUE(NextEnabled());
    ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
    ASSERT_TRUE(Automation::WaitUntil([&] { return CurrentPageHas(CSelectLocationPage::kFolderId); }));
    m_location = Automation::CurrentSheetPage(m_sheet);
    Automation::WaitForIdle(m_sheet);  // page 2 enables Back as it shows
    ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZBACK));
    ASSERT_TRUE(Automation::WaitUntil([&] { return CurrentPageHas(CSelectImagesPage::kListId); }));
    WaitForThumbnails();
    std::set<std::u16string> copies;
    for (size_t i = 0; i < Count(); ++i) {
        EXPECT_EQ(Photo(i).m_state, Image::eThumbnailReady) << i;
        EXPECT_EQ(Photo(i).m_selected, int(i) == chosen) << i;
        EXPECT_TRUE(Machine::Exists(Photo(i).m_tempPath)) << i;
        copies.insert(Photo(i).m_tempPath);
    }
    EXPECT_EQ(copies.size(), Count());
    const auto temp = PhotoFixtures::HostPath(Machine::TempFolder());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), {}), std::ptrdiff_t(Count()));
    EXPECT_TRUE(ItemSelected(chosen));
    ASSERT_TRUE(NextEnabled());
    ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
    ASSERT_TRUE(Automation::WaitUntil([&] { return CurrentPageHas(CSelectLocationPage::kFolderId); }));
    Automation::WaitForIdle(m_sheet);
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    ASSERT_TRUE(Completed());
    const std::u16string dated = kPictures + u"\\12-14-2026";
    EXPECT_EQ(PicferryTest::FilesOf(dated),
              (std::map<std::string, std::vector<uint8_t>>{{"IMG_Ba.JPG", Machine::Read(u"E:\\DCIM\\IMG_Ba.JPG")}}));
}

TEST_F(TransferTest, TheProgressShowsThePercentageAndThePhotoBeingCopied) {
    m_machine.Put(kCardA, PhotoFixtures::Jpeg(64, 48, 1));
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    // The page's handling of the worker's reports, one photo at a time.
    auto send = [&](UINT message, WPARAM w) { SendMessageW(m_transfer, message, w, 0); };
    auto texts = [&] {
        return Utf16ToUtf8(Automation::ControlText(m_transfer, CTransferringPage::kPercentId) + u" " +
                           Automation::ControlText(m_transfer, CTransferringPage::kPhotoNumberId));
    };
    send(WM_TRANSFER_START, 3);
    EXPECT_EQ(texts(), "0% Photo 1 of 3");
    send(WM_TRANSFER_STEP, 1);
    EXPECT_EQ(texts(), "33% Photo 2 of 3");
    send(WM_TRANSFER_STEP, 0);  // 0 counts as one
    EXPECT_EQ(texts(), "66% Photo 3 of 3");
    send(WM_TRANSFER_STEP, 1);
    EXPECT_EQ(texts(), "100% Photo 3 of 3");
    send(WM_TRANSFER_START, 4);
    send(WM_TRANSFER_STEP, 3);  // reports gathered while copying fast
    EXPECT_EQ(texts(), "75% Photo 4 of 4");
}

// A copy that fails asks; the answer decides, and only whole copies lose
// their originals.
TEST_F(TransferTest, AFailedCopyIsAbortedRetriedOrIgnoredAsTheUserAnswers) {
    struct Case {
        int answer;
        bool complete;
        bool bCopied;
        bool aDeleted;
    };
    const Case kCases[] = {
        {IDIGNORE, true, false, true},
        {IDABORT, false, false, false},
        {IDRETRY, true, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        NextCase();
        PutThreePhotos(m_machine);
        // No temporary copies: the transfer reads the card, where B is refused.
        SetFreeSpaceOverride(0);
        {
            std::lock_guard g(m_boxes.lock);
            m_boxes.answer = [&](UINT text) {
                if (text != kStringCopyFailed) return IDOK;
                // The page is shown while the question waits.
                Automation::SaveToPng(m_sheet, PngPath("transfer-question"));
                if (c.answer == IDRETRY) ClearFileFaults();
                return c.answer;
            };
        }
        ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
        ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
        Tick(CSelectLocationPage::kDeleteId);
        DenyAccess(kCardB);
        ASSERT_NO_FATAL_FAILURE(TransferAndWait());
        EXPECT_EQ(Completed(), c.complete);
        EXPECT_EQ(m_boxes.Shown(), std::vector<UINT>{kStringCopyFailed});
        const std::u16string dated = kPictures + u"\\12-14-2026";
        EXPECT_EQ(Machine::Exists(dated + u"\\IMG_0002.JPG"), c.bCopied);
        EXPECT_TRUE(Machine::Exists(dated + u"\\IMG_0001.JPG"));
        EXPECT_EQ(Machine::Exists(kCardA), !c.aDeleted);
        // B loses its original only when its copy was made and deletion ran.
        EXPECT_EQ(Machine::Exists(kCardB), !(c.bCopied && c.aDeleted));
        // After Abort the third photo was never reached.
        EXPECT_EQ(Machine::Exists(dated + u"\\IMG_0001.JPG 1"), c.complete);
    }
}

// A failed copy names its cause where the system tells it (the destination
// refuses access, the name is too long for the destination's path), still
// asking Abort, Retry or Ignore; a card file that cannot be read keeps the
// general text. Ignore goes on, and the photo's original stays.
TEST_F(TransferTest, AFailedCopyNamesTheCauseTheSystemGives) {
    const std::u16string longName = u"E:\\DCIM\\" + std::u16string(230, u'N') + u".JPG";
    const struct {
        const char* what;
        std::u16string photo;   // the photo whose copy fails
        std::u16string folder;  // the destination typed on page 2; "" for My Pictures
        std::u16string denied;  // a path refused to every call
        UINT text;
    } kCases[] = {
        {"read-only destination", kCardA, u"C:\\Locked", u"C:\\Locked", kStringCopyDenied},
        {"name too long for the destination", longName, u"", u"", kStringNameTooLong},
        {"card file unreadable", kCardA, u"", kCardA, kStringCopyFailed},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        NextCase();
        m_machine.Put(c.photo, PhotoFixtures::Jpeg(64, 48, 1));
        m_machine.Put(kCardB, PhotoFixtures::Jpeg(64, 48, 2));
        // No temporary copies: the transfer reads the card.
        SetFreeSpaceOverride(0);
        {
            std::lock_guard g(m_boxes.lock);
            m_boxes.answer = [](UINT text) { return text == kStringCopyDenied || text == kStringNameTooLong ||
                                                            text == kStringCopyFailed
                                                        ? IDIGNORE
                                                        : IDOK; };
        }
        ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
        ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
        if (!c.folder.empty()) {
            CreateDirectoryW(c.folder.c_str(), nullptr);
            SetFolder(c.folder);
        }
        Tick(CSelectLocationPage::kDeleteId);
        if (!c.denied.empty()) DenyAccess(c.denied);
        ASSERT_NO_FATAL_FAILURE(TransferAndWait());
        EXPECT_TRUE(Completed());
        // Each failed photo asked once with its cause; B went through.
        const std::vector<UINT> expected = c.folder.empty() ? std::vector<UINT>{c.text} : std::vector<UINT>(2, c.text);
        EXPECT_EQ(m_boxes.Shown(), expected);
        EXPECT_TRUE(Machine::Exists(c.photo));
        ClearFileFaults();
        std::filesystem::remove_all(*MapWindowsPath(u"C:\\Locked"));
    }
}

// Cancel on the transfer page takes the dated folder it made along while
// nothing was copied into it; a folder with copies stays.
TEST_F(TransferTest, CancelOnTheTransferPageRemovesTheDatedFolderItMadeWhileItIsEmpty) {
    PutThreePhotos(m_machine);
    SetFreeSpaceOverride(0);
    {
        std::lock_guard g(m_boxes.lock);
        m_boxes.answer = [](UINT text) { return text == kStringCopyFailed ? IDABORT : IDOK; };
    }
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
    // The first photo cannot be read: Abort leaves the dated folder empty.
    DenyAccess(kCardA);
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    EXPECT_FALSE(Completed());
    const std::u16string dated = kPictures + u"\\12-14-2026";
    EXPECT_TRUE(Machine::Exists(dated));
    Cancel();
    EXPECT_FALSE(Machine::Exists(dated));
    EXPECT_TRUE(Machine::Exists(kPictures));

    NextCase();
    PutThreePhotos(m_machine);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    EXPECT_TRUE(Completed());
    Cancel();
    EXPECT_EQ(FilesIn(dated).size(), 3u);
}

// The same number of bytes, not the same bytes: a photo rewritten in place,
// or the photo of another card under the same name.
std::vector<uint8_t> SameSizeOtherBytes(std::vector<uint8_t> bytes) {
    bytes[bytes.size() / 2] ^= 0xFF;
    return bytes;
}

// The copies hold what the card holds when they are made, and an original
// goes only while it still holds its copy's bytes: never on its size alone.
TEST_F(TransferTest, AnOriginalIsDeletedOnlyWhileItHoldsTheBytesOfItsCopy) {
    enum class Change { eCardSwappedAfterPageOne, eFirstRewrittenAfterItsCopy };
    for (const Change change : {Change::eCardSwappedAfterPageOne, Change::eFirstRewrittenAfterItsCopy}) {
        SCOPED_TRACE(static_cast<int>(change));
        NextCase();
        PutThreePhotos(m_machine);
        const auto a = Machine::Read(kCardA), b = Machine::Read(kCardB), c = Machine::Read(kCardC);
        {
            std::lock_guard g(m_boxes.lock);
            m_boxes.answer = [&](UINT text) {
                if (text != kStringCopyFailed) return IDOK;
                // A was copied already; now it is rewritten, and B can be read again.
                m_machine.Put(kCardA, SameSizeOtherBytes(a));
                ClearFileFaults();
                return IDRETRY;
            };
        }
        ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
        // Page 1 made the temporary copies of the first card's photos.
        ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
        for (size_t i = 0; i < Count(); ++i) ASSERT_FALSE(Photo(i).m_tempPath.empty()) << i;
        Tick(CSelectLocationPage::kDeleteId);
        if (change == Change::eCardSwappedAfterPageOne) {
            // Another card with the same names and sizes.
            for (const auto& [path, bytes] : {std::pair{kCardA, a}, std::pair{kCardB, b}, std::pair{kCardC, c}})
                m_machine.Put(path, SameSizeOtherBytes(bytes));
        } else {
            DenyAccess(kCardB);
        }
        ASSERT_NO_FATAL_FAILURE(TransferAndWait());
        const std::u16string dated = kPictures + u"\\12-14-2026";
        if (change == Change::eCardSwappedAfterPageOne) {
            ASSERT_TRUE(Completed());
            EXPECT_TRUE(m_boxes.Shown().empty());
            // The second card's photos were copied, so they could go.
            EXPECT_EQ(Machine::Read(dated + u"\\IMG_0001.JPG"), SameSizeOtherBytes(a));
            EXPECT_EQ(Machine::Read(dated + u"\\IMG_0002.JPG"), SameSizeOtherBytes(b));
            EXPECT_EQ(Machine::Read(dated + u"\\IMG_0001.JPG 1"), SameSizeOtherBytes(c));
            for (const auto& original : {kCardA, kCardB, kCardC}) EXPECT_FALSE(Machine::Exists(original));
        } else {
            // A keeps its new bytes on the card, its copy the old ones; the
            // user is told, as for a delete the card refuses, and the wizard
            // ends with the photos after it still there.
            ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); }));
            m_sheet = nullptr;
            EXPECT_EQ(m_boxes.Shown(), (std::vector<UINT>{kStringCopyFailed, kStringDeleteFailed}));
            EXPECT_EQ(Machine::Read(dated + u"\\IMG_0001.JPG"), a);
            EXPECT_EQ(Machine::Read(kCardA), SameSizeOtherBytes(a));
            EXPECT_EQ(Machine::Read(dated + u"\\IMG_0002.JPG"), b);
            EXPECT_EQ(Machine::Read(dated + u"\\IMG_0001.JPG 1"), c);
            EXPECT_EQ(Machine::Read(kCardB), b);
            EXPECT_EQ(Machine::Read(kCardC), c);
        }
    }
}

TEST_F(TransferTest, APhotoGoneFromTheCardLeavesNoCopyHoweverOftenItIsRetried) {
    PutThreePhotos(m_machine);
    {
        std::lock_guard g(m_boxes.lock);
        m_boxes.answer = [&, asked = std::make_shared<int>(0)](UINT text) {
            if (text != kStringCopyFailed) return IDOK;
            return ++*asked < 3 ? IDRETRY : IDIGNORE;
        };
    }
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
    Tick(CSelectLocationPage::kDeleteId);
    // B's temporary copy is still there; the photo itself is not.
    const auto a = Machine::Read(kCardA), c = Machine::Read(kCardC);
    std::filesystem::remove(PhotoFixtures::HostPath(kCardB));
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    EXPECT_TRUE(Completed());
    EXPECT_EQ(m_boxes.Shown(), std::vector<UINT>(3, kStringCopyFailed));
    const std::u16string dated = kPictures + u"\\12-14-2026";
    EXPECT_EQ(FilesIn(dated), (std::map<std::string, uintmax_t>{{"IMG_0001.JPG", a.size()}, {"IMG_0001.JPG 1", c.size()}}));
    EXPECT_FALSE(Machine::Exists(kCardA));
    EXPECT_FALSE(Machine::Exists(kCardC));
}

TEST_F(TransferTest, AFullDiskStopsTheTransferWithItsMessageAndDeletesNothing) {
    PutThreePhotos(m_machine);
    const uint64_t first = Machine::Read(kCardA).size();
    // Room for the first photo and a little more.
    SetDiskSpaceLeft(kPictures, first + 100);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
    Tick(CSelectLocationPage::kDeleteId);
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    EXPECT_FALSE(Completed());
    EXPECT_EQ(m_boxes.Shown(), std::vector<UINT>{kStringDiskFull});
    const std::u16string dated = kPictures + u"\\12-14-2026";
    EXPECT_EQ(FilesIn(dated), (std::map<std::string, uintmax_t>{{"IMG_0001.JPG", first}}));
    for (const auto& original : {kCardA, kCardB, kCardC}) EXPECT_TRUE(Machine::Exists(original));
}

TEST_F(TransferTest, APageThatCannotBeShownKeepsTheWizardFromCopyingAnywhere) {
    PutThreePhotos(m_machine);
    SetEditorDiscovery([]() -> AppDatabase { throw std::runtime_error("the registry is gone"); });
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    WaitForThumbnails();
    ASSERT_TRUE(Automation::ClickControl(m_page, CSelectImagesPage::kSelectAllId));
    ASSERT_TRUE(NextEnabled());
    ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
    Automation::WaitForIdle(m_sheet);
    // Neither the destination nor the transfer page took over.
    EXPECT_EQ(Automation::CurrentSheetPage(m_sheet), m_page);
    EXPECT_TRUE(FilesIn(kPictures).empty());
    EXPECT_TRUE(FilesIn(u"C:\\").empty());
    for (const auto& original : {kCardA, kCardB, kCardC}) EXPECT_TRUE(Machine::Exists(original));
}

TEST_F(TransferTest, CancelWhileTheWorkerAsksEndsTheWizardWithoutDeletingOrStartingTheEditor) {
    PutThreePhotos(m_machine);
    SetFreeSpaceOverride(0);
    {
        // The user cancels the wizard while the worker's question is up, and
        // keeps answering Retry: the main thread's wait must not hold the
        // question up, and the worker must stop asking once it is cancelled.
        // The flag belongs to this run, so a repeated run cancels again.
        std::lock_guard g(m_boxes.lock);
        m_boxes.answer = [&, cancelled = std::make_shared<std::atomic<bool>>(false)](UINT text) {
            if (text != kStringCopyFailed) return IDOK;
            if (!cancelled->exchange(true)) {
                Automation::SaveToPng(m_sheet, PngPath("transfer-running"));
                Automation::ClickControl(m_sheet, IDCANCEL);
            }
            return IDRETRY;
        };
    }
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
    Tick(CSelectLocationPage::kDeleteId);
    Tick(CSelectLocationPage::kOpenEditorId);
    DenyAccess(kCardB);
    ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
    ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); }, std::chrono::seconds(30)));
    m_sheet = nullptr;
    for (const UINT box : m_boxes.Shown()) EXPECT_EQ(box, kStringCopyFailed);
    for (const auto& original : {kCardA, kCardB, kCardC}) EXPECT_TRUE(Machine::Exists(original));
    const std::u16string dated = kPictures + u"\\12-14-2026";
    EXPECT_EQ(FilesIn(dated), (std::map<std::string, uintmax_t>{{"IMG_0001.JPG", Machine::Read(kCardA).size()}}));
    EXPECT_TRUE(EditorStarts().empty());
}

// The camera road: what the camera does wrong, and what the wizard makes of it.
TEST_F(TransferTest, ACameraThatSendsTooLittleGoesAwayOrRefusesToDeleteLosesNoPhoto) {
    using ::Camera::CameraFault;
    using ::Camera::FaultKind;
    struct Case {
        const char* name;
        CameraFault fault;
        int answer;  // to the failed copy
        std::vector<UINT> boxes;
        std::vector<bool> copied, left;  // per photo: a copy made, still on the camera
    };
    const Case kCases[] = {
        // A whole data phase, answered OK, of fewer bytes than the object has.
        {"short data", CameraFault(FaultKind::eReplaceDataset, ::Camera::kGetObject, 0, 0, std::vector<uint8_t>(100, 7)),
         IDIGNORE,
         {kStringCopyFailed}, {false, true, true}, {true, false, false}},
        {"error after data", CameraFault(FaultKind::eErrorAfterData, ::Camera::kGetObject), IDIGNORE,
         {kStringCopyFailed}, {false, true, true}, {true, false, false}},
        {"unplugged", CameraFault(FaultKind::eUnplug, ::Camera::kGetObject, 600), IDABORT,
         {kStringCopyFailed}, {false, false, false}, {true, true, true}},
        {"delete refused", CameraFault(FaultKind::eResponseCode, ::Camera::kDeleteObject, 0, 0x200F), IDOK,
         {kStringDeleteFailed}, {true, true, true}, {true, true, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NextCase();
        PicferryTest::Camera camera;
        std::vector<uint32_t> handles;
        for (int i = 0; i < 3; ++i)
            handles.push_back(camera.camera->AddObject(0x00010001, u"IMG_000" + Utf8ToUtf16(std::to_string(i)) + u".JPG",
                                                       PhotoFixtures::Jpeg(640, 480, uint8_t(i))));
        {
            std::lock_guard g(m_boxes.lock);
            m_boxes.answer = [&](UINT) { return c.answer; };
        }
        ASSERT_NO_FATAL_FAILURE(Start(camera.path));
        ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
        Tick(CSelectLocationPage::kDeleteId);
        camera.camera->InjectFault(c.fault);
        ASSERT_NO_FATAL_FAILURE(TransferAndWait());
        const std::u16string dated = kPictures + u"\\12-14-2026";
        ASSERT_TRUE(Automation::WaitUntil([&] { return m_boxes.Shown() == c.boxes; }));
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const std::u16string copy = dated + u"\\IMG_000" + Utf8ToUtf16(std::to_string(i)) + u".JPG";
            EXPECT_EQ(Machine::Exists(copy), c.copied[i]);
            if (c.copied[i]) {
                EXPECT_EQ(Machine::Read(copy), PhotoFixtures::Jpeg(640, 480, uint8_t(i)));
            }
            if (camera.camera->Plugged()) {
                EXPECT_EQ(camera.camera->HasObject(handles[i]), c.left[i]);
            }
        }
        // The refused delete ends the wizard; otherwise the user cancels.
        if (c.boxes.back() == kStringDeleteFailed) {
            ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); }));
            m_sheet = nullptr;
        } else {
            Cancel();
        }
        m_ui.reset();
        for (const auto& v : camera.camera->Violations()) ADD_FAILURE() << v;
    }
}

TEST_F(TransferTest, BrowseReplacesTheFolderWithTheOneChosenAndCancelKeepsIt) {
    PutThreePhotos(m_machine);
    CreateDirectoryW(u"C:\\Backup", nullptr);
    CreateDirectoryW(u"C:\\Backup\\Photos", nullptr);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NO_FATAL_FAILURE(SelectAllAndGoOn());
    const std::u16string title(StResourceString(kStringDestinationBrowseTitle).Text());
    ASSERT_FALSE(title.empty());
    // Each browse: the browser over the whole machine, then the folder field.
    const struct {
        std::u16string choice;  // "": cancelled
        std::u16string folder;
    } cases[] = {
        {u"C:\\Backup\\Photos", u"C:\\Backup\\Photos"},
        {u"", u"C:\\Backup\\Photos"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Automation::ClickControl(m_location, CSelectLocationPage::kBrowseId));
        HWND browser = Automation::WaitForTopWindow(kBrowseForFolderCaption);
        ASSERT_NE(browser, nullptr);
        Automation::WaitForIdle(browser);
        EXPECT_EQ(Automation::ControlText(browser, kBrowseTitleId), title);
        EXPECT_EQ(Automation::ControlText(browser, kBrowseFolderId), kBrowseComputerName);
        if (c.choice.empty())
            ASSERT_TRUE(Automation::PressFolderBrowserButton(browser, IDCANCEL));
        else
            ASSERT_TRUE(Automation::ChooseFolderInBrowser(browser, c.choice));
        Automation::WaitForIdle(m_sheet);
        EXPECT_EQ(Automation::ControlText(m_location, CSelectLocationPage::kFolderId), c.folder);
    }
    // The chosen folder is where the photos go.
    ASSERT_NO_FATAL_FAILURE(TransferAndWait());
    ASSERT_TRUE(Completed());
    EXPECT_EQ(FilesIn(u"C:\\Backup\\Photos").size(), 3u);
    EXPECT_EQ(Machine::Read(u"C:\\Backup\\Photos\\IMG_0002.JPG"), Machine::Read(kCardB));
}

}  // namespace
