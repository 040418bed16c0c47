// The main job's photo transfers: a card of photos in the printer's reader,
// then a camera plugged in behind the printer; each time the status monitor
// starts the photo wizard, whose user copies every photo into a new dated
// folder under My Pictures, deleting nothing from the card and the camera's
// originals when asked.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "Apps/Picferry/PhotoFixtures.h"
#include "Machine/tool/DemoRun.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kTransferTimeout = 120s;
constexpr int kCardPhotos = 3;
constexpr int kCameraPhotos = 2;

using Files = std::map<std::string, std::vector<uint8_t>>;

Files FilesIn(const std::filesystem::path& folder) {
    Files files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

// The dated folders under My Pictures.
std::vector<std::filesystem::path> PictureFolders() {
    std::vector<std::filesystem::path> folders;
    const auto pictures = MapWindowsPath(kMyPicturesDirectory);
    std::error_code ec;
    if (pictures)
        for (const auto& e : std::filesystem::directory_iterator(*pictures, ec))
            if (e.is_directory()) folders.push_back(e.path());
    return folders;
}

// Writes `count` camera-like photos into `folder`; their files by name.
Files WritePhotos(const std::filesystem::path& folder, int count, uint8_t seed) {
    // Seeds run from seed + 1 to seed + count, within uint8_t. The returned map is read back from
    // the folder, so it also holds any file already there.
    for (int i = 1; i <= count; ++i)
        PhotoFixtures::Write(folder / ("IMG_000" + std::to_string(i) + ".JPG"),
                             PhotoFixtures::WithExif(PhotoFixtures::Jpeg(800, 600, static_cast<uint8_t>(seed + i))));
    return FilesIn(folder);
}

}  // namespace

// Puts --root and the machine root before the given words, runs the machine tool for at most 30
// seconds with run/machine.log, and tells its user lines indented.
bool DemoRun::Machine(const std::vector<std::string>& words, const std::string& what) {
    std::vector<std::string> arguments{"--root", MachineRoot().string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const ProgramRun run = RunHostTool(m_build.machineTool, arguments, {}, MachineRoot() / "run" / "machine.log", 30s);
    for (const auto& line : run.userLines) m_story.Tell(line, 2);
    if (run.ended && run.exitCode == 0) return true;
    // The tool's own error text wins over `what`; Failed answers false after telling it.
    return m_story.Failed(run.error.empty() ? what : run.error);
}

bool DemoRun::WizardCopied(UserThread& wizardUser, const std::vector<std::filesystem::path>& foldersBefore,
                           const Files& photos) {
    // The wizard user's outcome is taken first but judged only after the monitor's lines are told,
    // so a failing user still leaves the monitor's account in the story.
    const std::string outcome = wizardUser.Finish();
    if (!TellStatusMonitor(
            [](const std::string& line) {
                return line == "Picferry wizard: closed" || line.rfind("Picferry gave up waiting for: ", 0) == 0;
            },
            "the photo wizard close"))
        return false;
    if (!outcome.empty()) return m_story.Failed("the photo wizard's user " + outcome);
    std::vector<std::filesystem::path> added;
    // New folders are those missing from the snapshot taken before the media went in; exactly one
    // must appear.
    for (const auto& f : PictureFolders())
        if (std::find(foldersBefore.begin(), foldersBefore.end(), f) == foldersBefore.end()) added.push_back(f);
    if (added.size() != 1)
        return m_story.Failed("the wizard made " + std::to_string(added.size()) + " new folders under My Pictures, not one");
    m_story.Tell("The photos went to " + added[0].string() + ".");
    // The new folder must hold the same names and bytes as the source, no more and no fewer.
    if (FilesIn(added[0]) != photos)
        return m_story.Failed("the copies in My Pictures are not the photos byte for byte");
    m_story.Tell("Each copy is the photo byte for byte.", 2);
    return true;
}

std::unique_ptr<UserThread> DemoRun::WizardUser() const {
    // The user follows Picferry with this log-on's plan, reads the status monitor's log and saves
    // its pictures in the shared pictures folder.
    return StartUser("Picferry " + m_wizardPlan, StatusMonitorLog(), PicturesFolder());
}

std::filesystem::path DemoRun::CardPhotoFolder() { return MachineRoot() / "cards" / "card" / "DCIM" / "100VARNL"; }

std::filesystem::path DemoRun::CameraPhotoFolder() { return MachineRoot() / "cards" / "camera" / "DCIM" / "100VARNL"; }

bool DemoRun::CardOfPhotos() {
    m_story.Step("A card of photos in the printer's reader");
    // Seed 0 gives the card's photos the seeds 1 to 3.
    const Files photos = WritePhotos(CardPhotoFolder(), kCardPhotos, 0);
    const auto card = CardPhotoFolder().parent_path().parent_path();
    m_story.Tell("machine card insert " + card.string() + ": a card with " + std::to_string(kCardPhotos) +
                 " photos goes into the printer's reader.");
    // Snapshot taken before the card goes in, so WizardCopied can find the one folder this
    // transfer adds.
    const auto before = PictureFolders();
    // The user at the screen waits for the wizard's window.
    const auto wizardUser = WizardUser();
    if (!Machine({"card", "insert", card.string()}, "the card was not inserted")) return false;
    m_story.Tell("The status monitor's media watcher started Picferry.exe on the card; the user chose all the photos:");
    if (!WizardCopied(*wizardUser, before, photos)) return false;
    // The card's plan deletes nothing, so the card must still match its snapshot.
    if (FilesIn(CardPhotoFolder()) != photos) return m_story.Failed("the card lost photos that were not to be deleted");
    m_story.Tell("The card keeps its photos.", 2);
    m_story.Tell("machine card remove: the card comes out.");
    // The step's result is the removal's, so a failed removal fails the step.
    return Machine({"card", "remove"}, "the card was not removed");
}

bool DemoRun::CameraOfPhotos() {
    m_story.Step("A camera plugged in behind the printer");
    // A new log-on, and this time the user asks the wizard to delete the originals.
    m_story.Tell("The user logs off and on again; this time the user will have the wizard delete the originals.");
    // Ending the monitor and starting it again is what changes the wizard's plan; any exit code
    // but 0 fails the step, including -1 when it was not running.
    if (EndStatusMonitor() != 0) return m_story.Failed("Vigilo.exe did not end cleanly with the session");
    if (!StartStatusMonitor("select all, delete, finish")) return false;
    // Seed 100 gives the seeds 101 and 102, so the camera's photos differ from the card's.
    const Files photos = WritePhotos(CameraPhotoFolder(), kCameraPhotos, 100);
    m_story.Tell("machine camera plug " + CameraPhotoFolder().string() + ": a camera with " +
                 std::to_string(kCameraPhotos) + " photos is plugged into the printer's port.");
    const auto before = PictureFolders();
    const auto wizardUser = WizardUser();
    if (!Machine({"camera", "plug", CameraPhotoFolder().string()}, "the camera was not plugged in")) return false;
    m_story.Tell("The media watcher started Picferry.exe on the camera; the user chose all the photos and deletion:");
    if (!WizardCopied(*wizardUser, before, photos)) return false;
    // With deletion chosen, the camera's folder must end up empty; the copies were already checked
    // against the snapshot taken before.
    if (!FilesIn(CameraPhotoFolder()).empty()) return m_story.Failed("the camera kept photos it was asked to delete");
    m_story.Tell("The camera's originals are deleted.", 2);
    m_story.Tell("machine camera unplug: the camera goes.");
    return Machine({"camera", "unplug"}, "the camera was not unplugged");
}
