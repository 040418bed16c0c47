// The select page's thumbnail work on a card of 200 camera photos of 12
// megapixels (JPEG with EXIF): Image::MakeThumbnail for each, as the
// thumbnail worker calls it, against FreeImage's plain way on the same files
// in the same run: the whole picture loaded (flag 0), then box-filtered to
// the thumbnail's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Apps/Picferry/Image.h"
#include "Apps/Picferry/MassStorageImage.h"
#include "Apps/Picferry/PhotoFixtures.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/gdi/FreeImageHeaders.h"

namespace {

constexpr int kPhotos = 200;
constexpr int kDistinctPhotos = 8;  // encoding takes long; the card repeats them under other names
constexpr unsigned kWidth = 4000, kHeight = 3000;

std::u16string PhotoPath(int i) {
    const std::string n = std::to_string(1000 + i);
    return u"E:\\DCIM\\100VARNL\\IMG_" + std::u16string(n.begin(), n.end()) + u".JPG";
}

// The plain way: the whole picture, then the box filter to the cell's size.
double PlainSeconds(const std::vector<std::string>& hostFiles) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& file : hostFiles) {
        FIBITMAP* full = FreeImage_Load(FIF_JPEG, file.c_str(), 0);
        const unsigned w = FreeImage_GetWidth(full), h = FreeImage_GetHeight(full);
        const double scale = std::min(double(kThumbnailWidth) / w, double(kThumbnailHeight) / h);
        FIBITMAP* thumbnail = FreeImage_Rescale(full, unsigned(w * scale), unsigned(h * scale), FILTER_BOX);
        benchmark::DoNotOptimize(thumbnail);
        FreeImage_Unload(thumbnail);
        FreeImage_Unload(full);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CardThumbnails(benchmark::State& state) {
    ScopedMachineRoot machine;
    std::vector<std::vector<uint8_t>> photos;
    for (int i = 0; i < kDistinctPhotos; ++i)
        photos.push_back(PhotoFixtures::WithExif(PhotoFixtures::Jpeg(kWidth, kHeight, uint8_t(i))));
    std::vector<std::string> hostFiles;
    for (int i = 0; i < kPhotos; ++i) {
        const auto host = PhotoFixtures::HostPath(PhotoPath(i));
        PhotoFixtures::Write(host, photos[size_t(i % kDistinctPhotos)]);
        hostFiles.push_back(host.string());
    }

    double workerSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<MassStorageImage>> records;
        for (int i = 0; i < kPhotos; ++i) records.push_back(std::make_unique<MassStorageImage>(PhotoPath(i), u"IMG"));
        const auto start = std::chrono::steady_clock::now();
        for (auto& record : records) record->MakeThumbnail(kThumbnailWidth, kThumbnailHeight);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (auto& record : records)
            if (!record->GetThumbnail()) state.SkipWithError("a photo got no thumbnail");
        state.SetIterationTime(seconds);
        workerSeconds += seconds;
        plainSeconds += PlainSeconds(hostFiles);
    }
    const double photosDone = double(kPhotos) * double(state.iterations());
    state.counters["photos/s"] = photosDone / workerSeconds;
    state.counters["plain_photos/s"] = photosDone / plainSeconds;
    // How many times faster than the plain full load and box rescale.
    state.counters["ratio"] = plainSeconds / workerSeconds;
}
BENCHMARK(BM_CardThumbnails)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
