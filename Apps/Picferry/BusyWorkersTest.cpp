// The wizard with pictures that would take gigabytes to decode and with a
// worker that is still busy: such pictures show the cross and still copy
// whole, and every page answers its buttons while a worker is held.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>

#include "Apps/Picferry/CSelectLocationPage.h"
#include "Apps/Picferry/CTransferringPage.h"
#include "Apps/Picferry/CameraTestSupport.h"
#include "Apps/Picferry/WizardTestSupport.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/Utf.h"
#include "Platform/devices/DeviceTable.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/UserLocale.h"

namespace {

using PhotoFixtures::Format;
using PicferryTest::Machine;
using PicferryTest::WizardTest;

const std::u16string kPictures(kMyPicturesDirectory);

// A camera whose answer to the `nth` request of operation `code` (and every
// later one) is held until the test opens the gate: a camera that is slow
// at that operation.
class HeldAnswers final : public DeviceEndpoint {
public:
    HeldAnswers(std::shared_ptr<Camera::SimCamera> camera, uint16_t code, unsigned nth = 1)
        : m_camera(std::move(camera)), m_code(code), m_nth(nth) {}

    // True once an answer is being held.
    bool WaitUntilHeld() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_held; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    DWORD Open(DWORD access) override { return m_camera->Open(access); }
    void Close(DWORD access) override { m_camera->Close(access); }
    DWORD BulkOut(const uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& put) override {
        // A command container: length, type 1, the operation code.
        if (size >= 8 && data[4] == Camera::kCommandBlock && data[5] == 0 && uint16_t(data[6] | data[7] << 8) == m_code) {
            std::lock_guard lock(m_mutex);
            m_asked = ++m_seen >= m_nth;
        }
        return m_camera->BulkOut(data, size, timeoutMs, put);
    }
    DWORD BulkIn(uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got) override {
        {
            std::unique_lock lock(m_mutex);
            if (m_asked) {
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return m_open; });
                m_asked = false;
            }
        }
        return m_camera->BulkIn(data, size, timeoutMs, got);
    }
    DWORD MaxPacketSize() const override { return m_camera->MaxPacketSize(); }

private:
    std::shared_ptr<Camera::SimCamera> m_camera;
    const uint16_t m_code;
    const unsigned m_nth;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_seen = 0;
    bool m_asked = false;
    bool m_held = false;
    bool m_open = false;
};

// However a test ends, the held worker is let go so the program can end.
struct OpenAtEnd {
    HeldAnswers& gate;
    ~OpenAtEnd() { gate.Open(); }
};

class BusyWorkers : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        SetUserDefaultLCID(0x0409);
        MakeMyPictures(kPictures);
        SetFreeSpaceOverride(uint64_t(1) << 40);
    }
    void TearDown() override {
        WizardTest::TearDown();
        SetUserDefaultLCID(0);
    }

    HWND WaitForPage(int id) {
        HWND page = nullptr;
        EXPECT_TRUE(Automation::WaitUntil([&] {
            page = Automation::CurrentSheetPage(m_sheet);
            return page && Automation::FindControl(page, id) && Automation::IsShown(page);
        }));
        return page;
    }
    // The colour at the middle of item `item`'s picture as the list shows it.
    COLORREF CellMiddle(int item) {
        HBITMAP shot = Automation::Render(m_page);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, shot);
        RECT cell{};
        SendMessageW(m_list, LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&cell));
        POINT origin{0, 0};
        MapWindowPoints(m_list, m_page, &origin, 1);
        const COLORREF middle = GetPixel(dc, origin.x + (cell.left + cell.right) / 2, origin.y + cell.top + 4 + 48);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(shot);
        return middle;
    }
    // The files the transfer made, by name, with their bytes.
    static std::map<std::string, std::vector<uint8_t>> Copies() {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(*MapWindowsPath(kPictures)))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                files[e.path().filename().string()] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
            }
        return files;
    }
};

TEST_F(BusyWorkers, PicturesClaimingGigabytesShowTheCrossAndStillCopyWhole) {
    const struct {
        Format format;
        const char16_t* name;
        const char* file;
    } claims[] = {{Format::ePng, u"E:\\CLAIM.PNG", "CLAIM.PNG"},
                  {Format::eProgressiveJpeg, u"E:\\CLAIM.JPG", "CLAIM.JPG"},
                  {Format::eBmp, u"E:\\CLAIM.BMP", "CLAIM.BMP"},
                  {Format::eTiff, u"E:\\CLAIM.TIF", "CLAIM.TIF"}};
    std::map<std::string, std::vector<uint8_t>> expected;
    for (const auto& claim : claims)
        expected[claim.file] = Machine::Read(m_machine.Put(claim.name, PhotoFixtures::HeaderClaiming(claim.format, 30000, 30000)));
    expected["PHOTO.JPG"] = Machine::Read(m_machine.Put(u"E:\\PHOTO.JPG", PhotoFixtures::Jpeg(640, 480, 1)));
    ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
    WaitForThumbnails();
    ASSERT_EQ(Count(), 5u);
    for (size_t i = 0; i < Count(); ++i) {
        const bool photo = Photo(i).m_title == u"PHOTO";
        SCOPED_TRACE(std::string(Photo(i).m_title.begin(), Photo(i).m_title.end()) + std::string(Photo(i).m_extension.begin(), Photo(i).m_extension.end()));
        EXPECT_EQ(Photo(i).m_state, Image::eThumbnailReady);
        EXPECT_EQ(Photo(i).GetThumbnail() != nullptr, photo);
        // The cross of a picture that cannot be shown meets in the cell's middle.
        if (photo) EXPECT_NE(CellMiddle(int(i)), RGB(255, 0, 0));
        else EXPECT_EQ(CellMiddle(int(i)), RGB(255, 0, 0));
    }
    // Each can be selected and goes through the transfer byte for byte.
    ASSERT_TRUE(Automation::ClickControl(m_page, CSelectImagesPage::kSelectAllId));
    ASSERT_TRUE(NextEnabled());
    for (size_t i = 0; i < Count(); ++i) EXPECT_TRUE(Photo(i).m_selected) << i;
    ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
    ASSERT_NE(WaitForPage(CSelectLocationPage::kFolderId), nullptr);
    ASSERT_TRUE(NextEnabled());
    ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
    HWND transfer = WaitForPage(CTransferringPage::kProgressId);
    ASSERT_NE(transfer, nullptr);
    ASSERT_TRUE(Automation::WaitUntil(
        [&] { return Automation::IsShown(Automation::FindControl(transfer, CTransferringPage::kCompletedId)); }));
    EXPECT_EQ(Copies(), expected);
    Cancel();
}

TEST_F(BusyWorkers, ACameraThumbnailClaimingGigabytesLeavesThePhotoWithoutAThumbnailButSelectable) {
    PicferryTest::Camera camera;
    camera.camera->AddObject(0x00010001, u"IMG_0001.JPG", PhotoFixtures::Jpeg(320, 240, 1), 0, 0,
                             PhotoFixtures::HeaderClaiming(Format::ePng, 30000, 30000));
    camera.camera->AddObject(0x00010001, u"IMG_0002.JPG", PhotoFixtures::Jpeg(320, 240, 2), 0, 0,
                             PhotoFixtures::Jpeg(160, 120, 2));
    ASSERT_NO_FATAL_FAILURE(Start(camera.path));
    WaitForThumbnails();
    ASSERT_EQ(Count(), 2u);
    EXPECT_EQ(Photo(0).m_state, Image::eThumbnailReady);
    EXPECT_EQ(Photo(0).GetThumbnail(), nullptr);
    EXPECT_NE(Photo(1).GetThumbnail(), nullptr);
    EXPECT_EQ(CellMiddle(0), RGB(255, 0, 0));
    ASSERT_TRUE(Automation::ClickControl(m_page, CSelectImagesPage::kSelectAllId));
    ASSERT_TRUE(NextEnabled());
    EXPECT_TRUE(Photo(0).m_selected);
    Cancel();
}

TEST_F(BusyWorkers, EveryPageAnswersItsButtonsWhileAThumbnailIsStillBeingRead) {
    PicferryTest::Camera camera;
    for (const char16_t* name : {u"IMG_0001.JPG", u"IMG_0002.JPG"})
        camera.camera->AddObject(0x00010001, name, PhotoFixtures::Jpeg(320, 240, 1), 0, 0, PhotoFixtures::Jpeg(160, 120, 1));
    const std::u16string gated = PicferryTest::Camera::NewPath();
    auto held = std::make_shared<HeldAnswers>(camera.camera, Camera::kGetThumb);
    RegisterDeviceEndpoint(gated, held);
    OpenAtEnd openAtEnd{*held};
    ASSERT_NO_FATAL_FAILURE(Start(gated));
    ASSERT_NE(m_sheet, nullptr);
    // The thumbnail worker waits inside the camera's answer from here on.
    ASSERT_TRUE(held->WaitUntilHeld());
    // Each button is handled and the window is back in its loop, idle, while
    // the worker is still held.
    auto press = [&](HWND window, int id) {
        return Automation::ClickControl(window, id) && Automation::WaitForIdle(m_sheet);
    };
    ASSERT_TRUE(press(m_page, CSelectImagesPage::kSelectAllId));
    ASSERT_TRUE(NextEnabled());
    ASSERT_TRUE(press(m_sheet, ID_WIZNEXT));
    ASSERT_NE(WaitForPage(CSelectLocationPage::kFolderId), nullptr);
    ASSERT_TRUE(Automation::WaitForIdle(m_sheet));
    // Back to page 1 and on again: the held pair is not waited for.
    ASSERT_TRUE(press(m_sheet, ID_WIZBACK));
    ASSERT_NE(WaitForPage(CSelectImagesPage::kListId), nullptr);
    ASSERT_TRUE(NextEnabled());
    ASSERT_TRUE(press(m_sheet, ID_WIZNEXT));
    ASSERT_NE(WaitForPage(CSelectLocationPage::kFolderId), nullptr);
    ASSERT_TRUE(NextEnabled());
    // Page 3 shows at once; its transfer waits for page 1's workers on its own thread.
    ASSERT_TRUE(press(m_sheet, ID_WIZNEXT));
    HWND transfer = WaitForPage(CTransferringPage::kProgressId);
    ASSERT_NE(transfer, nullptr);
    // Cancel closes the wizard while the worker is still held; the program
    // ends once the workers have finished.
    const HWND sheet = m_sheet;
    ASSERT_TRUE(Automation::ClickControl(m_sheet, IDCANCEL));
    EXPECT_TRUE(Automation::WaitUntil([&] { return !IsWindow(sheet); }));
    EXPECT_FALSE(m_finished);
    held->Open();
    ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); }));
    m_sheet = nullptr;
    // Cancelled before the transfer began: nothing was copied or deleted.
    EXPECT_TRUE(Copies().empty());
    EXPECT_EQ(camera.camera->ObjectCount(), 2u);
    UnregisterDeviceEndpoint(gated);
}

// 2,000 originals proven and deleted after their copies, the camera slow at
// one of the deletes: the page answers a message sent to it while the
// delete is held, shows how far the deletes are, and Cancel stops them
// between two photos, so none after the one at hand goes.
TEST_F(BusyWorkers, ThePageAnswersWhileTheOriginalsAreDeletedAndCancelStopsTheDeletes) {
    constexpr unsigned kPhotos = 2000, kHeldAt = 1000;
    const std::vector<uint8_t> photo = PhotoFixtures::Jpeg(16, 12, 1);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        PicferryTest::Camera camera;
        for (unsigned i = 0; i < kPhotos; ++i)
            camera.camera->AddObject(0x00010001, u"IMG_" + Utf8ToUtf16(std::to_string(i)) + u".JPG", photo, 0, 0, photo);
        const std::u16string gated = PicferryTest::Camera::NewPath();
        auto held = std::make_shared<HeldAnswers>(camera.camera, Camera::kDeleteObject, kHeldAt);
        RegisterDeviceEndpoint(gated, held);
        OpenAtEnd openAtEnd{*held};
        ASSERT_NO_FATAL_FAILURE(Start(gated));
        ASSERT_NE(m_sheet, nullptr);
        WaitForThumbnails();
        ASSERT_TRUE(Automation::ClickControl(m_page, CSelectImagesPage::kSelectAllId));
        ASSERT_TRUE(NextEnabled());
        ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
        HWND location = WaitForPage(CSelectLocationPage::kFolderId);
        ASSERT_NE(location, nullptr);
        ASSERT_TRUE(Automation::ClickControl(location, CSelectLocationPage::kDeleteId));
        ASSERT_TRUE(NextEnabled());
        ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
        HWND transfer = WaitForPage(CTransferringPage::kProgressId);
        ASSERT_NE(transfer, nullptr);
        ASSERT_TRUE(held->WaitUntilHeld());
        // The window answers while the worker waits inside a delete.
        auto answered = std::async(std::launch::async, [transfer] { return SendMessageW(transfer, WM_NULL, 0, 0); });
        EXPECT_EQ(answered.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_TRUE(Automation::WaitForIdle(m_sheet));
        EXPECT_EQ(Automation::ControlText(transfer, CTransferringPage::kProgressLabelId),
                  StResourceString(kStringDeleting).Text());
        EXPECT_EQ(camera.camera->ObjectCount(), kPhotos - kHeldAt);
        const HWND sheet = m_sheet;
        if (cancel) ASSERT_TRUE(Automation::ClickControl(m_sheet, IDCANCEL));
        EXPECT_TRUE(Automation::WaitForIdle(m_sheet));
        held->Open();
        if (cancel) {
            ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); }, std::chrono::seconds(60)));
            m_sheet = nullptr;
            EXPECT_FALSE(IsWindow(sheet));
            // The delete at hand finished; none after it was made.
            EXPECT_EQ(camera.camera->ObjectCount(), kPhotos - kHeldAt);
        } else {
            ASSERT_TRUE(Automation::WaitUntil(
                [&] { return Automation::IsShown(Automation::FindControl(transfer, CTransferringPage::kCompletedId)); },
                std::chrono::seconds(60)));
            Automation::WaitForIdle(m_sheet);
            EXPECT_EQ(camera.camera->ObjectCount(), 0u);
            EXPECT_EQ(Automation::ControlText(transfer, CTransferringPage::kPercentId), u"100%");
            EXPECT_EQ(Automation::ControlText(transfer, CTransferringPage::kPhotoNumberId), u"Photo 2000 of 2000");
            EXPECT_TRUE(Automation::IsEnabled(GetDlgItem(m_sheet, ID_WIZFINISH)));
            Cancel();
        }
        EXPECT_EQ(Copies().size(), size_t(kPhotos));
        m_ui.reset();
        m_finished = false;
        std::filesystem::remove_all(*MapWindowsPath(kPictures));
        CreateDirectoryW(kPictures.c_str(), nullptr);
        UnregisterDeviceEndpoint(gated);
    }
}

}  // namespace
