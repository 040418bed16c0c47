// The main job's card step: a card of photos in the printer's reader; the
// status monitor starts the photo wizard, whose user copies every photo into
// a dated folder under My Pictures and deletes nothing.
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

// Not read by the steps below.
constexpr auto kTransferTimeout = 120s;
// Photos written onto the card, named IMG_0001.JPG to IMG_0003.JPG; the name keeps four digits
// only while this count stays below 10.
constexpr int kCardPhotos = 3;

using Files = std::map<std::string, std::vector<uint8_t>>;

// Reads every entry of the folder into memory, keyed by file name, so two maps compare equal only
// when they hold the same names with the same bytes. A missing folder gives an empty map, since
// the error code takes the failure instead of a throw.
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
    // When My Pictures has no place on the host, the list stays empty.
    const auto pictures = MapWindowsPath(kMyPicturesDirectory);
    std::error_code ec;
    if (pictures)
        for (const auto& e : std::filesystem::directory_iterator(*pictures, ec))
            if (e.is_directory()) folders.push_back(e.path());
    return folders;
}

}  // namespace

// The card's DCIM/100VARNL folder on the host; two levels up is the card itself, which is what the
// machine tool is handed.
std::filesystem::path DemoRun::CardPhotoFolder() { return MachineRoot() / "cards" / "card" / "DCIM" / "100VARNL"; }

bool DemoRun::CardOfPhotos() {
    m_story.Step("A card of photos in the printer's reader");
    const auto folder = CardPhotoFolder();
    // Each photo gets its own seed (1 to 3), so the three JPEGs differ and a swap between names
    // would fail the byte comparison.
    for (int i = 1; i <= kCardPhotos; ++i)
        PhotoFixtures::Write(folder / ("IMG_000" + std::to_string(i) + ".JPG"),
                             PhotoFixtures::WithExif(PhotoFixtures::Jpeg(800, 600, static_cast<uint8_t>(i))));
    // Snapshot taken right after writing, compared twice below: with the copies, then with the
    // card afterwards.
    const Files photos = FilesIn(folder);
    // Two levels up from DCIM/100VARNL, e.g. <root>/cards/card.
    const auto card = folder.parent_path().parent_path();
    m_story.Tell("machine card insert " + card.string() + ": a card with " + std::to_string(kCardPhotos) +
                 " photos goes into the printer's reader.");
    const ProgramRun insert = RunHostTool(m_build.machineTool, {"--root", MachineRoot().string(), "card", "insert", card.string()},
                                          {}, MachineRoot() / "run" / "card.log", 30s);
    for (const auto& line : insert.userLines) m_story.Tell(line, 2);
    // The tool's own error text wins; the generic message is only for a failure that gave none.
    if (!insert.ended || insert.exitCode != 0)
        return m_story.Failed(insert.error.empty() ? "the card was not inserted" : insert.error);

    m_story.Tell("The status monitor's media watcher started Picferry.exe on the card; its user chose all the photos:");
    // Waits for the wizard to close or give up; either line ends the wait, so the checks below
    // decide whether the copy happened.
    if (!TellStatusMonitor(
            [](const std::string& line) {
                return line == "Picferry wizard: closed" || line.rfind("Picferry gave up waiting for: ", 0) == 0;
            },
            "the photo wizard close"))
        return false;
    const auto folders = PictureFolders();
    // Exactly one dated folder must exist, so My Pictures must have held none before this step.
    if (folders.size() != 1) return m_story.Failed("My Pictures holds " + std::to_string(folders.size()) + " folders, not one dated folder");
    m_story.Tell("The photos went to " + folders[0].string() + ".");
    if (FilesIn(folders[0]) != photos) return m_story.Failed("the copies in My Pictures are not the card's photos byte for byte");
    // The card must still hold the same files byte for byte, i.e. the wizard deleted nothing.
    if (FilesIn(folder) != photos) return m_story.Failed("the card lost photos that were not to be deleted");
    m_story.Tell("Each copy is the card's photo byte for byte; the card keeps its photos.", 2);
    return true;
}
