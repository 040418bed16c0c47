// The PTP wrapper classes over the simulated camera, reached as the system
// reaches a camera: CreateFileW on its device interface path, ReadFile and
// WriteFile on the handle.
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "Machine/devices/camera/Thumbnailer.h"
#include "Platform/base/Clock.h"
#include "Windows/ptp/src/ptpTestSupport.h"
#include "Windows/ptp/src/ptpWire.h"

namespace {

namespace fs = std::filesystem;
using namespace PtpTest;
using Camera::CameraFault;
using Camera::FaultKind;

// Storage ID the simulated camera reports for a card added with a default StorageConfig, as the
// listing test checks.
constexpr uint32_t kCard = 0x00010001;
// Session id that Connect opens; tests check that the camera holds it.
constexpr uint16_t kSessionId = 0x39;

// A camera with a card of photos in DCIM/100SIMUL, and the host's chain of
// wrapper objects on it.
class PtpWrapper : public testing::Test {
public:
    void SetUp() override {
        static int n = 0;
        // The process id and a per-process counter keep each test's folder apart, even across test
        // processes running at once.
        folder = fs::temp_directory_path() / ("h-ptp-wrap-" + std::to_string(getpid()) + "-" + std::to_string(++n));
        fs::create_directories(folder / "DCIM" / "100SIMUL");
    }
    void TearDown() override {
        // Released in reverse order of creation: the session first, whose release sends
        // CloseSession while the device and camera still exist, and the simulated camera last.
        session.reset();
        device.reset();
        transport.reset();
        plugged.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(folder, ec);
    }

    fs::path WritePhoto(const std::string& name, uint32_t w, uint32_t h, uint8_t seed) {
        const fs::path p = folder / "DCIM" / "100SIMUL" / name;
        const auto jpeg = Camera::MakeTestJpeg(w, h, seed);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                 static_cast<std::streamsize>(jpeg.size()));
        return p;
    }

    static std::vector<uint8_t> ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void Plug(Camera::SimCameraConfig config = {}) { plugged = std::make_unique<PluggedCamera>(std::move(config)); }
    Camera::SimCamera& Cam() { return *plugged->camera; }

    void Connect() {
        transport = std::make_unique<PTP::Transport>(plugged->path.c_str(), ByteLength(plugged->path));
        // OpenDevice(1) opens the transport's own path even when other paths were registered
        // earlier; OpenDevice(0) throws.
        device = transport->OpenDevice(1);
        session = device->OpenSession(kSessionId);
    }

    // In-memory objects on a card; returns the host's images of it.
    std::vector<PTP::Image> MemoryImages(const std::vector<std::vector<uint8_t>>& objects,
                                         Camera::SimCameraConfig config = {}) {
        Plug(config);
        Camera::StorageConfig card;
        Cam().AddStorage(card);
        // Names run IMG_A.JPG, IMG_B.JPG and so on from 'A' + i, so tests can tell the objects
        // apart by name.
        for (size_t i = 0; i < objects.size(); ++i)
            Cam().AddObject(kCard, u"IMG_" + std::u16string(1, char16_t(u'A' + i)) + u".JPG", objects[i], 0, 0,
                            std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9});
        Connect();
        auto storages = session->GetStorages();
        EXPECT_EQ(storages.size(), 1u);
        // Returns empty instead of indexing when no storage is listed; the EXPECT above has
        // already failed the test in that case.
        return storages.empty() ? std::vector<PTP::Image>{} : storages[0].GetImages();
    }

    fs::path folder;
    std::unique_ptr<PluggedCamera> plugged;
    std::unique_ptr<PTP::Transport> transport;
    std::shared_ptr<PTP::Device> device;
    std::shared_ptr<PTP::Session> session;
};

TEST_F(PtpWrapper, ListsStoragesAndImagesAndReadsThem) {
    const fs::path a = WritePhoto("IMG_0001.JPG", 640, 480, 1);
    const fs::path b = WritePhoto("IMG_0002.JPG", 300, 400, 2);
    std::ofstream(folder / "DCIM" / "100SIMUL" / "NOTES.TXT") << "not a photo";
    Plug();
    // The empty slot's ID is listed first, yet GetStorages returns only the card, so a slot
    // without a card is left out.
    Cam().AddEmptySlot(0x00010000);  // a card slot without a card comes first
    Camera::StorageConfig card;
    card.folder = folder;
    Cam().AddStorage(card);
    Connect();

    auto storages = session->GetStorages();
    ASSERT_EQ(storages.size(), 1u);
    EXPECT_EQ(storages[0].GetStorageID(), kCard);
    auto images = storages[0].GetImages();
    ASSERT_EQ(images.size(), 2u);  // photos in every folder; no folders, no other files
    EXPECT_EQ(images[0].GetFilename(), u"IMG_0001.JPG");
    EXPECT_EQ(images[1].GetFilename(), u"IMG_0002.JPG");

    const PTPObjectInfo& info = images[0].GetImageInfo();
    EXPECT_EQ(info.StorageID, kCard);
    EXPECT_EQ(info.ObjectFormat, kOfExifJpeg);
    EXPECT_EQ(info.ObjectCompressedSize, fs::file_size(a));
    EXPECT_EQ(info.ImagePixWidth, 640u);
    EXPECT_EQ(info.ImagePixHeight, 480u);
    EXPECT_EQ(info.ThumbFormat, kOfJfif);
    EXPECT_NE(info.ParentObject, 0u);  // in the 100SIMUL folder
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // CaptureDate equals the photo file's modification time as stat reports it.
    EXPECT_EQ(info.CaptureDate, st.st_mtime);

    uint32_t size = 0;
    auto data = images[1].GetData(size);
    const auto expected = ReadAll(b);
    ASSERT_EQ(size, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data.get()));

    auto thumb = images[1].GetThumbnail(size);
    const auto facts = Camera::ProbeImage({thumb.get(), size});
    ASSERT_TRUE(facts);
    // 300 × 400 is scaled so the longer side becomes 160: 400 → 160 is a factor of 0.4, and 300 ×
    // 0.4 = 120.
    EXPECT_EQ(facts->height, 160u);  // the longer side, in proportion
    EXPECT_EQ(facts->width, 120u);
    // The thumbnail's byte count equals ThumbCompressedSize from the image's ObjectInfo.
    EXPECT_EQ(size, images[1].GetImageInfo().ThumbCompressedSize);

    // Delete removes the file from the card folder, and a fresh listing shows one image left.
    images[0].Delete();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(storages[0].GetImages().size(), 1u);
    // The camera recorded no violations during the exchange.
    EXPECT_TRUE(Cam().Violations().empty());
}

TEST_F(PtpWrapper, ThumbnailFileBesideAPhotoIsServedAsItIs) {
    WritePhoto("IMG_0001.JPG", 640, 480, 1);
    // A .THM file with the photo's stem is served byte for byte as the thumbnail, and its 80-pixel
    // width appears in ObjectInfo.
    const auto thm = Camera::MakeTestJpeg(80, 60, 9);
    std::ofstream(folder / "DCIM" / "100SIMUL" / "IMG_0001.THM", std::ios::binary)
        .write(reinterpret_cast<const char*>(thm.data()), static_cast<std::streamsize>(thm.size()));
    Plug();
    Camera::StorageConfig card;
    card.folder = folder;
    Cam().AddStorage(card);
    Connect();
    auto images = session->GetStorages().at(0).GetImages();
    ASSERT_EQ(images.size(), 1u);
    uint32_t size = 0;
    auto data = images[0].GetThumbnail(size);
    ASSERT_EQ(size, thm.size());
    EXPECT_TRUE(std::equal(thm.begin(), thm.end(), data.get()));
    EXPECT_EQ(images[0].GetImageInfo().ThumbPixWidth, 80u);
}

TEST_F(PtpWrapper, SessionAndTransactionIdsAsTheCameraSawThem) {
    auto images = MemoryImages({Pattern(100)});
    ASSERT_EQ(images.size(), 1u);
    uint32_t size = 0;
    images[0].GetData(size);
    const auto commands = Cam().Commands();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0].code, Camera::kOpenSession);
    EXPECT_EQ(commands[0].transactionId, 0u);
    EXPECT_EQ(commands[0].parameters, std::vector<uint32_t>{kSessionId});
    // OpenSession used transaction 0; every later command is numbered 1, 2, 3 … with no gap, so
    // command i carries id i.
    for (size_t i = 1; i < commands.size(); ++i) EXPECT_EQ(commands[i].transactionId, i);
    EXPECT_EQ(Cam().SessionId(), kSessionId);
    images.clear();
    session.reset();
    // Releasing the last reference to the Session sends CloseSession, after which the camera holds
    // no session.
    EXPECT_EQ(Cam().SessionId(), 0u);  // closed with the Session
    EXPECT_EQ(Cam().Commands().back().code, Camera::kCloseSession);
    EXPECT_TRUE(Cam().Violations().empty());
}

TEST_F(PtpWrapper, ImagesKeepTheirParentsAlive) {
    std::vector<PTP::Image> images = MemoryImages({Pattern(10), Pattern(20)});
    // The caller lets go of everything but one image copy.
    PTP::Image kept = images[1];
    // Only the copied Image is left, yet GetData and GetFilename still work, so an Image keeps
    // alive the objects it needs to reach the camera.
    images.clear();
    session.reset();
    device.reset();
    transport.reset();
    uint32_t size = 0;
    kept.GetData(size);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(kept.GetFilename(), u"IMG_B.JPG");
}

TEST_F(PtpWrapper, DeviceOpensTheTransportsOwnPathWhateverWasRegisteredBefore) {
    const std::u16string earlier = UniquePath();  // another device, registered first and gone
    PTP::Transport first(earlier.c_str(), ByteLength(earlier));
    // The earlier path has no plugged device behind it, so opening it throws; a transport made
    // later for the camera's path still reaches the camera.
    EXPECT_THROW(first.OpenDevice(1), PTP::PTPException);
    auto images = MemoryImages({Pattern(3)});
    EXPECT_EQ(images.size(), 1u);
}

TEST_F(PtpWrapper, RefusedSessionGivesEmptyResultsWithoutTransfers) {
    Plug();
    Camera::StorageConfig card;
    Cam().AddStorage(card);
    Cam().AddObject(kCard, u"A.JPG", Pattern(5));
    Cam().InjectFault({FaultKind::eResponseCode, Camera::kOpenSession, 0, Camera::kDeviceBusy});
    Connect();
    // The camera answered OpenSession with DeviceBusy, so the Session reports itself not open.
    EXPECT_FALSE(session->IsOpen());
    EXPECT_TRUE(session->GetStorages().empty());
    PTP::Storage storage(session, kCard);
    EXPECT_TRUE(storage.GetImages().empty());
    session.reset();  // nothing to close
    // Only the OpenSession went out: listings on a session that is not open send nothing, and its
    // release sends no CloseSession.
    EXPECT_EQ(Cam().Commands().size(), 1u);
}

TEST_F(PtpWrapper, EmptyStorageAndEmptyValues) {
    auto images = MemoryImages({});
    EXPECT_TRUE(images.empty());

    PTP::Storage storage = session->GetStorages().at(0);
    // An object with an empty name and no image format is not listed as an image.
    Cam().AddObject(kCard, u"", {});
    images = storage.GetImages();
    ASSERT_EQ(images.size(), 0u);  // no name, no image format: not an image
    // The same empty name with kFormatExifJpeg is listed, so the format decides, not the name.
    const uint32_t handle = Cam().AddObject(kCard, u"", {}, 0, Camera::kFormatExifJpeg);
    images = storage.GetImages();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].GetHandle(), handle);
    EXPECT_EQ(images[0].GetFilename(), u"");
    uint32_t size = 99;
    auto data = images[0].GetData(size);
    // A zero-byte object gives size 0 and a null buffer without an exception, overwriting the 99.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data, nullptr);
}

TEST_F(PtpWrapper, ObjectInfoIsFetchedOnceUnlessItCameBackEmpty) {
    auto images = MemoryImages({Pattern(10)});
    ASSERT_EQ(images.size(), 1u);
    // OK, but an empty dataset: nothing is cached.
    Cam().InjectFault({FaultKind::eReplaceDataset, Camera::kGetObjectInfo});
    // The first fetch comes back OK but empty, so its fields read as 0 and nothing is cached.
    EXPECT_EQ(images[0].GetImageInfo().StorageID, 0u);
    // Because nothing was cached, the second call asks the camera again and gets the real dataset.
    EXPECT_EQ(images[0].GetImageInfo().StorageID, kCard);
    EXPECT_EQ(images[0].GetFilename(), u"IMG_A.JPG");
    PTP::Image copy = images[0];
    EXPECT_EQ(copy.GetFilename(), u"IMG_A.JPG");
    // Only those two fetches went out: after the good one, GetFilename and the copy use the cached
    // info.
    EXPECT_EQ(Cam().CountCommands(Camera::kGetObjectInfo), 2u);
}

TEST_F(PtpWrapper, DataArrivesWholeAcrossPacketBoundaries) {
    for (const uint32_t packet : {64u, 512u, 1024u}) {
        // Sizes around the 12-byte header's boundaries: 500 + 12 fills one 512-byte packet and
        // 1012 + 12 fills two.
        std::vector<uint32_t> sizes = {0, 1, 51, 52, 53, 499, 500, 501, 1011, 1012, 1013, 2036, 4096};
        // k × packet − 12 plus the header fills exactly k packets, e.g. packet 64 with k = 1 gives
        // 52 + 12 = 64; each such transfer ends with a zero-length packet.
        for (uint32_t k = 1; k <= 9; ++k) sizes.push_back(k * packet - 12);
        std::vector<std::vector<uint8_t>> objects;
        for (size_t i = 0; i < sizes.size(); ++i) objects.push_back(Pattern(sizes[i], static_cast<uint8_t>(i)));
        Camera::SimCameraConfig config;
        config.packetSize = packet;
        auto images = MemoryImages(objects, config);
        ASSERT_EQ(images.size(), objects.size());
        for (size_t i = 0; i < images.size(); ++i) {
            images[i].GetImageInfo();
            uint32_t size = 0;
            auto data = images[i].GetData(size);
            ASSERT_EQ(size, objects[i].size()) << packet << " " << sizes[i];
            EXPECT_TRUE(std::equal(objects[i].begin(), objects[i].end(), data.get())) << packet << " " << sizes[i];
        }
        // Each zero-length packet was taken in its own transaction.
        EXPECT_TRUE(Cam().Violations().empty()) << packet;
        // Everything is released before the next packet size plugs in a new camera.
        images.clear();
        session.reset();
        device.reset();
        transport.reset();
    }
}

// Every fault of a GetObject gives an exception and never a photo; the
// camera is usable again afterwards unless it is gone.
TEST_F(PtpWrapper, FaultsInGetObjectNeverGiveAPhoto) {
    struct Case {
        const char* what;
        CameraFault fault;
        int result;
        bool gone = false;
    };
    // Transfer faults give transport errors, while a non-OK response code, vendor codes included,
    // becomes the exception's result; 0x8001 cast to int16_t is negative. An OK response after too
    // few or no data bytes becomes kRcIncompleteTransfer.
    const Case kCases[] = {
        {"short data", {FaultKind::eShortData, Camera::kGetObject, 3000}, kPtpErrRead},
        {"header alone", {FaultKind::eShortData, Camera::kGetObject, 0}, kPtpErrRead},
        {"short on a packet boundary", {FaultKind::eShortData, Camera::kGetObject, 1012}, kPtpErrRead},
        {"OK without a data phase", {FaultKind::eEmptyData, Camera::kGetObject, 0, Camera::kOk},
         kRcIncompleteTransfer},
        {"error instead of data", {FaultKind::eEmptyData, Camera::kGetObject, 0, Camera::kGeneralError},
         kRcGeneralError},
        {"error after the data", {FaultKind::eErrorAfterData, Camera::kGetObject, 0, Camera::kIncompleteTransfer},
         kRcIncompleteTransfer},
        {"vendor code after the data", {FaultKind::eErrorAfterData, Camera::kGetObject, 0, 0x8001},
         static_cast<int16_t>(0x8001)},
        {"zero-length packet inside the data", {FaultKind::eZeroLengthPacketInData, Camera::kGetObject, 2048},
         kPtpErrRead},
        {"stall at the start", {FaultKind::eStall, Camera::kGetObject, 0}, kPtpErrRead},
        {"stall inside", {FaultKind::eStall, Camera::kGetObject, 4096}, kPtpErrRead},
        {"wrong container type", {FaultKind::eWrongContainerType, Camera::kGetObject, 0, kContainerResponse},
         kPtpErrContainerType},
        {"length below a header", {FaultKind::eContainerLength, Camera::kGetObject, 4}, kPtpErrArgument},
        {"length far past the data", {FaultKind::eContainerLength, Camera::kGetObject, 0x7FFFFFF0}, kPtpErrRead},
        {"fewer bytes than the object's size, all said OK",
         {FaultKind::eReplaceDataset, Camera::kGetObject, 0, 0, Pattern(100)}, kRcIncompleteTransfer},
        // A refusal comes as a response where the data belongs.
        {"vendor code instead", {FaultKind::eResponseCode, Camera::kGetObject, 0, 0x8003},
         static_cast<int16_t>(0x8003)},
        {"unplugged inside the data", {FaultKind::eUnplug, Camera::kGetObject, 2048}, kPtpErrRead, true},
    };
    for (const auto& c : kCases) {
        const auto photo = Pattern(10000, 5);
        auto images = MemoryImages({photo});
        ASSERT_EQ(images.size(), 1u) << c.what;
        // The info is fetched before the fault is injected, so the fault hits the GetObject and
        // not a GetObjectInfo.
        images[0].GetImageInfo();
        Cam().InjectFault(c.fault);
        // 77 has to be reset to 0 when GetData throws.
        uint32_t size = 77;
        try {
            auto data = images[0].GetData(size);
            ADD_FAILURE() << c.what << ": a photo of " << size << " bytes";
        } catch (const PTP::PTPException& e) {
            EXPECT_EQ(e.result, c.result) << c.what;
            // The message is the same for every fault; only e.result tells them apart.
            EXPECT_STREQ(e.what(), "ptpGetObject failed in Image::GetData") << c.what;
        }
        EXPECT_EQ(size, 0u) << c.what;
        // Plugged() is false only after the unplug case.
        EXPECT_EQ(Cam().Plugged(), !c.gone) << c.what;
        if (!c.gone) {
            // Whatever the fault left in the pipe is not taken for the next
            // object: the camera drops it when the next command comes.
            try {
                auto data = images[0].GetData(size);
                ASSERT_EQ(size, photo.size()) << c.what;
                EXPECT_TRUE(std::equal(photo.begin(), photo.end(), data.get())) << c.what;
            } catch (const PTP::PTPException& e) {
                ADD_FAILURE() << c.what << ": the next transfer failed with " << e.result;
            }
        } else {
            // After an unplug, a further GetData throws as well.
            EXPECT_THROW(images[0].GetData(size), PTP::PTPException) << c.what;
        }
        images.clear();
        session.reset();
        device.reset();
        transport.reset();
    }
}

TEST_F(PtpWrapper, MissingZeroLengthPacketIsNoFault) {
    // The host's last read asks for exactly the bytes still due, so a camera
    // that leaves the zero-length packet out is read just as well.
    const auto photo = Pattern(1012);
    auto images = MemoryImages({photo});
    // 1012 + 12 = 1024 ends exactly on a packet boundary, where a zero-length packet would follow;
    // the fault leaves that packet out.
    Cam().InjectFault({FaultKind::eNoZeroLengthPacket, Camera::kGetObject});
    uint32_t size = 0;
    auto data = images.at(0).GetData(size);
    ASSERT_EQ(size, photo.size());
    EXPECT_TRUE(std::equal(photo.begin(), photo.end(), data.get()));
    EXPECT_EQ(images[0].GetFilename(), u"IMG_A.JPG");
}

TEST_F(PtpWrapper, HungCameraFailsTheReadAtItsTimeout) {
    ManualClock clock;
    // With the manual clock installed, the read timeout runs on time the test advances, not on
    // wall time.
    SetClock(&clock);
    auto images = MemoryImages({Pattern(5000)});
    ASSERT_EQ(images.size(), 1u);
    Cam().InjectFault({FaultKind::eHang, Camera::kGetObject, 1024});
    auto pending = std::async(std::launch::async, [&] {
        uint32_t size = 0;
        try {
            images[0].GetData(size);
        } catch (const PTP::PTPException& e) {
            return e.result;
        }
        return 0;
    });
    // Waits until the reading thread is blocked on the clock, so the advance cannot happen before
    // its wait starts.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    clock.Advance(kReadTimeoutMs - 1);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // One millisecond short of kReadTimeoutMs, the read is still waiting and GetData has not
    // returned.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    clock.Advance(1);
    // The last millisecond ends the wait: the read fails with kPtpErrRead and GetData throws it.
    EXPECT_EQ(pending.get(), kPtpErrRead);
    // The real clock is back before the retry, and the camera answers it in full.
    SetClock(nullptr);
    uint32_t size = 0;
    images[0].GetData(size);
    EXPECT_EQ(size, 5000u);
}

TEST_F(PtpWrapper, MalformedDatasets) {
    auto fixed = [](uint32_t storage) {
        Camera::PtpPacker p;
        // Packs the fixed part field by field: storage 4, format 2, protection 2, size 10 as 4
        // bytes, thumb format 2, seven 4-byte fields, association type 2, association description
        // 4 and sequence number 4; 4+2+2+4+2+28+2+4+4 = 52, kFixedSize.
        p.U32(storage).U16(Camera::kFormatExifJpeg).U16(0).U32(10).U16(0);
        for (int i = 0; i < 7; ++i) p.U32(0);
        p.U16(0).U32(0).U32(0);
        return p;
    };
    auto images = MemoryImages({Pattern(10)});
    ASSERT_EQ(images.size(), 1u);

    // A Filename that runs past the end: no exception, and no name.
    auto pastEnd = fixed(kCard);
    // A count of 200 announces 200 characters, but only three follow.
    pastEnd.RawString(200, u"IMG");
    Cam().InjectFault({FaultKind::eReplaceDataset, Camera::kGetObjectInfo, 0, 0, pastEnd.Take()});
    // The broken dataset gives an empty name instead of an exception.
    EXPECT_EQ(images[0].GetFilename(), u"");
    // Nothing of it is kept: the next call asks again and gets it whole.
    EXPECT_EQ(images[0].GetFilename(), u"IMG_A.JPG");

    // A Filename the camera did not terminate ends with its last character.
    PTP::Image second = session->GetStorages().at(0).GetImages().at(0);
    auto unterminated = fixed(kCard);
    // A count of 7 with seven characters and no NUL, followed by empty strings for the three
    // string fields after it.
    unterminated.RawString(7, u"ABC.JPG").String(u"").String(u"").String(u"");
    Cam().InjectFault({FaultKind::eReplaceDataset, Camera::kGetObjectInfo, 0, 0, unterminated.Take()});
    EXPECT_EQ(second.GetFilename(), u"ABC.JPG");

    // A dataset cut inside its fixed part fails, and leaves the cache empty.
    PTP::Image third = session->GetStorages().at(0).GetImages().at(0);
    auto cut = fixed(kCard).Take();
    // Twenty bytes end inside the 52-byte fixed part.
    cut.resize(20);
    Cam().InjectFault({FaultKind::eReplaceDataset, Camera::kGetObjectInfo, 0, 0, cut});
    try {
        third.GetImageInfo();
        ADD_FAILURE() << "no exception";
    } catch (const PTP::PTPException& e) {
        EXPECT_EQ(e.result, kPtpErrArgument);
        EXPECT_STREQ(e.what(), "ptpGetObjectInfo failed in Image::GetImageInfo");
    }
    // The failed fetch cached nothing, so this call gets the real dataset.
    EXPECT_EQ(third.GetFilename(), u"IMG_A.JPG");

    // Arrays whose counts overflow or run past the end come back empty.
    const std::vector<uint8_t> overflow = {1, 0, 0, 0x40, 1, 0, 1, 0};
    // An unreadable GetStorageIDs array and an unreadable GetObjectHandles array both give empty
    // results, not exceptions.
    Cam().InjectFault({FaultKind::eReplaceDataset, Camera::kGetStorageIDs, 0, 0, overflow});
    EXPECT_TRUE(session->GetStorages().empty());
    Cam().InjectFault({FaultKind::eReplaceDataset, Camera::kGetObjectHandles, 0, 0, {9, 0, 0, 0, 1, 0, 0, 0}});
    EXPECT_TRUE(PTP::Storage(session, kCard).GetImages().empty());
}

TEST_F(PtpWrapper, ExceptionsNameTheStepAndTheMethod) {
    struct Case {
        const char* message;
        std::function<void(PtpWrapper&)> run;
    };
    // Each case that needs an image plugs in a fresh camera holding one 4000-byte object.
    auto withImage = [](PtpWrapper& t) { return t.MemoryImages({Pattern(4000)}).at(0); };
    auto faultAndRun = [](PtpWrapper& t, uint16_t op, std::function<void(PtpWrapper&)> run) {
        // Stalls the named operation at the start of its transfer, then runs the step that sends
        // it.
        t.Cam().InjectFault({FaultKind::eStall, op, 0});
        run(t);
    };
    // A null text makes registration fail inside the Transport constructor. The GetStorages and
    // GetImages messages end in '!', and the cases require that character.
    const Case kCases[] = {
        {"ptpInitTransportWithDevice failed in Transport::Transport",
         [](PtpWrapper&) { PTP::Transport(nullptr, 20); }},
        {"ptpTransportOpenDevice failed in Device::Device",
         [](PtpWrapper& t) {
             t.Plug();
             t.Cam().Unplug();
             t.Connect();
         }},
        {"ptpTransportOpenDevice failed in Device::Device",
         [](PtpWrapper& t) {
             t.Plug();
             // OpenDevice(0) fails even with a camera plugged in.
             PTP::Transport(t.plugged->path.c_str(), ByteLength(t.plugged->path)).OpenDevice(0);
         }},
        {"ptpOpenSession failed in Session::Session",
         [](PtpWrapper& t) {
             t.Plug();
             t.Cam().InjectFault({FaultKind::eStall, Camera::kOpenSession, 0});
             t.Connect();
         }},
        {"ptpGetStorageIDs failed in Session::GetStorages!",
         [=](PtpWrapper& t) {
             withImage(t);
             faultAndRun(t, Camera::kGetStorageIDs, [](PtpWrapper& w) { w.session->GetStorages(); });
         }},
        {"ptpGetObjectHandles failed in Storage::GetImages!",
         [=](PtpWrapper& t) {
             withImage(t);
             faultAndRun(t, Camera::kGetObjectHandles, [](PtpWrapper& w) { PTP::Storage(w.session, kCard).GetImages(); });
         }},
        {"ptpGetObjectInfo failed in Image::GetImageInfo",
         [=](PtpWrapper& t) {
             auto image = withImage(t);
             faultAndRun(t, Camera::kGetObjectInfo, [&](PtpWrapper&) { image.GetImageInfo(); });
         }},
        {"ptpGetObject failed in Image::GetData",
         [=](PtpWrapper& t) {
             auto image = withImage(t);
             uint32_t size;
             faultAndRun(t, Camera::kGetObject, [&](PtpWrapper&) { image.GetData(size); });
         }},
        {"ptpGetThumb failed in Image::GetThumbnail",
         [=](PtpWrapper& t) {
             auto image = withImage(t);
             uint32_t size;
             faultAndRun(t, Camera::kGetThumb, [&](PtpWrapper&) { image.GetThumbnail(size); });
         }},
        {"ptpDeleteObject failed in Image::Delete",
         [=](PtpWrapper& t) {
             auto image = withImage(t);
             faultAndRun(t, Camera::kDeleteObject, [&](PtpWrapper&) { image.Delete(); });
         }},
    };
    for (const auto& c : kCases) {
        try {
            c.run(*this);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const PTP::PTPException& e) {
            EXPECT_STREQ(e.what(), c.message);
            // Every case fails in the transport, so the result is a negative error and not a
            // response code.
            EXPECT_LT(e.result, 0) << c.message;
        }
        // TearDown and SetUp give each case a fresh folder and no camera.
        TearDown();
        SetUp();
    }
}

TEST_F(PtpWrapper, CopiedImagesShareNothingButTheCamera) {
    auto images = MemoryImages({Pattern(10), Pattern(20)});
    images[0].GetImageInfo();
    PTP::Image copy = images[0];
    images.clear();
    EXPECT_EQ(copy.GetFilename(), u"IMG_A.JPG");
    // One GetObjectInfo in all: the copy made after the fetch carries the cached info with it.
    EXPECT_EQ(Cam().CountCommands(Camera::kGetObjectInfo), 1u);
}

// The behaviours a camera may show that the standard allows, one at a time
// and all at once.
std::vector<std::pair<const char*, Camera::SimCameraConfig>> StandardCameras() {
    std::vector<std::pair<const char*, Camera::SimCameraConfig>> cameras;
    Camera::SimCameraConfig c;
    cameras.emplace_back("plain", c);
    // Each camera changes one behaviour from a fresh default config.
    c.refuseAllImagesFormat = true;
    cameras.emplace_back("all images refused", c);
    c = {};
    c.responseTransactionIdZero = true;
    cameras.emplace_back("responses with id 0", c);
    c = {};
    c.packetSize = 1024;
    cameras.emplace_back("1024-byte packets", c);
    c = {};
    c.sessionEndsWithHandle = true;
    cameras.emplace_back("session ends with the handle", c);
    // "all of them" continues from the previous config, so it keeps sessionEndsWithHandle and adds
    // the other three.
    c.refuseAllImagesFormat = c.responseTransactionIdZero = true;
    c.packetSize = 1024;
    cameras.emplace_back("all of them", c);
    return cameras;
}

// Listing, data, thumbnails, bad handles, refusals and deletes: each gives
// the photo byte for byte or the camera's own code, and the session goes on.
TEST_F(PtpWrapper, StandardCameraAnswersUnderEveryQuirk) {
    constexpr uint32_t kLocked = 0x00020001;
    // Objects that end exactly on 512- and 1024-byte packet boundaries.
    const auto photoA = Pattern(3 * 1024 - 12, 1), photoB = Pattern(512 - 12, 2), photoC = Pattern(1024 - 12, 3);
    // The containers come to 3072, 512, 1024 and 1024 bytes with their headers, so each ends on a
    // packet boundary for at least one of the two packet sizes.
    const auto thumbA = Pattern(2 * 512 - 12, 4);
    for (const auto& [name, config] : StandardCameras()) {
        Plug(config);
        Cam().AddStorage(Camera::StorageConfig{});
        Camera::StorageConfig locked;
        locked.id = kLocked;
        locked.readOnly = true;
        Cam().AddStorage(locked);
        const uint32_t dcim = Cam().AddFolder(kCard, u"DCIM");
        const uint32_t a = Cam().AddObject(kCard, u"A.JPG", photoA, dcim, 0, thumbA);
        const uint32_t b = Cam().AddObject(kCard, u"B.JPG", photoB, dcim);  // no thumbnail to be made
        Cam().AddObject(kCard, u"NOTES.TXT", Pattern(40), dcim);
        const uint32_t c = Cam().AddObject(kLocked, u"C.JPG", photoC);
        Connect();

        auto storages = session->GetStorages();
        ASSERT_EQ(storages.size(), 2u) << name;
        auto images = storages[0].GetImages();
        ASSERT_EQ(images.size(), 2u) << name;  // no folder, no text file
        EXPECT_EQ(images[0].GetHandle(), a) << name;
        EXPECT_EQ(images[1].GetHandle(), b) << name;
        EXPECT_EQ(images[1].GetFilename(), u"B.JPG") << name;
        auto lockedImages = storages[1].GetImages();
        ASSERT_EQ(lockedImages.size(), 1u) << name;
        EXPECT_EQ(lockedImages[0].GetHandle(), c) << name;

        auto bytes = [](std::shared_ptr<uint8_t[]> data, uint32_t size) {
            return data ? std::vector<uint8_t>(data.get(), data.get() + size) : std::vector<uint8_t>{};
        };
        // Makes the camera answer the next call of `operation` with `code`.
        auto refuseNext = [this](uint16_t operation, uint16_t code) {
            Cam().InjectFault({FaultKind::eResponseCode, operation, 0, code});
        };
        // An Image built straight from a handle the camera never listed, to draw its refusals.
        PTP::Image bad(storages[0], 0xDEAD);
        struct Case {
            const char* what;
            std::function<std::vector<uint8_t>()> run;
            int code;  // of the exception; 0: none
            std::vector<uint8_t> bytes;
        };
        // A refusal comes back as the exception's result with no bytes: a missing thumbnail is
        // kRcNoThumbnailPresent and a delete on the read-only store is kRcStoreReadOnly.
        const Case kCases[] = {
            {"data", [&] { uint32_t n; auto d = images[0].GetData(n); return bytes(d, n); }, 0, photoA},
            {"data on the other storage", [&] { uint32_t n; auto d = lockedImages[0].GetData(n); return bytes(d, n); },
             0, photoC},
            {"thumbnail present", [&] { uint32_t n; auto d = images[0].GetThumbnail(n); return bytes(d, n); }, 0,
             thumbA},
            {"thumbnail absent", [&] { uint32_t n; auto d = images[1].GetThumbnail(n); return bytes(d, n); },
             kRcNoThumbnailPresent, {}},
            {"thumbnail while busy",
             [&] { refuseNext(Camera::kGetThumb, Camera::kDeviceBusy); uint32_t n; return bytes(images[0].GetThumbnail(n), n); },
             kRcDeviceBusy, {}},
            {"data of a bad handle", [&] { uint32_t n; auto d = bad.GetData(n); return bytes(d, n); },
             kRcInvalidObjectHandle, {}},
            {"info of a bad handle",
             [&] {
                 // The camera's code, and no information kept.
                 PTPObjectInfo info;
                 // The raw call returns the response code; the wrapper's GetImageInfo does not
                 // throw for it and returns empty info.
                 EXPECT_EQ(ptpGetObjectInfo(device->GetContext(), 0xDEAD, &info), kRcInvalidObjectHandle);
                 EXPECT_EQ(bad.GetImageInfo().StorageID, 0u);
                 return std::vector<uint8_t>{};
             },
             0, {}},
            {"a storage not available",
             [&] {
                 refuseNext(Camera::kGetObjectHandles, Camera::kStoreNotAvailable);
                 // Only the refused storage lists nothing; the other still lists its image.
                 EXPECT_TRUE(storages[0].GetImages().empty());
                 EXPECT_EQ(storages[1].GetImages().size(), 1u);
                 return std::vector<uint8_t>{};
             },
             0, {}},
            {"delete of a write-protected photo", [&] { refuseNext(Camera::kDeleteObject, Camera::kObjectWriteProtected); images[1].Delete(); return std::vector<uint8_t>{}; },
             kRcObjectWriteProtected, {}},
            {"delete refused: access denied", [&] { refuseNext(Camera::kDeleteObject, Camera::kAccessDenied); images[1].Delete(); return std::vector<uint8_t>{}; },
             kRcAccessDenied, {}},
            {"delete on a read-only store", [&] { lockedImages[0].Delete(); return std::vector<uint8_t>{}; },
             kRcStoreReadOnly, {}},
            {"delete of a bad handle", [&] { bad.Delete(); return std::vector<uint8_t>{}; }, kRcInvalidObjectHandle, {}},
        };
        for (const auto& k : kCases) {
            int code = 0;
            std::vector<uint8_t> got;
            try {
                got = k.run();
            } catch (const PTP::PTPException& e) {
                code = e.result;
            }
            EXPECT_EQ(code, k.code) << name << ": " << k.what;
            EXPECT_EQ(got, k.bytes) << name << ": " << k.what;
            // The session goes on.
            uint32_t n = 0;
            // After every case the session must still deliver photo A byte for byte.
            auto again = images[0].GetData(n);
            EXPECT_EQ(bytes(again, n), photoA) << name << ": after " << k.what;
        }
        EXPECT_TRUE(Cam().HasObject(b) && Cam().HasObject(c)) << name;
        // The refused deletes left b in place; a plain delete now removes it.
        EXPECT_NO_THROW(images[1].Delete()) << name;
        EXPECT_FALSE(Cam().HasObject(b)) << name;
        EXPECT_EQ(storages[0].GetImages().size(), 1u) << name;
        EXPECT_EQ(Cam().Violations(), std::vector<std::string>{}) << name;

        images.clear();
        lockedImages.clear();
        storages.clear();
        TearDown();
        SetUp();
    }
}

// A camera keeps its session when its host dies; the next host closes it
// and opens its own, whose first transaction is 1.
TEST_F(PtpWrapper, ASessionLeftByAHostThatDiedIsClosedAndOpenedAgain) {
    for (const bool endsWithHandle : {false, true}) {
        Camera::SimCameraConfig config;
        config.sessionEndsWithHandle = endsWithHandle;
        Plug(config);
        Cam().AddStorage(Camera::StorageConfig{});
        const auto photo = Pattern(2000, 7);
        Cam().AddObject(kCard, u"A.JPG", photo);
        {
            // The host that dies: its handle closes, no CloseSession goes out.
            PTP::Transport dead(plugged->path.c_str(), ByteLength(plugged->path));
            auto d = dead.OpenDevice(1);
            // 0x22 differs from kSessionId, so the camera's session id later shows which host's
            // session it holds.
            ASSERT_EQ(ptpOpenSession(d->GetContext(), 0x22), kRcOk);
            PTPArray ids;
            ASSERT_EQ(ptpGetStorageIDs(d->GetContext(), &ids), kRcOk);
        }
        // Without sessionEndsWithHandle the camera keeps session 0x22 after the handle closes;
        // with it, the session ends with the handle.
        EXPECT_EQ(Cam().SessionId(), endsWithHandle ? 0u : 0x22u);
        const size_t before = Cam().Commands().size();

        Connect();
        ASSERT_TRUE(session->IsOpen()) << endsWithHandle;
        EXPECT_EQ(Cam().SessionId(), kSessionId);
        auto images = session->GetStorages().at(0).GetImages();
        ASSERT_EQ(images.size(), 1u);
        uint32_t n = 0;
        auto data = images[0].GetData(n);
        EXPECT_EQ(std::vector<uint8_t>(data.get(), data.get() + n), photo);

        const auto commands = Cam().Commands();
        std::vector<std::pair<uint16_t, uint16_t>> opening;
        size_t i = before;
        // Collects the new connection's commands up to its first GetStorageIDs, each paired with
        // the camera's response code.
        for (; i < commands.size() && commands[i].code != Camera::kGetStorageIDs; ++i)
            opening.emplace_back(commands[i].code, commands[i].response);
        // A held session makes OpenSession return SessionAlreadyOpen, and the wrapper then closes
        // it and opens again; an ended session needs one OpenSession.
        const std::vector<std::pair<uint16_t, uint16_t>> expected =
            endsWithHandle ? std::vector<std::pair<uint16_t, uint16_t>>{{Camera::kOpenSession, Camera::kOk}}
                           : std::vector<std::pair<uint16_t, uint16_t>>{{Camera::kOpenSession, Camera::kSessionAlreadyOpen},
                                                                        {Camera::kCloseSession, Camera::kOk},
                                                                        {Camera::kOpenSession, Camera::kOk}};
        EXPECT_EQ(opening, expected) << endsWithHandle;
        ASSERT_LT(i, commands.size());
        // GetStorageIDs is numbered 1 in the new session, whatever ids the dead host had used.
        EXPECT_EQ(commands[i].transactionId, 1u);  // the new session's first
        EXPECT_TRUE(Cam().Violations().empty());
        images.clear();
        TearDown();
        SetUp();
    }
}

TEST_F(PtpWrapper, ASecondSessionOfADeviceNeverClosesTheFirst) {
    auto images = MemoryImages({Pattern(10)});
    ASSERT_EQ(images.size(), 1u);
    // While a session is alive, OpenSession returns that same shared Session.
    auto again = device->OpenSession(kSessionId);
    EXPECT_EQ(again, session);
    again.reset();
    {
        // One made beside it is refused by the camera and has nothing to close.
        PTP::Session beside(device, kSessionId);
        // A Session built directly beside the open one is refused by the camera, and its
        // destruction sends no CloseSession, so the first session stays open.
        EXPECT_FALSE(beside.IsOpen());
    }
    EXPECT_EQ(Cam().SessionId(), kSessionId);
    EXPECT_EQ(Cam().CountCommands(Camera::kCloseSession), 0u);
    uint32_t n = 0;
    images[0].GetData(n);
    EXPECT_EQ(n, 10u);
    images.clear();
    session.reset();
    // Releasing the last reference closes the session: one CloseSession in all.
    EXPECT_EQ(Cam().SessionId(), 0u);
    EXPECT_EQ(Cam().CountCommands(Camera::kCloseSession), 1u);
    // Once it is gone, a new one opens.
    session = device->OpenSession(kSessionId);
    EXPECT_TRUE(session->IsOpen());
    EXPECT_EQ(Cam().SessionId(), kSessionId);
}

// Every field the camera sends, asked before a session (transaction 0) and
// inside one (its next transaction).
TEST_F(PtpWrapper, DeviceInfoBeforeAndInsideASession) {
    // Each config is copied so the vendor fields can be set on it.
    for (auto [name, config] : StandardCameras()) {
        config.vendorExtensionId = 0x00000006;
        config.vendorExtensionVersion = 0x0100;
        config.vendorExtensionDesc = u"ext: 1.0";
        config.functionalMode = 0x8001;
        config.events = {0x4002, 0x4004};
        config.deviceProperties = {0x5001};
        config.captureFormats = {Camera::kFormatExifJpeg};
        config.serialNumber = u"SN-4711";
        Plug(config);
        Cam().AddStorage(Camera::StorageConfig{});
        PTP::DeviceInfo expected;
        expected.StandardVersion = 100;
        expected.VendorExtensionID = 6;
        expected.VendorExtensionVersion = 0x0100;
        expected.VendorExtensionDesc = u"ext: 1.0";
        expected.FunctionalMode = 0x8001;
        // Lists the camera takes from its own config are expected back unchanged.
        expected.OperationsSupported = config.operations;
        expected.EventsSupported = {0x4002, 0x4004};
        expected.DevicePropertiesSupported = {0x5001};
        expected.CaptureFormats = {Camera::kFormatExifJpeg};
        expected.ImageFormats = config.imageFormats;
        expected.Manufacturer = config.manufacturer;
        expected.Model = config.model;
        expected.DeviceVersion = config.deviceVersion;
        expected.SerialNumber = u"SN-4711";

        transport = std::make_unique<PTP::Transport>(plugged->path.c_str(), ByteLength(plugged->path));
        device = transport->OpenDevice(1);
        // Before any session, GetDeviceInfo goes out with transaction 0.
        EXPECT_EQ(device->GetDeviceInfo(), expected) << name;
        session = device->OpenSession(kSessionId);
        session->GetStorages();
        EXPECT_EQ(device->GetDeviceInfo(), expected) << name;
        session->GetStorages();

        const auto commands = Cam().Commands();
        // Commands: GetDeviceInfo (0), OpenSession (0), GetStorageIDs (1), GetDeviceInfo (2),
        // GetStorageIDs (3); inside a session, device info takes the session's next id.
        ASSERT_EQ(commands.size(), 5u) << name;
        EXPECT_EQ(commands[0].code, Camera::kGetDeviceInfo);
        EXPECT_EQ(commands[0].transactionId, 0u);
        EXPECT_EQ(commands[3].code, Camera::kGetDeviceInfo);
        EXPECT_EQ(commands[3].transactionId, 2u) << name;
        EXPECT_EQ(commands[4].transactionId, 3u) << name;
        EXPECT_TRUE(Cam().Violations().empty()) << name;

        // A refusal gives an empty value; a transport failure throws.
        Cam().InjectFault({FaultKind::eResponseCode, Camera::kGetDeviceInfo, 0, Camera::kDeviceBusy});
        // A refused GetDeviceInfo returns an empty DeviceInfo without an exception.
        EXPECT_EQ(device->GetDeviceInfo(), PTP::DeviceInfo{}) << name;
        Cam().InjectFault({FaultKind::eStall, Camera::kGetDeviceInfo, 0});
        try {
            device->GetDeviceInfo();
            ADD_FAILURE() << name << ": no exception";
        } catch (const PTP::PTPException& e) {
            EXPECT_EQ(e.result, kPtpErrRead) << name;
            EXPECT_STREQ(e.what(), "ptpGetDeviceInfo failed in Device::GetDeviceInfo");
        }
        // After the stall, the next call gets the full info again.
        EXPECT_EQ(device->GetDeviceInfo(), expected) << name;
        TearDown();
        SetUp();
    }
}

}  // namespace
