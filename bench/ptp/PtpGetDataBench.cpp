// Image::GetData of a 6 MB photo from the simulated camera, through the
// device pipe as the system reads a camera, against copying the same bytes
// through the same pipe with reads of the same size (512 bytes, 1024 on a
// SuperSpeed endpoint) but no PTP framing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Machine/devices/camera/SimCamera.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/fs/FileApi.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

namespace {

constexpr size_t kPhotoBytes = 6'000'000;
constexpr uint32_t kCard = 0x00010001;

std::vector<uint8_t> Photo() {
    std::vector<uint8_t> bytes(kPhotoBytes);
    uint32_t x = 12345;
    for (auto& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    return bytes;
}

// The bytes queued on the pipe, read back `readSize` at a time straight into place.
double RawCopySeconds(Camera::SimCamera& camera, HANDLE pipe, const Camera::Bytes& bytes, uint8_t* into,
                      size_t readSize) {
    camera.QueueRawTransfer(bytes);
    const auto start = std::chrono::steady_clock::now();
    size_t at = 0;
    while (at < bytes->size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(readSize, bytes->size() - at));
        if (!ReadFile(pipe, into + at, want, &got, nullptr) || got == 0) break;
        at += got;
    }
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(into);
    return std::chrono::duration<double>(end - start).count();
}

void BM_ImageGetData6MB(benchmark::State& state) {
    const std::u16string path =
        MakeDeviceInterfacePath(0x1A2B, 0x0B0B, u"bench", u"6bdd1fc6-810f-11d0-bec7-08002be2092f");
    const auto packetSize = static_cast<uint32_t>(state.range(0));
    Camera::SimCameraConfig config;
    config.packetSize = packetSize;
    auto camera = Camera::SimCamera::Create(config);
    camera->Plug(path);
    camera->AddStorage(Camera::StorageConfig{});
    const auto photo = std::make_shared<const std::vector<uint8_t>>(Photo());
    camera->AddObject(kCard, u"IMG_0001.JPG", *photo, 0, 0, std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9});

    PTP::Transport transport(path.c_str(), static_cast<uint32_t>(path.size() * 2));
    auto device = transport.OpenDevice(1);
    auto session = device->OpenSession(0x39);
    auto images = session->GetStorages().at(0).GetImages();
    PTP::Image image = images.at(0);
    image.GetImageInfo();
    // A second handle, reading only, on the same pipe.
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<uint8_t> into(kPhotoBytes);

    double ptpSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        uint32_t size = 0;
        auto data = image.GetData(size);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(data.get());
        if (size != kPhotoBytes) state.SkipWithError("short photo");
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        ptpSeconds += seconds;
        rawSeconds += RawCopySeconds(*camera, raw, photo, into.data(), std::max<size_t>(512, packetSize));
    }
    const double megabytes = double(kPhotoBytes) * double(state.iterations()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(kPhotoBytes) * state.iterations());
    state.counters["MB/s"] = megabytes / ptpSeconds;
    state.counters["raw_MB/s"] = megabytes / rawSeconds;
    // GetData's throughput as a share of the unframed copy's (1 = as fast).
    state.counters["ratio"] = rawSeconds / ptpSeconds;

    CloseHandle(raw);
    images.clear();
    session.reset();
    device.reset();
    camera->Unplug();
}
BENCHMARK(BM_ImageGetData6MB)->Arg(512)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
