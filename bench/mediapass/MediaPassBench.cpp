// The CPU time of one idle media pass: the device service's tree with a card
// in the printer's reader and a camera on the printer's hub, both seen by
// the pass before, so nothing is new. The plain way, measured in the same
// run, is the same pass asking every camera for its DeviceInfo again each
// time, as a pass that keeps no probe answers does.
#include <benchmark/benchmark.h>
#include <time.h>

#include <filesystem>
#include <fstream>

#include "Apps/Vigilo/DeviceMonitor/MediaPass.h"
#include "Apps/Vigilo/DeviceMonitor/MediaWatchCycle.h"
#include "Machine/devices/service/DeviceService.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

const std::vector<std::u16string> kWatched = {u"USB\\Vid_7A51&Pid_6C02", u"USB\\Vid_058F&Pid_9254"};

// CPU seconds of the whole process: the camera answers on threads of its own.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Machine {
    ScopedMachineRoot root;
    DeviceService service;
    std::shared_ptr<Printer::SimPrinter> printer = Printer::SimPrinter::Create();

    Machine() {
        const auto card = root.drive() / "Card" / "DCIM";
        std::filesystem::create_directories(card);
        std::ofstream(card / "IMG_0001.JPG") << "photo";
        printer->Plug();
        service.SetPrinter(printer);
        CameraControlRequest camera;
        camera.action = CameraAction::ePlug;
        camera.folder = u"C:\\Card";
        service.ControlCamera(camera);
        service.ControlCard({CardAction::eInsert, CardReader::ePrinter, u"C:\\Card"});
        SetDeviceTreeSource([this](std::vector<DeviceNodeRecord>& nodes) {
            nodes = service.DeviceTree();
            return DWORD{ERROR_SUCCESS};
        });
    }
    ~Machine() {
        SetDeviceTreeSource({});
        if (auto c = service.camera()) c->Unplug();
        printer->Unplug();
    }
};

void BM_IdleMediaPass(benchmark::State& state) {
    Machine machine;
    int alerts = 0;
    DeviceMonitor::MediaWatchCycle cycle(kWatched, {[](const std::u16string&) { return false; }, [] { return false; },
                                                    [&] { ++alerts; }});
    cycle.Run();  // the card and the camera, new together
    if (alerts != 1) state.SkipWithError("the first pass did not see the card and the camera");
    double passSeconds = 0, plainSeconds = 0;
    size_t plainSources = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        cycle.Run();
        const double middle = ProcessCpuSeconds();
        DeviceMonitor::ProbeAnswers none, answers;
        plainSources = DeviceMonitor::FindPictureSources(kWatched, none, answers).size();
        const double end = ProcessCpuSeconds();
        passSeconds += middle - start;
        plainSeconds += end - middle;
        state.SetIterationTime(middle - start);
    }
    if (alerts != 1 || plainSources != 2) state.SkipWithError("an idle pass saw something new");
    const double n = double(state.iterations());
    state.counters["pass_cpu_us"] = passSeconds / n * 1e6;
    state.counters["plain_cpu_us"] = plainSeconds / n * 1e6;
    state.counters["ratio"] = plainSeconds / passSeconds;
}

}  // namespace

BENCHMARK(BM_IdleMediaPass)->UseManualTime()->Unit(benchmark::kMicrosecond);
