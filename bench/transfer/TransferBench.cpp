// The transfer page's copying on a card of 200 photos of about 4 MB: each
// photo copied into the destination folder as the transfer worker copies it
// (a safe name not taken there, the copy read back for its digest, the
// progress reported to a window at most a few times a second), against a
// plain copy of the same files with the host's file copy in the same run.
// Then, as a transfer that deletes the originals does before each delete,
// every original read again and checked against its copy's digest: timed
// apart, so both the transfer's ratio and a deleting transfer's show.
// Each run's ratio pairs a transfer with the plain copy right beside it, and
// the two take turns going first. Whichever goes second tends to run faster
// (by several percent on a virtual machine), so a ratio is the geometric
// mean of the median run of each order, which cancels that advantage.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Apps/Picferry/CTransferringPage.h"
#include "Apps/Picferry/MassStorageImage.h"
#include "Apps/Picferry/PhotoFixtures.h"
#include "Apps/Picferry/PhotoTransfer.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ui/WinUser.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 200;
constexpr size_t kPhotoBytes = 4 << 20;

std::u16string PhotoPath(int i) {
    const std::string n = std::to_string(1000 + i);
    return u"E:\\DCIM\\100VARNL\\IMG_" + std::u16string(n.begin(), n.end()) + u".JPG";
}

// The bytes of a photo of that size: a JPEG's start, then noise, which no
// file system shortcut can make cheaper to copy.
std::vector<uint8_t> PhotoBytes(int seed) {
    std::vector<uint8_t> bytes(kPhotoBytes);
    std::mt19937 random(static_cast<unsigned>(seed));
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    return bytes;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The runs' ratios kept by which copy went first.
struct RatiosByOrder {
    std::vector<double> transferFirst, plainFirst;

    void Add(bool transferWentFirst, double ratio) {
        (transferWentFirst ? transferFirst : plainFirst).push_back(ratio);
    }
    double Balanced() const { return std::sqrt(Median(transferFirst) * Median(plainFirst)); }
};

void BM_CardTransfer(benchmark::State& state) {
    ScopedMachineRoot machine;
    std::vector<fs::path> hostFiles;
    for (int i = 0; i < kPhotos; ++i) {
        const fs::path host = PhotoFixtures::HostPath(PhotoPath(i));
        PhotoFixtures::Write(host, PhotoBytes(i));
        hostFiles.push_back(host);
    }
    // The page the progress goes to: a window whose queue is read after each run.
    HWND page = CreateWindowExW(0, u"STATIC", u"page", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

    double transferSeconds = 0, plainSeconds = 0, checkSeconds = 0;
    unsigned reports = 0;
    int run = 0;
    RatiosByOrder ratios, deletingRatios;
    for (auto _ : state) {
        const std::u16string destination = u"C:\\Pictures" + std::u16string(1, char16_t(u'A' + run % 26));
        const fs::path plainFolder = machine.drive() / ("Plain" + std::to_string(run++));
        CreateDirectoryW(destination.c_str(), nullptr);
        fs::create_directories(plainFolder);
        std::vector<std::unique_ptr<MassStorageImage>> records;
        for (int i = 0; i < kPhotos; ++i)
            records.push_back(std::make_unique<MassStorageImage>(PhotoPath(i), u"IMG_" + std::u16string(1, u'0' + i % 10)));

        // Each goes first in turn, so neither always meets the other's writes still being flushed.
        auto transfer = [&] {
            const auto start = std::chrono::steady_clock::now();
            TransferProgress progress(page, WM_TRANSFER_STEP, kProgressIntervalMs);
            for (size_t i = 0; i < records.size(); ++i) {
                CopyPhotoInto(*records[i], destination, static_cast<uint32_t>(i));
                progress.Step();
            }
            progress.Flush();
            // The transfer is done once every copy's digest is known.
            for (const auto& record : records)
                if (!record->DigestOfCopy()) state.SkipWithError("a copy could not be read back");
            reports += progress.Reports();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        auto plain = [&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kPhotos; ++i)
                fs::copy_file(hostFiles[size_t(i)], plainFolder / ("IMG_" + std::to_string(i) + ".JPG"));
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        auto check = [&] {
            const auto start = std::chrono::steady_clock::now();
            for (auto& record : records)
                if (!record->SourceMatchesCopy()) state.SkipWithError("a copy differs from its original");
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        // Each pair starts with the earlier runs' writes on the disk, so that
        // neither copy waits for the host to write back another's files.
        ::sync();
        double seconds = 0, plainRun = 0;
        const bool transferFirst = run % 2;
        if (transferFirst) {
            seconds = transfer();
            plainRun = plain();
        } else {
            plainRun = plain();
            seconds = transfer();
        }
        const double checkRun = check();
        state.SetIterationTime(seconds);
        transferSeconds += seconds;
        plainSeconds += plainRun;
        checkSeconds += checkRun;
        ratios.Add(transferFirst, plainRun / seconds);
        deletingRatios.Add(transferFirst, plainRun / (seconds + checkRun));
        fs::remove_all(*MapWindowsPath(destination));
        fs::remove_all(plainFolder);
        MSG msg;
        while (PeekMessageW(&msg, page, 0, 0, PM_REMOVE)) {
        }
    }
    DestroyWindow(page);
    const double megabytes = double(kPhotos) * double(kPhotoBytes) / (1 << 20) * double(state.iterations());
    state.counters["MB/s"] = megabytes / transferSeconds;
    state.counters["plain_MB/s"] = megabytes / plainSeconds;
    // The transfer's speed as a share of the plain copy's (1 is as fast),
    // both orders weighed alike; then the median run of each order.
    state.counters["ratio"] = ratios.Balanced();
    state.counters["ratio_transfer_first"] = Median(ratios.transferFirst);
    state.counters["ratio_plain_first"] = Median(ratios.plainFirst);
    // The same for a transfer that deletes: with each original checked again.
    state.counters["ratio_deleting"] = deletingRatios.Balanced();
    // Progress reports posted a second of copying: a few at most.
    state.counters["reports/s"] = double(reports) / transferSeconds;
}
BENCHMARK(BM_CardTransfer)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
