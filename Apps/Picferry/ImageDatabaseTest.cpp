// The image database from a card (drive letter or folder) and from a camera.
#include "Apps/Picferry/ImageDatabase.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Apps/Picferry/CameraTestSupport.h"
#include "Apps/Picferry/Image.h"
#include "Apps/Picferry/PicferryTestSupport.h"

namespace {

using PicferryTest::Machine;

// Sorted so the checks do not depend on the order the scan finds files in.
std::vector<std::u16string> Titles(const ImageDatabase& db) {
    std::vector<std::u16string> titles;
    for (size_t i = 0; i < db.GetImageCount(); ++i) titles.push_back(db.GetImage(i)->m_title);
    std::sort(titles.begin(), titles.end());
    return titles;
}

// Lets the tests check that reading a source leaves the process's current directory as it was.
std::u16string Current() {
    WCHAR buffer[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return buffer;
}

// A card as cameras write it: photos in the root and two levels down, and
// the other files a card holds.
void PutCameraCard(const Machine& machine) {
    machine.Put(u"E:\\ROOT.JPG", PhotoFixtures::WithExif(PhotoFixtures::Jpeg(64, 48)));
    machine.Put(u"E:\\DCIM\\100CANON\\IMG_0001.JPG", PhotoFixtures::WithExif(PhotoFixtures::Jpeg(64, 48, 1)));
    machine.Put(u"E:\\DCIM\\100CANON\\IMG_0002.PNG", PhotoFixtures::Png(64, 48, 2));
    // A corrupt JPEG is still listed, which shows that listing a photo does not decode it.
    machine.Put(u"E:\\DCIM\\100CANON\\BROKEN.JPG", PhotoFixtures::CorruptJpeg(64, 48));
    machine.Put(u"E:\\DCIM\\100CANON\\写真.jpg", PhotoFixtures::Jpeg(32, 24, 3));
    // The content is a JPEG and the extension is not, yet the photo is listed; the text file and
    // the marker file below are not listed.
    machine.Put(u"E:\\DCIM\\100CANON\\renamed.dat", PhotoFixtures::Jpeg(32, 24, 4));
    machine.Put(u"E:\\MISC\\notes.txt", "not a photo");
    machine.Put(u"E:\\MISC\\AUTPLAY.MRK", "[DPOF]");
}

TEST(ImageDatabaseFolder, ADriveLetterReadsTheWholeCardWithoutAQuestion) {
    Machine machine;
    PutCameraCard(machine);
    ImageDatabase db;
    // This chooser fails the test if it is called, because the whole card lies within kScanDepth.
    db.SetFolderChooser([](const std::u16string&) -> std::u16string {
        ADD_FAILURE() << "asked for a folder";
        return u"";
    });
    SetCurrentDirectoryW(u"C:\\");
    db.Initialize(u"E:");
    EXPECT_EQ(Titles(db), (std::vector<std::u16string>{u"BROKEN", u"IMG_0001", u"IMG_0002", u"ROOT", u"renamed",
                                                         u"写真"}));
    EXPECT_EQ(Current(), u"C:\\");
    // Every folder photo starts as eNew, so each one still waits for its temporary-copy decision.
    for (size_t i = 0; i < db.GetImageCount(); ++i) EXPECT_EQ(db.GetImage(i)->m_state, Image::eNew);
    try {
        db.GetImage(db.GetImageCount());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid image number passed to ImageDatabase::GetImage");
    }
}

TEST(ImageDatabaseFolder, ATreeTooDeepAsksForAPartOfIt) {
    Machine machine;
    machine.Put(u"E:\\TOP.JPG", PhotoFixtures::Jpeg(8, 8));
    machine.Put(u"E:\\A\\B\\TWO.JPG", PhotoFixtures::Jpeg(8, 8));
    machine.Put(u"E:\\A\\B\\C\\THREE.JPG", PhotoFixtures::Jpeg(8, 8));
    machine.Put(u"E:\\A\\B\\C\\D\\FOUR.JPG", PhotoFixtures::Jpeg(8, 8));
    std::vector<std::u16string> roots;

    ImageDatabase chosen;
    chosen.SetFolderChooser([&](const std::u16string& root) {
        roots.push_back(root);
        return std::u16string(u"E:\\A");
    });
    chosen.Initialize(u"E:\\");
    // The chooser is asked once, with the root that failed.
    EXPECT_EQ(roots, std::vector<std::u16string>{u"E:\\"});
    // The chosen folder read three levels deep; nothing of the failed first scan.
    EXPECT_EQ(Titles(chosen), (std::vector<std::u16string>{u"THREE", u"TWO"}));

    ImageDatabase cancelled;
    // An empty answer cancels, and the database stays empty.
    cancelled.SetFolderChooser([](const std::u16string&) { return std::u16string(); });
    try {
        cancelled.Initialize(u"E:\\");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "User aborted directory scan");
    }
    EXPECT_EQ(cancelled.GetImageCount(), 0u);
}

TEST(ImageDatabaseFolder, AFolderThatCannotBeEnteredFailsTheScanOnlyAtTheTop) {
    Machine machine;
    machine.Put(u"E:\\IMG.JPG", PhotoFixtures::Jpeg(8, 8));
    machine.Put(u"E:\\System Volume Information\\tracking.log", "x");
    SetCurrentDirectoryW(u"C:\\");
    // A folder below the top that cannot be entered is skipped, and the photo beside it is still
    // listed.
    DenyAccess(u"E:\\System Volume Information");
    ImageDatabase db;
    db.Initialize(u"E:\\");
    EXPECT_EQ(Titles(db), std::vector<std::u16string>{u"IMG"});

    ImageDatabase missing;
    // Only a missing top folder fails, and the current directory is still restored afterwards.
    EXPECT_THROW(missing.Initialize(u"E:\\NOWHERE"), std::invalid_argument);
    EXPECT_EQ(Current(), u"C:\\");
}

TEST(ImageDatabaseCamera, ListsTheImagesOfEveryStorage) {
    Machine machine;
    PicferryTest::Camera camera;
    ::Camera::StorageConfig second;
    second.id = 0x00020001;
    camera.camera->AddStorage(second);
    // An empty slot adds no storage and no images.
    camera.camera->AddEmptySlot(0x00030000);
    camera.camera->AddObject(0x00010001, u"IMG_0001.JPG", PhotoFixtures::Jpeg(16, 12));
    camera.camera->AddObject(0x00020001, u"IMG_0002.JPG", PhotoFixtures::Jpeg(16, 12));
    // This photo was added after IMG_0002, yet it is listed before it because it sits in the first
    // storage.
    camera.camera->AddObject(0x00010001, u"IMG_0003.JPG", PhotoFixtures::Jpeg(16, 12));
    ImageDatabase db;
    db.Initialize(camera.path);
    ASSERT_EQ(db.GetImageCount(), 3u);
    // Storage by storage, each in the camera's order.
    EXPECT_EQ(db.GetImage(0)->m_title, u"IMG_0001");
    EXPECT_EQ(db.GetImage(1)->m_title, u"IMG_0003");
    EXPECT_EQ(db.GetImage(2)->m_title, u"IMG_0002");
    EXPECT_EQ(camera.camera->SessionId(), kCameraSessionId);
    db.Clear();
    // Clear closes the camera session exactly once.
    EXPECT_EQ(camera.camera->CountCommands(::Camera::kCloseSession), 1u);
    EXPECT_TRUE(camera.camera->Violations().empty());
}

TEST(ImageDatabaseCamera, ACameraThatCannotBeReadFails) {
    Machine machine;
    PicferryTest::Camera camera;
    camera.camera->AddObject(0x00010001, u"IMG_0001.JPG", PhotoFixtures::Jpeg(16, 12));
    // A camera that cannot be read throws PTP::PTPException and leaves no images behind.
    camera.camera->Unplug();
    ImageDatabase db;
    EXPECT_THROW(db.Initialize(camera.path), PTP::PTPException);
    EXPECT_EQ(db.GetImageCount(), 0u);
}

}  // namespace
