// The photo transfer wizard on the simulated machine, end to end: the
// system installed as setup installs it, Picferry.exe started from the
// program folder as the media watcher starts it (the card's drive letter,
// or the camera's device path), a simulated user choosing the photos, the
// destination, the editor and whether the originals go, and a recording
// stand-in as the editor. The copies, the originals, the editor's start and
// what the user saw are checked afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "FreshMachine.h"
#include "Apps/Picferry/EditorTestSupport.h"
#include "Apps/Picferry/PhotoFixtures.h"
#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/CameraFault.h"
#include "Machine/devices/camera/CameraUsb.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using PicferryTest::EditorStart;
using PicferryTest::InstallEditor;
using PicferryTest::WaitForEditorStarts;

const std::u16string kPictures(kMyPicturesDirectory);

std::vector<uint8_t> Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class PicferryOnTheMachine : public testing::Test {
protected:
    void SetUp() override {
        InstallReport installed;
        ASSERT_TRUE(CreateInstalledMachine(QRN_DATA_DIR, installed));
        ASSERT_TRUE(InstalledProgram(installed, u"Picferry.exe"));
        // The editors: Explorer opens the folder, Paint the first copy.
        InstallEditor(u"C:\\WINDOWS\\explorer.exe");
        InstallEditor(u"C:\\WINDOWS\\system32\\mspaint.exe");
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
    }
    void TearDown() override { m_devices.Stop(); }

    static fs::path Host(const std::u16string& windowsPath) { return *MapWindowsPath(windowsPath); }
    // Photos on a folder of the machine, as a card holds them.
    static std::map<std::string, std::vector<uint8_t>> PutPhotos(const std::u16string& folder, int count) {
        std::map<std::string, std::vector<uint8_t>> photos;
        fs::create_directories(Host(folder));
        for (int i = 1; i <= count; ++i) {
            const std::string name = "IMG_000" + std::to_string(i) + ".JPG";
            photos[name] = PhotoFixtures::WithExif(PhotoFixtures::Jpeg(800, 600, uint8_t(i)));
            PhotoFixtures::Write(Host(folder) / name, photos[name]);
        }
        return photos;
    }
    // The only dated folder under My Pictures.
    static fs::path DatedFolder() {
        std::vector<fs::path> folders;
        for (const auto& e : fs::directory_iterator(Host(kPictures)))
            if (e.is_directory()) folders.push_back(e.path());
        return folders.size() == 1 ? folders[0] : fs::path();
    }
    static std::map<std::string, std::vector<uint8_t>> FilesIn(const fs::path& folder) {
        std::map<std::string, std::vector<uint8_t>> files;
        if (folder.empty()) return files;
        for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = Read(e.path());
        return files;
    }
    ProgramRun RunWizard(const std::u16string& source, const std::string& plan) {
        // As the media watcher starts it: the argument in double quotes.
        return RunProgramWithUser(std::u16string(kProgramFolder) + u"\\Picferry.exe", u"\"" + source + u"\"", plan,
                                  {}, 120s);
    }
    static bool Saw(const ProgramRun& run, const std::string& line) {
        return std::find(run.userLines.begin(), run.userLines.end(), line) != run.userLines.end();
    }
    static std::string Lines(const ProgramRun& run) {
        std::string all;
        for (const auto& l : run.userLines) all += l + "\n";
        return all + run.error;
    }
    DWORD Camera(CameraAction action, CameraFaultSpec fault = {}) {
        CameraControlRequest r;
        r.action = action;
        r.folder = u"C:\\Card";
        r.fault = std::move(fault);
        return RemoteCameraControl(*m_controls, r);
    }

    ScopedMachineRoot m_root;  // a fresh machine for each test
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd};
    std::shared_ptr<IpcSocketClient> m_controls =
        std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDeviceServiceName); });
};

TEST_F(PicferryOnTheMachine, ACardsPhotosGoIntoADatedFolderTheOriginalsGoAndExplorerOpensTheFolder) {
    const auto photos = PutPhotos(u"E:\\DCIM\\100VARNL", 3);
    const ProgramRun run = RunWizard(u"E:", "select all, editor 1, delete, finish");
    ASSERT_TRUE(run.ended) << Lines(run);
    EXPECT_EQ(run.exitCode, 0u) << Lines(run);
    const fs::path dated = DatedFolder();
    ASSERT_FALSE(dated.empty()) << Lines(run);
    EXPECT_EQ(FilesIn(dated), photos);
    EXPECT_TRUE(fs::is_empty(Host(u"E:\\DCIM\\100VARNL")));
    EXPECT_TRUE(Saw(run, "Picferry photos: 3")) << Lines(run);
    EXPECT_TRUE(Saw(run, "Picferry editor 1: Windows Explorer")) << Lines(run);
    EXPECT_TRUE(Saw(run, "Picferry transfer: The transfer has completed successfully.")) << Lines(run);
    EXPECT_TRUE(Saw(run, "Picferry progress: 100% Photo 3 of 3")) << Lines(run);
    const auto starts = WaitForEditorStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "C:\\WINDOWS\\explorer.exe");
    ASSERT_EQ(starts[0].arguments.size(), 1u);
    EXPECT_EQ(Host(Utf8ToUtf16(starts[0].arguments[0])), dated);
    EXPECT_EQ(fs::weakly_canonical(starts[0].folder), fs::weakly_canonical(dated));
}

TEST_F(PicferryOnTheMachine, WithoutTheDeleteAskedTheCardKeepsEveryPhotoAndNoEditorStarts) {
    const auto photos = PutPhotos(u"E:\\DCIM\\100VARNL", 2);
    const ProgramRun run = RunWizard(u"E:", "select 2, finish");
    ASSERT_TRUE(run.ended) << Lines(run);
    EXPECT_EQ(run.exitCode, 0u) << Lines(run);
    EXPECT_EQ(FilesIn(DatedFolder()).size(), 1u) << Lines(run);
    EXPECT_EQ(FilesIn(Host(u"E:\\DCIM\\100VARNL")), photos);
    EXPECT_TRUE(PicferryTest::EditorStarts().empty());
}

TEST_F(PicferryOnTheMachine, ACamerasPhotosAreCopiedDeletedOnTheCameraAndPaintOpensTheFirst) {
    const auto photos = PutPhotos(u"C:\\Card\\DCIM\\100SIMUL", 3);
    ASSERT_EQ(Camera(CameraAction::ePlug), ERROR_SUCCESS);
    const ProgramRun run = RunWizard(Camera::CameraDevicePath(u"SIM0001"), "select all, editor 2, delete, finish");
    ASSERT_TRUE(run.ended) << Lines(run);
    EXPECT_EQ(run.exitCode, 0u) << Lines(run);
    const fs::path dated = DatedFolder();
    EXPECT_EQ(FilesIn(dated), photos) << Lines(run);
    EXPECT_TRUE(fs::is_empty(Host(u"C:\\Card\\DCIM\\100SIMUL"))) << Lines(run);
    const auto starts = WaitForEditorStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "C:\\WINDOWS\\system32\\mspaint.exe");
    ASSERT_EQ(starts[0].arguments.size(), 1u);
    EXPECT_EQ(Host(Utf8ToUtf16(starts[0].arguments[0])), dated / photos.begin()->first);
}

TEST_F(PicferryOnTheMachine, ACameraThatFailsAPhotoKeepsItAndTheUserIsToldWhy) {
    const auto photos = PutPhotos(u"C:\\Card\\DCIM\\100SIMUL", 3);
    ASSERT_EQ(Camera(CameraAction::ePlug), ERROR_SUCCESS);
    // The first photo's data comes whole, but the camera answers an error after it.
    CameraFaultSpec fault;
    fault.kind = static_cast<uint32_t>(::Camera::FaultKind::eErrorAfterData);
    fault.operation = ::Camera::kGetObject;
    ASSERT_EQ(Camera(CameraAction::eFault, fault), ERROR_SUCCESS);
    const ProgramRun run = RunWizard(Camera::CameraDevicePath(u"SIM0001"), "select all, delete, answer ignore, finish");
    ASSERT_TRUE(run.ended) << Lines(run);
    EXPECT_EQ(run.exitCode, 0u) << Lines(run);
    EXPECT_TRUE(std::any_of(run.userLines.begin(), run.userLines.end(),
                            [](const std::string& l) { return l.rfind("Picferry message: The photo could not be copied.", 0) == 0; }))
        << Lines(run);
    const auto copies = FilesIn(DatedFolder());
    const auto left = FilesIn(Host(u"C:\\Card\\DCIM\\100SIMUL"));
    // Each photo is in exactly one place, and whole.
    EXPECT_EQ(copies.size() + left.size(), photos.size()) << Lines(run);
    EXPECT_EQ(left.size(), 1u) << Lines(run);
    for (const auto& [name, bytes] : copies) EXPECT_EQ(bytes, photos.at(name)) << name;
    for (const auto& [name, bytes] : left) EXPECT_EQ(bytes, photos.at(name)) << name;
}

// A card deeper than the wizard reads asks first for the part of it to read,
// in the folder browser rooted at the card; the copies then go into the
// folder chosen in the browser or typed in, as they are, with no dated folder.
TEST_F(PicferryOnTheMachine, ADeepCardIsReadFromTheFolderChosenAndTheCopiesGoWhereTheUserSays) {
    const auto top = PhotoFixtures::Jpeg(64, 48, 1), deep = PhotoFixtures::Jpeg(64, 48, 2),
               deeper = PhotoFixtures::Jpeg(64, 48, 3);
    PhotoFixtures::Write(Host(u"E:\\DCIM\\TOP.JPG"), top);
    fs::create_directories(Host(u"E:\\DCIM\\100VARNL\\TRIP\\DAY1\\MORE\\LAST"));
    PhotoFixtures::Write(Host(u"E:\\DCIM\\100VARNL\\TRIP\\DAY1\\DEEP.JPG"), deep);
    PhotoFixtures::Write(Host(u"E:\\DCIM\\100VARNL\\TRIP\\DAY1\\MORE\\LAST\\DEEPER.JPG"), deeper);
    const struct {
        const char* destination;  // the plan's step
        std::u16string folder;
    } cases[] = {
        {"browse C:\\Transfers\\Browsed", u"C:\\Transfers\\Browsed"},
        {"folder \"C:\\Transfers\\Typed in\"", u"C:\\Transfers\\Typed in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        fs::create_directories(Host(c.folder));
        const ProgramRun run =
            RunWizard(u"E:", std::string("scan E:\\DCIM\\100VARNL\\TRIP, select all, ") + c.destination + ", finish");
        ASSERT_TRUE(run.ended) << Lines(run);
        EXPECT_EQ(run.exitCode, 0u) << Lines(run);
        EXPECT_TRUE(Saw(run, "Picferry browse: E:\\")) << Lines(run);
        // Three levels from the folder chosen: the fourth is left out.
        EXPECT_TRUE(Saw(run, "Picferry photos: 1")) << Lines(run);
        EXPECT_TRUE(Saw(run, "Picferry photo 1: DEEP")) << Lines(run);
        EXPECT_TRUE(Saw(run, "Picferry folder: " + Utf16ToUtf8(c.folder))) << Lines(run);
        EXPECT_EQ(FilesIn(Host(c.folder)), (std::map<std::string, std::vector<uint8_t>>{{"DEEP.JPG", deep}}));
        EXPECT_TRUE(fs::is_empty(Host(kPictures))) << "no dated folder";
        EXPECT_EQ(Read(Host(u"E:\\DCIM\\100VARNL\\TRIP\\DAY1\\DEEP.JPG")), deep);
    }
}

// Every file of the machine folder (links not followed) by its path below
// the root, with its size and time: what a run added or changed shows.
using MachineFiles = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;
MachineFiles AllFiles(const fs::path& root) {
    MachineFiles files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink(ec) && it->is_regular_file(ec))
            files[fs::relative(it->path(), root).string()] = {it->file_size(ec), it->last_write_time(ec)};
    return files;
}

// A card's file names are outside input: through the whole program, with the
// originals deleted, a name the card's volume could not hold is not shown
// (neither copied nor deleted), nor is an entry a card's volume cannot hold
// (a FIFO, whose open would wait for a writer; a device node); any other is
// copied under a safe name into the dated folder, and no file of the machine
// outside it is made or changed.
TEST_F(PicferryOnTheMachine, HostileCardNamesNeverPlaceAFileOutsideTheDestination) {
    enum class Entry { eFile, eFifo, eDevice };
    struct Case {
        const char* name;      // as the host holds it on the card
        const char* copiedAs;  // nullptr: not shown
        Entry entry = Entry::eFile;
    };
    const Case kCases[] = {
        {"..\\..\\..\\UP.JPG", nullptr},
        {"DCIM\\..\\..\\..\\..\\Start Menu\\EVIL.JPG", nullptr},
        {"A\\B.JPG", nullptr},
        {"A:B.JPG", nullptr},
        {"A*B?.JPG", nullptr},
        {"TRAIL.JPG.", nullptr},
        {"BLANK.JPG ", nullptr},
        {"\xff\xfe.JPG", nullptr},  // no text in any script
        {"CON.JPG", "_CON.JPG"},
        {"nul", "_nul"},  // a device name without an extension: a picture by its content
        {"COM1.jpg", "_COM1.jpg"},
        {"..JPG", "..JPG"},
        {".JPG", ".JPG"},  // an empty title
        {"\xe5\x86\x99\xe7\x9c\x9f \xd1\x84\xd0\xbe\xd1\x82\xd0\xbe.JPG",
         "\xe5\x86\x99\xe7\x9c\x9f \xd1\x84\xd0\xbe\xd1\x82\xd0\xbe.JPG"},
        {"PIPE.JPG", nullptr, Entry::eFifo},
        {"NULL.JPG", nullptr, Entry::eDevice},  // reads as empty, as /dev/null
    };
    const fs::path card = fs::path(testing::TempDir()) / ("picferry-hostile-card-" + std::to_string(::getpid()));
    const fs::path outside = Host(u"C:\\Outside");
    fs::create_directories(outside);
    const auto keep = PhotoFixtures::Jpeg(64, 48, 9);
    PhotoFixtures::Write(outside / "KEEP.JPG", keep);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(card);
        fs::create_directories(card / "DCIM");
        const auto ordinary = PhotoFixtures::Jpeg(80, 60, 1), hostile = PhotoFixtures::Jpeg(80, 60, 2);
        PhotoFixtures::Write(card / "DCIM" / "IMG_0001.JPG", ordinary);
        const fs::path entry = card / "DCIM" / c.name;
        if (c.entry == Entry::eFile) {
            PhotoFixtures::Write(entry, hostile);
        } else if (c.entry == Entry::eFifo) {
            ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
        } else if (::mknod(entry.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            // Only the superuser makes device nodes.
            ASSERT_NE(::geteuid(), 0u);
            continue;
        }
        // Links on the card lead outside it: a card's volume holds none.
        fs::create_symlink(outside / "KEEP.JPG", card / "DCIM" / "LINK.JPG");
        fs::create_directory_symlink(outside, card / "OUT");
        ASSERT_EQ(RemoteCardControl(*m_controls, {CardAction::eInsert, CardReader::eOther, Utf8ToUtf16(card.string())}),
                  DWORD(ERROR_SUCCESS));
        const MachineFiles before = AllFiles(MachineRoot());
        const ProgramRun run = RunWizard(u"F:", "select all, delete, finish");
        ASSERT_TRUE(run.ended) << Lines(run);
        EXPECT_EQ(run.exitCode, 0u) << Lines(run);
        const fs::path dated = DatedFolder();
        ASSERT_FALSE(dated.empty()) << Lines(run);
        std::map<std::string, std::vector<uint8_t>> expected{{"IMG_0001.JPG", ordinary}};
        if (c.copiedAs) expected[c.copiedAs] = hostile;
        EXPECT_TRUE(Saw(run, c.copiedAs ? "Picferry photos: 2" : "Picferry photos: 1")) << Lines(run);
        EXPECT_EQ(FilesIn(dated), expected) << Lines(run);
        // What was shown went from the card; what was not stayed, as did
        // everything the links lead to.
        EXPECT_FALSE(fs::exists(card / "DCIM" / "IMG_0001.JPG"));
        EXPECT_EQ(fs::exists(fs::symlink_status(entry)), c.copiedAs == nullptr);
        EXPECT_EQ(Read(outside / "KEEP.JPG"), keep);
        for (const auto& [path, stamp] : AllFiles(MachineRoot())) {
            const auto was = before.find(path);
            if (was != before.end() && was->second == stamp) continue;
            // The machine's own state beside its drives: the registry, the
            // named objects, the programs' logs.
            if (path.starts_with("registry.db") || path.starts_with("BaseNamedObjects/") || path.starts_with("run/"))
                continue;
            EXPECT_TRUE(fs::path(path).parent_path() == fs::relative(dated, MachineRoot()))
                << "made or changed outside the destination: " << path;
        }
        ASSERT_EQ(RemoteCardControl(*m_controls, {CardAction::eRemove, CardReader::eOther, u""}), DWORD(ERROR_SUCCESS));
        fs::remove_all(dated);
    }
    fs::remove_all(card);
}

}  // namespace
