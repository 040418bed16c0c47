// The main job's story on a fresh machine, step by step as the demo runs it
// (the status monitor running from the log-on on), with its outcomes
// checked: the queue the printer's installation created,
// the phone list the printer stored, what the printer received for the test
// page and for a photo printed with the colour table and picture size a user
// chose in the driver's pages, the order dialog's counts and phone numbers,
// the reminder flag the printer stores when the low-cartridge alert is
// answered "don't remind me", the card's photos copied byte for byte into a
// dated folder under My Pictures with the card untouched, the camera's into
// another with its originals deleted, and the users' pictures in the report
// in the order they were taken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Apps/Vigilo/CLowCartridgeAlertDialog.h"
#include "Common/Headers/DeviceId.h"
#include "Machine/tool/DemoRun.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ReceivedStream.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/spooler/Winspool.h"
#include "ShippedPhoneList.h"
#include "TestPageChecks.h"
#include "Windows/ColorFilter/ApplyLut.h"
#include "Windows/ColorFilter/LutTable.h"

namespace {

using namespace std::chrono_literals;

// A photo of one colour in the page's proportions, so that a full-page
// picture would cover the sheet and a shrunk one leaves white paper round it.
constexpr uint8_t kPhotoRgb[3] = {200, 60, 30};
constexpr int kPhotoWidth = kPageWidth / 4, kPhotoHeight = kPageHeight / 4;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return {};
    std::vector<uint8_t> bytes(size);
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The phone numbers of the shipped phone file: the text after each entry's locale.
std::vector<std::string> ShippedPhoneNumbers() {
    std::vector<std::string> numbers;
    for (const auto& line : ShippedPhoneListLines()) numbers.push_back(line.substr(line.find(' ') + 1));
    return numbers;
}

// A folder's files by name, with their bytes.
std::map<std::string, std::vector<uint8_t>> FilesIn(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files[e.path().filename().string()] = ReadBytes(e.path());
    return files;
}

// The pictures a user's lines name, in order, each checked to be a PNG file.
std::vector<std::string> PicturesSaid(const std::vector<std::string>& lines, const std::string& program) {
    std::vector<std::string> names;
    const std::string prefix = program + " picture: ";
    for (const auto& line : lines) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        const std::filesystem::path file = line.substr(prefix.size());
        const auto bytes = ReadBytes(file);
        constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_TRUE(bytes.size() > sizeof kPngSignature &&
                    std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
            << file;
        names.push_back(file.filename().string());
    }
    return names;
}

class Story : public ::testing::Test {
protected:
    void SetUp() override {
        // The photo lives outside the machine, which the story starts afresh.
        m_photo = std::filesystem::temp_directory_path() / ("story-" + std::to_string(getpid())) / "one colour.ppm";
        std::filesystem::create_directories(m_photo.parent_path());
        std::ofstream out(m_photo, std::ios::binary);
        out << "P6\n" << kPhotoWidth << " " << kPhotoHeight << "\n255\n";
        for (int i = 0; i < kPhotoWidth * kPhotoHeight; ++i) out.write(reinterpret_cast<const char*>(kPhotoRgb), 3);
    }
    void TearDown() override { std::filesystem::remove_all(m_photo.parent_path()); }

    ScopedMachineRoot m_root;
    std::filesystem::path m_photo;
};

TEST_F(Story, FromAFreshMachineToPhotosInMyPictures) {
    DemoReport report(MachineRoot() / "report");
    DemoStory story(report);
    DemoRun run(story, QRN_DATA_DIR, m_photo);
    ASSERT_TRUE(run.FreshMachine()) << story.Failure();
    ASSERT_TRUE(run.StartServices()) << story.Failure();
    ASSERT_FALSE(ShowSimulatedPrinter()->plugged);

    // Plugged in: one queue, the phone list stored once, the test page.
    ASSERT_TRUE(run.PlugPrinterIn()) << story.Failure();
    DWORD needed = 0, returned = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> printers(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, printers.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 1u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_2W*>(printers.data())->pPrinterName), kQueueName);
    auto printer = ShowSimulatedPrinter();
    ASSERT_TRUE(printer);
    EXPECT_TRUE(printer->plugged);
    EXPECT_EQ(printer->phoneListsStored, 1u);
    EXPECT_EQ(printer->phoneList.size(), ShippedPhoneNumbers().size());
    EXPECT_EQ(printer->pagesComplete, 1u);
    const std::vector<uint8_t> testPage = ReadReceivedBytes(0);
    const auto copy = CheckTestPageRecords(testPage);
    ASSERT_TRUE(copy);
    CheckTestPageProbes(*copy);
    const auto qrntpa = ReadLines(MachineRoot() / "run" / "QRNTPA-user.log");
    EXPECT_EQ(PicturesSaid(qrntpa, "QRNTPA"),
              (std::vector<std::string>{"QRNTPA-test-print-dialog.png", "QRNTPA-reminder.png"}));

    // The photo with the second table of the printer's head and a shrunk picture.
    ASSERT_TRUE(run.PrintPhoto()) << story.Failure();
    DeviceId id;
    ASSERT_TRUE(id.Parse(Utf16ToUtf8(ShowSimulatedPrinter()->deviceId).c_str()));
    // Head H770A's tables in the shipped model file: natural, then vivid.
    char head[16] = {};
    ASSERT_TRUE(id.GetPrintHead(head, sizeof head));
    ASSERT_STREQ(head, "H770A");
    const auto tableBytes = ReadBytes(std::string(QRN_DATA_DIR) + "/QRNvivK1.tli");
    const auto table = LutTable::Create(tableBytes.data(), tableBytes.size());
    ASSERT_TRUE(table);
    uint8_t corrected[3] = {kPhotoRgb[2], kPhotoRgb[1], kPhotoRgb[0]};  // a DIB's pixel: blue first
    ApplyLut(*table, corrected, 3, 3);
    const std::array<uint8_t, 3> ink{uint8_t(255 - corrected[2]), uint8_t(255 - corrected[1]),
                                     uint8_t(255 - corrected[0])};
    ASSERT_NE(ink, (std::array<uint8_t, 3>{uint8_t(255 - kPhotoRgb[0]), uint8_t(255 - kPhotoRgb[1]),
                                           uint8_t(255 - kPhotoRgb[2])}))
        << "the table changes this colour";
    std::string error;
    const auto photo = ParseReceivedStream(ReadReceivedBytes(testPage.size()), error);
    ASSERT_TRUE(photo) << error;
    ASSERT_EQ(photo->copies.size(), 1u);
    EXPECT_EQ(InkAt(photo->copies[0], kPageWidth / 2, kPageHeight / 2), ink);
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{kPageWidth - 3, kPageHeight - 3}})
        EXPECT_EQ(InkAt(photo->copies[0], x, y), (std::array<uint8_t, 3>{0, 0, 0})) << x << "," << y;
    const auto photoTool = ReadLines(MachineRoot() / "run" / "printphoto.log");
    EXPECT_EQ(PicturesSaid(photoTool, "printphoto"),
              (std::vector<std::string>{"printphoto-colour-page-table-0.png", "printphoto-colour-page-table-2.png",
                                        "printphoto-colour-page-chosen.png"}));

    // The ribbon runs low: the monitor's user turns the reminder off, and the
    // printer stores the flag and reports it in its device ID.
    ASSERT_TRUE(run.ReminderTurnedOff()) << story.Failure();
    ASSERT_TRUE(id.Parse(Utf16ToUtf8(ShowSimulatedPrinter()->deviceId).c_str()));
    bool reminderOff = false;
    ASSERT_TRUE(id.GetSLC(&reminderOff));
    EXPECT_TRUE(reminderOff);
    const auto monitor = ReadLines(MachineRoot() / "run" / "Vigilo-user.log");
    const std::string reminderCheck = "Vigilo click " + std::to_string(CLowCartridgeAlertDialog::kReminderCheck) + ": ";
    EXPECT_EQ(std::count(monitor.begin(), monitor.end(), reminderCheck), 1) << "one alert, answered once";
    const auto monitorPictures = PicturesSaid(monitor, "Vigilo");
    EXPECT_NE(std::find(monitorPictures.begin(), monitorPictures.end(), "Vigilo-low-cartridge-alert-1.png"),
              monitorPictures.end());

    // The order dialog: the ribbon's prints the printer reports, every shipped number.
    ASSERT_TRUE(run.OrderSupplies()) << story.Failure();
    const auto restocker = ReadLines(MachineRoot() / "run" / "Restocker.exe-user.log");
    int16_t prints = -1;
    ASSERT_TRUE(id.GetPrintsRemaining(&prints));
    EXPECT_EQ(prints, 15);
    const std::string remaining =
        Said(restocker, "Restocker text " + std::to_string(COrderSuppliesDialog::kRemainingText) + ": ");
    EXPECT_NE(remaining.find(std::to_string(prints)), std::string::npos) << remaining;
    for (const auto& number : ShippedPhoneNumbers()) {
        const bool listed = std::any_of(restocker.begin(), restocker.end(), [&](const std::string& l) {
            return l.rfind("Restocker phone ", 0) == 0 && l.find(number) != std::string::npos;
        });
        EXPECT_TRUE(listed) << number;
    }
    EXPECT_EQ(PicturesSaid(restocker, "Restocker"), std::vector<std::string>{"Restocker-order-dialog.png"});

    // A card in the printer's reader: the wizard the monitor starts copies its
    // photos into one dated folder under My Pictures and deletes none.
    ASSERT_TRUE(run.CardOfPhotos()) << story.Failure();
    const auto card = FilesIn(DemoRun::CardPhotoFolder());
    EXPECT_EQ(card.size(), 3u) << "the card keeps every photo";
    std::vector<std::filesystem::path> dated;
    for (const auto& e : std::filesystem::directory_iterator(*MapWindowsPath(kMyPicturesDirectory)))
        if (e.is_directory()) dated.push_back(e.path());
    ASSERT_EQ(dated.size(), 1u);
    EXPECT_EQ(FilesIn(dated[0]), card);

    // Then a camera, its originals deleted on request: a second dated folder
    // holds its photos, and the camera's card is empty.
    ASSERT_TRUE(run.CameraOfPhotos()) << story.Failure();
    EXPECT_TRUE(FilesIn(DemoRun::CameraPhotoFolder()).empty());
    std::vector<std::filesystem::path> all;
    for (const auto& e : std::filesystem::directory_iterator(*MapWindowsPath(kMyPicturesDirectory)))
        if (e.is_directory()) all.push_back(e.path());
    ASSERT_EQ(all.size(), 2u);
    const auto camera = all[0] == dated[0] ? all[1] : all[0];
    EXPECT_EQ(FilesIn(camera).size(), 2u);
    EXPECT_EQ(FilesIn(dated[0]), card) << "the card's copies stay as they were";

    EXPECT_TRUE(run.StopAll()) << story.Failure();
    EXPECT_EQ(story.Finish(), 0);
    // The report shows the pictures in the order they were taken, the pages among them.
    std::ifstream page(report.PagePath());
    const std::string html{std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
    size_t at = 0;
    // Each window is also shown on the screen as it stood, other programs' windows and the tray around it.
    for (const char* name : {"QRNTPA-test-print-dialog.png", "QRNTPA-test-print-dialog-screen.png", "QRNTPA-reminder.png", "page-1.png",
                             "printphoto-colour-page-chosen.png", "one-colour-ppm-page-1.png", "Vigilo-low-cartridge-alert-1.png", "Vigilo-low-cartridge-alert-1-screen.png",
                             "Restocker-order-dialog.png", "Picferry-"}) {
        const size_t found = html.find(name, at);
        EXPECT_NE(found, std::string::npos) << name;
        if (found != std::string::npos) at = found;
    }
}

}  // namespace
