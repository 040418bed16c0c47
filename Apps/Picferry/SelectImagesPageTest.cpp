// The wizard from the command line to page 1, on a card of real photo files
// and on the simulated camera: the list with its thumbnails, failed photos,
// selection, renaming, temporary copies, scanning again, and workers that
// stop when the user leaves or cancels. The wizard runs on a thread of its
// own, as the program's main thread; the test acts as the user.
#include "Apps/Picferry/CSelectImagesPage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "Apps/Picferry/CPicferryApp.h"
#include "Apps/Picferry/CameraTestSupport.h"
#include "Apps/Picferry/Image.h"
#include "Apps/Picferry/LeftoverTempCopies.h"
#include "Apps/Picferry/MassStorageImage.h"
#include "Apps/Picferry/PicferryTestSupport.h"
#include "Apps/Picferry/WizardTestSupport.h"
#include "Apps/Picferry/WizardMessageBox.h"
#include "Common/Headers/InstallPaths.h"
#include "Platform/base/Clock.h"
#include "Platform/base/Utf.h"
#include "Platform/sync/Mutex.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/UiTestSupport.h"

bool RegisterPicferryResources();

namespace {

using PicferryTest::Boxes;
using PicferryTest::kCaption;
using PicferryTest::Machine;
using PicferryTest::WizardTest;

void PutCard(const Machine& machine) {
    machine.Put(u"E:\\DCIM\\100VARNL\\IMG_0001.JPG", PhotoFixtures::WithExif(PhotoFixtures::Jpeg(1600, 1200, 1)));
    machine.Put(u"E:\\DCIM\\100VARNL\\IMG_0002.JPG", PhotoFixtures::WithExif(PhotoFixtures::Jpeg(1200, 1600, 2)));
    machine.Put(u"E:\\DCIM\\100VARNL\\BROKEN.JPG", PhotoFixtures::CorruptJpeg(640, 480));
    machine.Put(u"E:\\DCIM\\100VARNL\\写真.jpg", PhotoFixtures::Jpeg(640, 480, 3));
    machine.Put(u"E:\\SCAN.PNG", PhotoFixtures::Png(300, 200, 4));
    machine.Put(u"E:\\MISC\\readme.txt", "not a photo");
}

TEST_F(WizardTest, ACardsPhotosAllShowWithThumbnailsAndTheBrokenOneFails) {
    PutCard(m_machine);
    SetFreeSpaceOverride(uint64_t(1) << 40);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    WaitForThumbnails();
    ASSERT_EQ(Count(), 5u);
    EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 5);
    for (size_t i = 0; i < Count(); ++i) {
        SCOPED_TRACE(i);
        const bool broken = Photo(i).m_title == u"BROKEN";
        EXPECT_EQ(Photo(i).m_state, broken ? Image::eFailed : Image::eThumbnailReady);
        EXPECT_EQ(Photo(i).GetThumbnail() != nullptr, !broken);
        // With room, each photo was read from its temporary copy.
        EXPECT_TRUE(Photo(i).m_tempPath.starts_with(Machine::TempFolder() + u"KFY"));
        EXPECT_TRUE(Machine::Exists(Photo(i).m_tempPath));
    }
    // No photo selected yet: no Next, and page 1 never offers Back.
    EXPECT_FALSE(NextEnabled());
    EXPECT_FALSE(Automation::IsEnabled(GetDlgItem(m_sheet, ID_WIZBACK)));

    const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) / "picferry-select-photos.png";
    ASSERT_TRUE(Automation::SaveToPng(m_sheet, png));
    EXPECT_GT(std::filesystem::file_size(png), 0u);
    HBITMAP shot = Automation::Render(m_page);
    ASSERT_NE(shot, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    // The first cell of the list holds a thumbnail's black band or picture, not the empty white cell.
    RECT cell{};
    SendMessageW(m_list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    POINT origin{0, 0};
    MapWindowPoints(m_list, m_page, &origin, 1);
    const int middleX = origin.x + (cell.left + cell.right) / 2;
    const int middleY = origin.y + cell.top + 4 + 48;
    EXPECT_NE(GetPixel(dc, middleX, middleY), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    Cancel();
    // The records are gone with the program, and their temporary copies with them.
    EXPECT_TRUE(std::filesystem::is_empty(PhotoFixtures::HostPath(Machine::TempFolder())));
}

// A photo whose size cannot be read (it lies in a folder whose path is
// longer than the system names) fails alone: it shows the cross, and the
// photos after it get their thumbnails as ever.
TEST_F(WizardTest, APhotoWhoseSizeCannotBeReadFailsAloneAndThePhotosAfterItGetTheirThumbnails) {
    const std::u16string folder = u"E:\\A" + std::u16string(200, u'x') + u"\\B" + std::u16string(100, u'x');
    ASSERT_GT(folder.size(), size_t(MAX_PATH));
    const std::u16string longPath = folder + u"\\" + std::u16string(60, u'L') + u".JPG";
    m_machine.Put(longPath, PhotoFixtures::Jpeg(320, 240, 1));
    m_machine.Put(u"E:\\IMG_0001.JPG", PhotoFixtures::Jpeg(320, 240, 2));
    m_machine.Put(u"E:\\IMG_0002.JPG", PhotoFixtures::Jpeg(320, 240, 3));
    SetFreeSpaceOverride(uint64_t(1) << 40);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_NE(m_sheet, nullptr);
    WaitForThumbnails();
    ASSERT_EQ(Count(), 3u);
    EXPECT_EQ(Photo(0).m_title, std::u16string(60, u'L'));
    EXPECT_EQ(Photo(0).m_state, Image::eFailed);
    for (size_t i = 1; i < Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Photo(i).m_state, Image::eThumbnailReady);
        EXPECT_NE(Photo(i).GetThumbnail(), nullptr);
    }
    Cancel();
}

TEST_F(WizardTest, TheSheetPaintsTheBandAndLogoLeftOfItsPages) {
    m_machine.Put(u"E:\\A.PNG", PhotoFixtures::Png(64, 48));
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    WaitForThumbnails();
    // The 55-pixel logo widens the sheet by 55 / 2 + 48 = 75 pixels, and the
    // page and buttons move right by as much.
    RECT page{};
    GetWindowRect(m_page, &page);
    POINT corner{page.left, page.top};
    ScreenToClient(m_sheet, &corner);
    EXPECT_GE(corner.x, 75);
    HBITMAP shot = Automation::Render(m_sheet);
    ASSERT_NE(shot, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    EXPECT_EQ(GetPixel(dc, 5, 200), RGB(0, 115, 198));  // the band
    EXPECT_EQ(GetPixel(dc, 60, 200), RGB(255, 255, 255));  // white beside it
    // The logo from x = 50 - 55 / 2 = 23 and y = 12: its corners are its own, not the band's.
    EXPECT_EQ(GetPixel(dc, 22, 13), RGB(0, 115, 198));
    EXPECT_NE(GetPixel(dc, 23, 13), RGB(0, 115, 198));
    EXPECT_NE(GetPixel(dc, 77, 64), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 78, 64), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    Cancel();
}

TEST_F(WizardTest, SelectionFollowsClicksAndSelectAllButNeverAFailedPhoto) {
    PutCard(m_machine);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:\\"));
    WaitForThumbnails();
    const int broken = IndexOf(u"BROKEN");
    const int first = IndexOf(u"IMG_0001");
    ASSERT_GE(broken, 0);

    Automation::ClickListItem(m_list, first);
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(Photo(size_t(first)).m_selected);
    // Deselecting the last selected photo takes Next away again.
    Automation::ClickListItem(m_list, first, true);
    EXPECT_FALSE(NextEnabled());
    // A failed photo cannot be selected by a click either.
    Automation::ClickListItem(m_list, broken);
    EXPECT_FALSE(NextEnabled());
    EXPECT_FALSE(ItemSelected(broken));
    EXPECT_FALSE(Photo(size_t(broken)).m_selected);

    ASSERT_TRUE(Automation::ClickControl(m_page, CSelectImagesPage::kSelectAllId));
    EXPECT_TRUE(NextEnabled());
    for (size_t i = 0; i < Count(); ++i) EXPECT_EQ(Photo(i).m_selected, int(i) != broken) << i;
    EXPECT_FALSE(ItemSelected(broken));
    // The box stays ticked: every photo that can be is selected.
    EXPECT_EQ(SendDlgItemMessageW(m_page, CSelectImagesPage::kSelectAllId, BM_GETCHECK, 0, 0), BST_CHECKED);

    // The keyboard alone changes nothing until the next click on the list.
    Automation::SelectListItemByKeyboard(m_list, first, false);
    Automation::WaitForIdle(m_sheet);
    EXPECT_TRUE(Photo(size_t(first)).m_selected);
    const int second = IndexOf(u"IMG_0002");
    Automation::ClickListItem(m_list, second, true);
    Automation::WaitForIdle(m_sheet);
    EXPECT_FALSE(Photo(size_t(first)).m_selected);
    EXPECT_FALSE(Photo(size_t(second)).m_selected);
    EXPECT_EQ(SendDlgItemMessageW(m_page, CSelectImagesPage::kSelectAllId, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    Cancel();
}

TEST_F(WizardTest, ATitleWithAForbiddenCharacterIsRefused) {
    PutCard(m_machine);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    WaitForThumbnails();
    const int first = IndexOf(u"IMG_0001");
    Automation::EndListLabelEdit(m_list, first, u"Beach: day one");
    Automation::WaitForIdle(m_sheet);
    EXPECT_EQ(m_boxes.Shown(), std::vector<UINT>{kStringBadTitle});
    EXPECT_EQ(Photo(size_t(first)).m_title, u"IMG_0001");
    Automation::EndListLabelEdit(m_list, first, u"");
    Automation::WaitForIdle(m_sheet);
    EXPECT_EQ(Photo(size_t(first)).m_title, u"");
    Automation::EndListLabelEdit(m_list, first, u"Beach");
    Automation::WaitForIdle(m_sheet);
    EXPECT_EQ(Photo(size_t(first)).m_title, u"Beach");
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
    Cancel();
}

TEST_F(WizardTest, WithoutRoomInTheTemporaryFolderPhotosAreReadFromTheCard) {
    PutCard(m_machine);
    SetFreeSpaceOverride(kTempSpaceReserve);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    WaitForThumbnails();
    for (size_t i = 0; i < Count(); ++i) EXPECT_EQ(Photo(i).m_tempPath, u"") << i;
    EXPECT_EQ(Photo(size_t(IndexOf(u"IMG_0001"))).m_state, Image::eThumbnailReady);
    EXPECT_TRUE(std::filesystem::is_empty(PhotoFixtures::HostPath(Machine::TempFolder())));
    Cancel();
}

TEST_F(WizardTest, ACameraShowsEveryPhotoWithAThumbnail) {
    PicferryTest::Camera camera;
    // With the camera's own thumbnails, and without: then it makes them itself.
    camera.camera->AddObject(0x00010001, u"IMG_0001.JPG", PhotoFixtures::WithExif(PhotoFixtures::Jpeg(1600, 1200, 1)),
                             0, 0, PhotoFixtures::Jpeg(160, 120, 1));
    camera.camera->AddObject(0x00010001, u"IMG_0002.JPG", PhotoFixtures::Jpeg(1200, 1600, 2));
    camera.camera->AddObject(0x00010001, u"..\\..\\evil.JPG", PhotoFixtures::Jpeg(640, 480, 3));
    ASSERT_NO_FATAL_FAILURE(Start(camera.path));
    WaitForThumbnails();
    ASSERT_EQ(Count(), 3u);
    for (size_t i = 0; i < Count(); ++i) {
        EXPECT_EQ(Photo(i).m_state, Image::eThumbnailReady) << i;
        EXPECT_NE(Photo(i).GetThumbnail(), nullptr) << i;
        EXPECT_EQ(Photo(i).m_tempPath, u"");
    }
    EXPECT_EQ(Photo(2).m_title, u"evil");
    Cancel();
    EXPECT_TRUE(camera.camera->Violations().empty());
    EXPECT_EQ(camera.camera->CountCommands(::Camera::kCloseSession), 1u);
}

TEST_F(WizardTest, LeavingOrCancellingStopsTheWorkersAfterThePhotoAtHand) {
    PicferryTest::PutSlowCard(m_machine);
    const std::u16string card = u"E:\\DCIM";
    const auto before = PicferryTest::FilesOf(card);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    // The records are kept past the program's end, to be looked at then.
    std::vector<std::shared_ptr<Image>> photos;
    for (size_t i = 0; i < Count(); ++i) photos.push_back(m_app.load()->m_images.GetImage(i));
    ASSERT_EQ(photos.size(), 40u);
    // Cancel at once: the thumbnail worker is still at the slow photo, and
    // the program ends once both workers finished the photo at hand.
    Cancel();
    ASSERT_TRUE(m_finished);
    size_t thumbnails = 0, prepared = 0;
    std::set<std::u16string> copies;
    for (const auto& photo : photos) {
        const int state = photo->m_state;
        thumbnails += state == Image::eThumbnailReady || state == Image::eFailed ? 1 : 0;
        prepared += state != Image::eNew ? 1 : 0;
        if (!photo->m_tempPath.empty()) copies.insert(photo->m_tempPath);
    }
    EXPECT_LE(thumbnails, 2u);
    EXPECT_LE(copies.size(), prepared);
    // The temporary folder holds exactly the copies the records name, whole;
    // nothing was copied anywhere else, and the card is as it was.
    const std::filesystem::path temp = PhotoFixtures::HostPath(Machine::TempFolder());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), {}), std::ptrdiff_t(copies.size()));
    for (const auto& photo : photos) {
        if (photo->m_tempPath.empty()) continue;
        EXPECT_EQ(Machine::Read(photo->m_tempPath), Machine::Read(static_cast<MassStorageImage&>(*photo).m_sourcePath));
    }
    EXPECT_EQ(PicferryTest::FilesOf(card), before);
    photos.clear();
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// The prepare worker makes room in a filling temporary folder: copies whose
// thumbnails are done go first (it waits for one still being made); when
// that is not enough, the photo is read from the card. A full volume gives
// nothing back when a file is deleted.
TEST_F(WizardTest, AFillingTemporaryFolderGivesUpCopiesWithThumbnailsAndThenReadsTheCard) {
    std::vector<uint64_t> sizes;
    for (int i = 1; i <= 5; ++i) {
        const auto bytes = PhotoFixtures::Jpeg(640, 480, uint8_t(i));
        m_machine.Put(u"E:\\IMG_000" + std::u16string(1, char16_t(u'0' + i)) + u".JPG", bytes);
        sizes.push_back(bytes.size());
    }
    // Room for the first two copies only.
    SetDiskSpaceLeft(Machine::TempFolder(), kTempSpaceReserve + sizes[0] + sizes[1]);
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    WaitForThumbnails();
    ASSERT_EQ(Count(), 5u);
    for (size_t i = 0; i < Count(); ++i) {
        EXPECT_EQ(Photo(i).m_state, Image::eThumbnailReady) << i;
        EXPECT_EQ(Photo(i).m_tempPath, u"") << i;
    }
    // Two copies were written, then given up to make room for the third.
    ULARGE_INTEGER available{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(Machine::TempFolder().c_str(), &available, nullptr, nullptr));
    EXPECT_EQ(available.QuadPart, kTempSpaceReserve);
    EXPECT_TRUE(std::filesystem::is_empty(PhotoFixtures::HostPath(Machine::TempFolder())));
    Cancel();
    ClearFileFaults();
}

TEST_F(WizardTest, WhenEveryPhotoFailsRetryReadsTheSourceAgain) {
    m_machine.Put(u"E:\\A.JPG", PhotoFixtures::CorruptJpeg(64, 48));
    m_machine.Put(u"E:\\B.JPG", PhotoFixtures::CorruptJpeg(64, 48));
    {
        std::lock_guard g(m_boxes.lock);
        m_boxes.answer = [&](UINT text) {
            if (text != kStringAllFailed) return IDOK;
            // The user mends the card, then asks to try again.
            m_machine.Put(u"E:\\A.JPG", PhotoFixtures::Jpeg(64, 48));
            return IDRETRY;
        };
    }
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_TRUE(Automation::WaitUntil([&] { return !m_boxes.Shown().empty(); }));
    // Answered when the wizard's thread is back in its loop, the source read again.
    EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 2);
    WaitForThumbnails();
    EXPECT_EQ(m_boxes.Shown(), std::vector<UINT>{kStringAllFailed});
    EXPECT_EQ(Photo(size_t(IndexOf(u"A"))).m_state, Image::eThumbnailReady);
    EXPECT_EQ(Photo(size_t(IndexOf(u"B"))).m_state, Image::eFailed);
    Cancel();
}

TEST_F(WizardTest, CancelOnEveryPhotoFailedEndsTheWizard) {
    m_machine.Put(u"E:\\A.JPG", PhotoFixtures::CorruptJpeg(64, 48));
    {
        std::lock_guard g(m_boxes.lock);
        m_boxes.answer = [](UINT) { return IDCANCEL; };
    }
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); }));
    m_sheet = nullptr;
    EXPECT_EQ(m_boxes.Shown(), std::vector<UINT>{kStringAllFailed});
}

TEST(WizardStart, WithoutAnArgumentOrAPhotoTheProgramEnds) {
    Machine machine;
    Boxes boxes;
    CPicferryApp none({});
    EXPECT_FALSE(none.InitInstance());
    EXPECT_TRUE(boxes.Shown().empty());

    machine.Put(u"E:\\notes.txt", "no photos here");
    TestThread ui([] {
        CPicferryApp app({u"E:"});
        EXPECT_FALSE(app.InitInstance());
    });
    ui.Join();
    EXPECT_EQ(boxes.Shown(), std::vector<UINT>{kStringNoPhotos});
    EXPECT_EQ(Automation::FindTopWindow(kCaption), nullptr);
}

}  // namespace
