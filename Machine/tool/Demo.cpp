// The main job, told as it happens: the machine and its services.
#include "Machine/tool/Demo.h"

#include <iostream>

#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/tool/DemoInterrupt.h"
#include "Machine/tool/DemoReport.h"
#include "Machine/tool/DemoRun.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/MachineLock.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/photo/PhotoFile.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"

namespace {

// A folder is taken for a machine of an earlier run only when it holds a
// machine's registry or drive C: the demo never empties any other folder.
// The lock the demo holds stays: another process that opened it must see it held.
bool ClearEarlierMachine(std::string& error) {
    std::error_code ec;
    const auto root = MachineRoot();
    if (!std::filesystem::exists(root, ec)) return true;
    const bool machine = std::filesystem::exists(root / "registry.db", ec) || std::filesystem::is_directory(root / "C", ec);
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (entry.path() != MachineLockFile()) entries.push_back(entry.path());
    if (!machine && !entries.empty()) {
        error = root.string() + " holds files but no machine; the demo leaves it alone";
        return false;
    }
    for (const auto& entry : entries) {
        std::filesystem::remove_all(entry, ec);
        if (ec) {
            error = "cannot clear the machine of an earlier run: " + ec.message();
            return false;
        }
    }
    return true;
}

// The photo to print, read before anything is done: a file that cannot be
// printed stops the demo before its first step.
bool PhotoReadable(const std::optional<std::filesystem::path>& photo) {
    if (!photo) return true;
    std::string error;
    if (ReadPhoto(*photo, error)) return true;
    std::cerr << "machine demo: the photo cannot be printed: " << error << "\n";
    return false;
}

}  // namespace

DemoRun::DemoRun(DemoStory& story, std::filesystem::path dataFolder, std::optional<std::filesystem::path> photo)
    : m_story(story),
      m_dataFolder(std::move(dataFolder)),
      m_photo(std::move(photo)),
      m_build(TheBuildOutputs()),
      m_devices("the device service", m_build.devicesd, {ReceivedBytesSetting()}),
      m_spooler("the spooler", m_build.spoolerd) {}

DemoRun::~DemoRun() { EndStatusMonitor(); }

std::filesystem::path DemoRun::PicturesFolder() { return MachineRoot() / "run" / "pictures"; }

bool DemoRun::FreshMachine() {
    m_story.Step("A fresh machine with the system installed");
    std::string message;
    if (!ClearEarlierMachine(message)) return m_story.Failed(message);
    if (CreateMachine(message) != ERROR_SUCCESS) return m_story.Failed("cannot create the machine: " + message);
    m_story.Tell("The simulated machine is the folder " + MachineRoot().string() + ":");
    m_story.Tell("its drive C is the folder C, its registry the file registry.db.", 2);
    const InstallReport installed = InstallSystem(m_dataFolder, m_build);
    if (installed.error) return m_story.Failed("setup failed: " + installed.message);
    m_story.Tell("Setup installed " + std::to_string(installed.installed.size()) + " files: the DLLs into " +
                 Utf16ToUtf8(kSystemDirectory) + ", the programs and language packs into " +
                 Utf16ToUtf8(kProgramFolder) + ".");
    for (const auto& m : installed.missing) m_story.Tell("(not built yet: " + m + ")", 2);
    return true;
}

bool DemoRun::StartServices() {
    m_story.Step("The device service and the spooler start");
    // The printer keeps what it takes in a file, for the pictures of the pages.
    std::error_code ec;
    std::filesystem::create_directories(ReceivedBytesFile().parent_path(), ec);
    std::filesystem::remove(ReceivedBytesFile(), ec);
    std::string message;
    if (!m_devices.Start(message)) return m_story.Failed(message);
    // The machine starts with the printer's cable out: plugging it in is the next step.
    IpcSocketClient devices([] { return ServiceSocketPath(kDeviceServiceName); });
    if (DWORD e = RemotePrinterControl(devices, PrinterAction::eUnplug, 0))
        return m_story.Failed("the device service did not unplug its printer (error " + std::to_string(e) + ")");
    m_story.Tell("Started the device service: the simulated printer stands beside the machine, unplugged.");
    if (!m_spooler.Start(message)) return m_story.Failed(message);
    m_story.Tell("Started the spooler: it has no print queue yet.");
    // The wizard's user copies all the photos into the default dated folder and deletes nothing.
    return StartStatusMonitor("select all, finish");
}

bool DemoRun::StopAll() {
    const bool monitorRan = m_statusMonitor.process.hProcess != nullptr;
    const bool spoolerRan = m_spooler.Running(), devicesRan = m_devices.Running();
    const int monitor = EndStatusMonitor();
    const int spooler = m_spooler.Stop(), devices = m_devices.Stop();
    if (!monitorRan && !spoolerRan && !devicesRan) return true;
    m_story.Step("Everything stops");
    bool clean = true;
    for (const auto& [name, ran, status] : {std::tuple{"Vigilo.exe (the session ended)", monitorRan, monitor},
                                            std::tuple{"the spooler", spoolerRan, spooler},
                                            std::tuple{"the device service", devicesRan, devices}}) {
        if (!ran) continue;
        m_story.Tell("Stopped " + std::string(name) + (status == 0 ? "." : ": exit status " + std::to_string(status) + "."));
        clean = clean && status == 0;
    }
    return clean || m_story.Failed("a service did not stop cleanly");
}

int RunDemo(const DemoSettings& settings) {
    if (!PhotoReadable(settings.photo)) return 1;
    std::string busy;
    const auto lock = MachineLock::Take("demo", ThisProcess("machine"), busy);
    if (!lock) {
        std::cerr << "machine demo: " << busy << "\n";
        return 1;
    }
    DemoReport report(MachineRoot() / "report");
    DemoStory story(report);
    // Ctrl-C ends what the demo started, and the demo with 130.
    const DemoInterrupt interrupt(
        [&story](int signal, const DemoInterrupt::EndEverything& endEverything) { story.Interrupted(signal, endEverything); });
    DemoRun run(story, settings.dataFolder, settings.photo);
    const bool ran = run.FreshMachine() && run.StartServices() && run.PlugPrinterIn() && run.PrintPhoto() &&
                     run.ReminderTurnedOff() && run.OrderSupplies() && run.CardOfPhotos() &&
                     run.CameraOfPhotos();
    const bool stopped = run.StopAll();
    return story.Finish() == 0 && ran && stopped ? 0 : 1;
}
