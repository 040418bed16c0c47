// A camera photo: its name from the camera, copies that never land outside
// the destination nor leave a partial file, its size and thumbnail.
#include "Apps/Picferry/PTPImage.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Apps/Picferry/PicferryTestSupport.h"
#include "Apps/Picferry/CameraTestSupport.h"

namespace {

using PicferryTest::Machine;

// A camera with one storage, plugged in and opened as the wizard opens it.
struct OpenCamera {
    ~OpenCamera() {
        images.clear();
        storages.clear();
        session.reset();
        device.reset();
    }
    std::vector<PTP::Image>& List() {
        transport = std::make_unique<PTP::Transport>(path.c_str(), uint32_t(path.size() * 2));
        device = transport->OpenDevice(1);
        session = device->OpenSession(0x39);
        storages = session->GetStorages();
        images = storages.at(0).GetImages();
        return images;
    }

    PicferryTest::Camera plugged;
    std::shared_ptr<Camera::SimCamera>& camera = plugged.camera;
    std::u16string& path = plugged.path;
    std::unique_ptr<PTP::Transport> transport;
    std::shared_ptr<PTP::Device> device;
    std::shared_ptr<PTP::Session> session;
    std::vector<PTP::Storage> storages;
    std::vector<PTP::Image> images;
};

TEST(PTPImage, TitleAndExtensionComeFromTheCamerasNameMadeSafe) {
    Machine machine;
    OpenCamera cam;
    const std::vector<uint8_t> jpeg = PhotoFixtures::Jpeg(16, 12);
    // The camera says each is a photo, whatever its name claims.
    for (const char16_t* name : {u"IMG_0001.JPG", u"..\\..\\Startup\\evil.exe", u"MOVIE"})
        cam.camera->AddObject(0x00010001, name, jpeg, 0, Camera::kFormatExifJpeg);
    auto& images = cam.List();
    ASSERT_EQ(images.size(), 3u);
    const struct {
        std::u16string title, extension;
    } expected[] = {{u"IMG_0001", u".JPG"}, {u"evil", u".exe"}, {u"MOVIE", u""}};
    for (size_t i = 0; i < 3; ++i) {
        PTPImage image(images[i]);
        EXPECT_EQ(image.m_title, expected[i].title);
        EXPECT_EQ(image.m_extension, expected[i].extension);
        EXPECT_EQ(image.m_state, Image::ePrepared);
        EXPECT_EQ(image.GetLocalPath(), u"");
        EXPECT_EQ(image.GetSize(), jpeg.size());
    }
}

TEST(PTPImage, CopiesTheWholeObjectIntoANewFile) {
    Machine machine;
    OpenCamera cam;
    const std::vector<uint8_t> jpeg = PhotoFixtures::WithExif(PhotoFixtures::Jpeg(640, 480, 5));
    cam.camera->AddObject(0x00010001, u"IMG_0001.JPG", jpeg);
    PTPImage image(cam.List().at(0));
    image.CopyTo(u"C:\\IMG_0001.JPG");
    EXPECT_EQ(Machine::Read(u"C:\\IMG_0001.JPG"), jpeg);
    // An existing file is never overwritten.
    machine.Put(u"C:\\KEEP.JPG", "mine");
    EXPECT_THROW(image.CopyTo(u"C:\\KEEP.JPG"), std::runtime_error);
    EXPECT_EQ(Machine::Read(u"C:\\KEEP.JPG"), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
}

TEST(PTPImage, AFailedCopyLeavesNoFile) {
    Machine machine;
    OpenCamera cam;
    cam.camera->AddObject(0x00010001, u"IMG_0001.JPG", PhotoFixtures::Jpeg(320, 240));
    PTPImage image(cam.List().at(0));
    using Camera::FaultKind;
    for (Camera::CameraFault fault : {Camera::CameraFault(FaultKind::eErrorAfterData, Camera::kGetObject),
                                      Camera::CameraFault(FaultKind::eShortData, Camera::kGetObject, 100)}) {
        cam.camera->InjectFault(fault);
        EXPECT_THROW(image.CopyTo(u"C:\\IMG_0001.JPG"), PTP::PTPException);
        EXPECT_FALSE(Machine::Exists(u"C:\\IMG_0001.JPG"));
    }
    FailNextWrites(1);
    EXPECT_THROW(image.CopyTo(u"C:\\IMG_0001.JPG"), std::runtime_error);
    EXPECT_FALSE(Machine::Exists(u"C:\\IMG_0001.JPG"));
}

TEST(PTPImage, ThumbnailsComeFromTheCamera) {
    Machine machine;
    OpenCamera cam;
    // One photo with the camera's own small thumbnail, one it makes itself.
    cam.camera->AddObject(0x00010001, u"A.JPG", PhotoFixtures::Jpeg(1600, 1200), 0, 0, PhotoFixtures::Jpeg(160, 120, 2));
    cam.camera->AddObject(0x00010001, u"B.JPG", PhotoFixtures::Jpeg(1200, 1600));
    cam.camera->AddObject(0x00010001, u"C.JPG", PhotoFixtures::Jpeg(160, 120));
    auto& images = cam.List();
    PTPImage a(images.at(0)), b(images.at(1)), c(images.at(2));
    a.MakeThumbnail(128, 96);
    b.MakeThumbnail(128, 96);
    ASSERT_TRUE(a.GetThumbnail() && b.GetThumbnail());
    EXPECT_EQ(a.GetThumbnail()->getWidth(), 128u);
    EXPECT_EQ(b.GetThumbnail()->getHeight(), 96u);
    EXPECT_LT(b.GetThumbnail()->getWidth(), 96u);

    cam.camera->InjectFault(Camera::CameraFault(Camera::FaultKind::eResponseCode, Camera::kGetThumb, 0,
                                                Camera::kNoThumbnailPresent));
    EXPECT_THROW(c.MakeThumbnail(128, 96), PTP::PTPException);
    cam.camera->InjectFault(Camera::CameraFault(Camera::FaultKind::eReplaceDataset, Camera::kGetThumb, 0, 0,
                                                {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}));
    try {
        c.MakeThumbnail(128, 96);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "loadFromHandle failed in PTPImage::LoadFromSource");
    }
    EXPECT_FALSE(c.GetThumbnail());
}

// A camera photo's original may go only after a copy of the object's whole
// size, while the camera still describes the object as it did then.
TEST(PTPImage, TheSourceMatchesItsCopyOnlyWhileTheCameraDescribesItAsWhenCopied) {
    Machine machine;
    OpenCamera cam;
    cam.camera->AddObject(0x00010001, u"A.JPG", PhotoFixtures::Jpeg(64, 48));
    PTPImage image(cam.List().at(0));
    EXPECT_FALSE(image.SourceMatchesCopy());  // nothing copied yet
    image.CopyTo(u"C:\\A.JPG");
    EXPECT_TRUE(image.SourceMatchesCopy());
    // The camera will not describe the object: it is not known to be the same.
    cam.camera->InjectFault(Camera::CameraFault(Camera::FaultKind::eResponseCode, Camera::kGetObjectInfo, 0,
                                                Camera::kGeneralError));
    EXPECT_FALSE(image.SourceMatchesCopy());
    EXPECT_TRUE(image.SourceMatchesCopy());
    // A copy that failed stands for nothing, whatever an earlier one proved.
    cam.camera->InjectFault(Camera::CameraFault(Camera::FaultKind::eErrorAfterData, Camera::kGetObject));
    EXPECT_THROW(image.CopyTo(u"C:\\A 1.JPG"), PTP::PTPException);
    EXPECT_FALSE(image.SourceMatchesCopy());
    image.CopyTo(u"C:\\A 2.JPG");
    image.DeleteSource();
    EXPECT_FALSE(image.SourceMatchesCopy());  // gone from the camera
}

TEST(PTPImage, DeletingTheSourceDeletesTheObject) {
    Machine machine;
    OpenCamera cam;
    const uint32_t handle = cam.camera->AddObject(0x00010001, u"A.JPG", PhotoFixtures::Jpeg(8, 8));
    PTPImage image(cam.List().at(0));
    image.DeleteSource();
    EXPECT_FALSE(cam.camera->HasObject(handle));
    cam.camera->Unplug();
    EXPECT_THROW(image.DeleteSource(), PTP::PTPException);
}

}  // namespace
