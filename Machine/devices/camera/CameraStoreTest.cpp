// The camera's storage from a host folder, its thumbnails and dates.
#include "Machine/devices/camera/CameraStore.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/Thumbnailer.h"
#include "Windows/ptp/src/ptpPack.h"

namespace {

namespace fs = std::filesystem;
using namespace Camera;

// Creates or truncates the file and writes the bytes raw.
void Write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

// The files are written out of order, yet the expected handles follow the scan: DCIM 1, 100SIMUL
// 2, IMG_0001 3, IMG_0002 4, 101SIMUL 5, MOVIE.MOV 6 and the accented name 7. The .THM file takes
// no handle.
TEST(CameraStore, ScansAFolderTreeInNameOrder) {
    const fs::path root = fs::temp_directory_path() / ("h-ptp-store-" + std::to_string(getpid()));
    fs::create_directories(root / "DCIM" / "101SIMUL");
    fs::create_directories(root / "DCIM" / "100SIMUL");
    Write(root / "DCIM" / "100SIMUL" / "IMG_0002.JPG", MakeTestJpeg(64, 48));
    Write(root / "DCIM" / "100SIMUL" / "IMG_0001.JPG", MakeTestJpeg(64, 48));
    Write(root / "DCIM" / "100SIMUL" / "IMG_0001.THM", MakeTestJpeg(16, 12));
    Write(root / "DCIM" / "101SIMUL" / "MOVIE.MOV", {1, 2, 3});
    // The name is written as UTF-8 bytes and is expected back as UTF-16.
    Write(root / "DCIM" / "101SIMUL" / "\xC3\xA9t\xC3\xA9.jpg", MakeTestJpeg(8, 8));

    CameraStore store;
    StorageConfig card;
    card.folder = root;
    store.AddStorage(card);
    std::vector<std::u16string> names;
    // Handles 1 to ObjectCount are contiguous here because nothing has been deleted yet.
    for (uint32_t h = 1; h <= store.ObjectCount(); ++h) names.push_back(store.Find(h)->name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"DCIM", u"100SIMUL", u"IMG_0001.JPG", u"IMG_0002.JPG",
                                                  u"101SIMUL", u"MOVIE.MOV", u"\u00E9t\u00E9.jpg"}));
    EXPECT_EQ(store.Find(3)->parent, 2u);
    EXPECT_EQ(store.Find(2)->parent, 1u);
    EXPECT_EQ(store.Find(1)->parent, 0u);
    EXPECT_EQ(store.Find(6)->format, kFormatUndefined);
    EXPECT_EQ(store.Find(7)->format, kFormatExifJpeg);

    std::vector<uint32_t> images;
    // Parent 0 searches every depth, and kAllImageFormats drops the two folders and the .MOV,
    // which leaves 3, 4 and 7.
    ASSERT_EQ(store.ObjectHandles(card.id, kAllImageFormats, 0, images), kOk);
    EXPECT_EQ(images, (std::vector<uint32_t>{3, 4, 7}));

    std::vector<uint8_t> dataset;
    ASSERT_EQ(store.ObjectInfo(3, dataset), kOk);
    PTPObjectInfo info;
    ASSERT_GT(unpackObjectInfo(dataset, &info), 0);
    // The thumbnail is 16 wide because it comes from IMG_0001.THM, while the image width of 64 and
    // depth of 24 come from probing the photo itself.
    EXPECT_EQ(info.ThumbPixWidth, 16u);  // the .THM beside it
    EXPECT_EQ(info.ImagePixWidth, 64u);
    EXPECT_EQ(info.ImageBitDepth, 24u);
    ASSERT_EQ(store.ObjectInfo(4, dataset), kOk);
    ASSERT_GT(unpackObjectInfo(dataset, &info), 0);
    EXPECT_EQ(info.ThumbPixWidth, 64u);  // made: smaller than 160 already, kept in size
    EXPECT_EQ(info.ThumbPixHeight, 48u);

    // Deleting the photo also removes the .THM beside it.
    ASSERT_EQ(store.Delete(3, 0), kOk);
    EXPECT_FALSE(fs::exists(root / "DCIM" / "100SIMUL" / "IMG_0001.JPG"));
    EXPECT_FALSE(fs::exists(root / "DCIM" / "100SIMUL" / "IMG_0001.THM"));
    fs::remove_all(root);
}

// A camera folder and a folder beside it that the camera must never reach.
struct CameraStoreLinks : ::testing::Test {
    // The process id in the folder name keeps test processes that run at the same time apart.
    const fs::path root = fs::temp_directory_path() / ("h-ptp-links-" + std::to_string(getpid()));
    const fs::path camera = root / "camera";
    const fs::path outside = root / "outside";
    const std::vector<uint8_t> secret = MakeTestJpeg(40, 30);
    void SetUp() override {
        fs::create_directories(camera / "DCIM" / "100SIMUL");
        fs::create_directories(outside / "folder");
        Write(camera / "DCIM" / "100SIMUL" / "IMG_0001.JPG", MakeTestJpeg(64, 48));
        Write(outside / "secret.jpg", secret);
        Write(outside / "folder" / "inner.jpg", secret);
    }
    void TearDown() override { fs::remove_all(root); }
    // Walks handles 1 to 64 and skips any that are absent, so deleted handles or excluded entries
    // leave no gaps in the names.
    std::vector<std::u16string> Names(const CameraStore& store) const {
        std::vector<std::u16string> names;
        for (uint32_t h = 1; h <= 64; ++h)
            if (const CameraObject* o = store.Find(h)) names.push_back(o->name);
        return names;
    }
    void ExpectOutsideUntouched() const {
        EXPECT_TRUE(fs::exists(outside / "secret.jpg"));
        EXPECT_TRUE(fs::exists(outside / "folder" / "inner.jpg"));
    }
};

// The links add no objects. The linked .THM is not served as the photo's thumbnail. Deleting
// everything removes the real photo, but it cannot empty DCIM (which holds LINKDIR) or 100SIMUL
// (which holds LINK.JPG), hence kPartialDeletion.
TEST_F(CameraStoreLinks, ALinkInTheFolderIsNoObjectAndNothingOutsideIsServedOrDeleted) {
    fs::create_symlink(outside / "secret.jpg", camera / "DCIM" / "100SIMUL" / "LINK.JPG");
    fs::create_directory_symlink(outside / "folder", camera / "DCIM" / "LINKDIR");
    // A thumbnail beside a photo that is a link to a picture outside.
    fs::create_symlink(outside / "secret.jpg", camera / "DCIM" / "100SIMUL" / "IMG_0001.THM");
    CameraStore store;
    StorageConfig card;
    card.folder = camera;
    store.AddStorage(card);
    EXPECT_EQ(Names(store), (std::vector<std::u16string>{u"DCIM", u"100SIMUL", u"IMG_0001.JPG"}));
    Bytes thumb;
    ASSERT_EQ(store.ThumbData(3, thumb), kOk);
    EXPECT_NE(*thumb, secret);
    EXPECT_EQ(store.Delete(kAllObjects, 0), kPartialDeletion);  // the folders with links in them stay
    EXPECT_FALSE(fs::exists(camera / "DCIM" / "100SIMUL" / "IMG_0001.JPG"));
    ExpectOutsideUntouched();
    EXPECT_TRUE(fs::is_symlink(camera / "DCIM" / "LINKDIR"));
}

TEST_F(CameraStoreLinks, AnEntrySwappedForALinkAfterTheScanReachesNothingOutside) {
    struct Case {
        const char* what;
        fs::path swapped;  // in the camera folder
        fs::path target;   // outside
        fs::path object;   // the object's file, as scanned
    };
    const Case cases[] = {
        {"a photo", camera / "DCIM" / "100SIMUL" / "IMG_0001.JPG", outside / "secret.jpg",
         camera / "DCIM" / "100SIMUL" / "IMG_0001.JPG"},
        {"the folder of a photo", camera / "DCIM" / "100SIMUL", outside / "folder",
         camera / "DCIM" / "100SIMUL" / "inner.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(camera);
        fs::create_directories(camera / "DCIM" / "100SIMUL");
        // The second case writes inner.jpg into 100SIMUL, so that after the swap the same relative
        // path names the picture outside.
        Write(c.object, MakeTestJpeg(64, 48));
        CameraStore store;
        StorageConfig card;
        card.folder = camera;
        store.AddStorage(card);
        // DCIM, 100SIMUL and the one photo.
        ASSERT_EQ(store.ObjectCount(), 3u);
        fs::remove_all(c.swapped);
        fs::create_symlink(c.target, c.swapped);
        Bytes data;
        // After the swap, reading the data must fail and ObjectInfo must report size 0 rather than
        // the size of the outside file.
        EXPECT_NE(store.ObjectData(3, data), kOk);
        std::vector<uint8_t> dataset;
        ASSERT_EQ(store.ObjectInfo(3, dataset), kOk);
        PTPObjectInfo info;
        ASSERT_GT(unpackObjectInfo(dataset, &info), 0);
        EXPECT_EQ(info.ObjectCompressedSize, 0u);
        store.Delete(kAllObjects, 0);
        ExpectOutsideUntouched();
    }
}

TEST(CameraStore, ThumbnailsKeepTheirProportions) {
    struct Case {
        uint32_t w, h, tw, th;
    };
    // The longer side is scaled to 160 and the other side in proportion: 640x480 gives 160x120,
    // 300x400 gives 120x160, 1000x100 gives 160x16, and 100x50 is already smaller, so it keeps its
    // size.
    const Case kCases[] = {{640, 480, 160, 120}, {300, 400, 120, 160}, {1000, 100, 160, 16}, {100, 50, 100, 50}};
    for (const auto& c : kCases) {
        const auto thumb = MakeThumbnail(MakeTestJpeg(c.w, c.h));
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->width, c.tw);
        EXPECT_EQ(thumb->height, c.th);
        const auto facts = ProbeImage(thumb->jpeg);
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->width, c.tw);
    }
    const std::vector<uint8_t> notAPicture = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(MakeThumbnail(notAPicture));
    EXPECT_FALSE(ProbeImage(notAPicture));
    EXPECT_FALSE(ProbeImage({}));
}

TEST(CameraStore, DatesAreLocalTimeText) {
    std::tm t{};
    // tm_isdst -1 lets mktime decide whether summer time applies, and FormatDateTime converts back
    // in the same zone, so the text shows the fields as set.
    t.tm_year = 104, t.tm_mon = 8, t.tm_mday = 10, t.tm_hour = 7, t.tm_min = 27, t.tm_sec = 49, t.tm_isdst = -1;
    EXPECT_EQ(FormatDateTime(std::mktime(&t)), u"20040910T072749");
}

}  // namespace
