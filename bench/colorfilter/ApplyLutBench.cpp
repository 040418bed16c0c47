// Colour correction of a full page (1,248 x 1,856 pixels, in rows as the
// plug-in passes them): pixels per second of ApplyLut and of each kernel,
// and, measured in the same run, how many times faster ApplyLut is than a
// plain scalar loop of the same rule (x_plain) and than Little CMS 2 with a
// device link made from the same table (x_lcms).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

#include "Windows/ColorFilter/ApplyLut.h"

namespace {

// A page of 1,248 by 1,856 three-byte pixels, so kStride is 3,744 bytes per row and kPixels is
// 2,316,288.
constexpr int kWidth = 1248;
constexpr int kHeight = 1856;
constexpr unsigned kStride = 3 * kWidth;
constexpr size_t kPixels = size_t{kWidth} * kHeight;

// Keeps only the low byte of each generator draw. A fixed seed gives the same bytes on every run,
// so the table (seed 1) and the random page (seed 3) repeat between runs.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// A photo-like page: smooth gradients with a little noise, so neighbouring
// pixels fall into neighbouring cells as they do in pictures.
std::vector<uint8_t> PhotoPage() {
    std::mt19937 random(7);
    std::vector<uint8_t> page(3 * kPixels);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &page[3 * (static_cast<size_t>(y) * kWidth + x)];
            // Noise runs from -4 to 4 (draws 0..8 minus 4), and the third channel subtracts it.
            // For example, x = 624 gives 624 * 255 / 1248 = 127 before noise, and the clamp keeps
            // every result in 0..255.
            const int noise = static_cast<int>(random() % 9) - 4;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + noise, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp((x + y) * 255 / (kWidth + kHeight) - noise, 0, 255));
        }
    }
    return page;
}

// Built once and shared by every benchmark, so ApplyLut, PlainLoop and the Little CMS link all
// work from the same table bytes.
const std::vector<uint8_t>& Table() {
    static const auto table = RandomBytes(LutTable::kTableBytes, 1);
    return table;
}

// Prepared once, on first call. Its cost is measured separately in BM_PrepareTable, so it stays
// out of the page timings.
const LutTable& Prepared() {
    static const auto prepared = LutTable::Create(Table().data(), Table().size());
    return *prepared;
}

// The rule as a plain loop: eight grid points and seven steps per output.
void PlainLoop(const uint8_t* table, uint8_t* pixels, unsigned byteCount) {
    // Moves from x towards y by w sixteenths: step(100, 132, 8) = 100 + (32 * 8 >> 4) = 116.
    // Because w stays in 0..15, y itself is never reached.
    auto step = [](int x, int y, int w) { return x + ((y - x) * w >> 4); };
    for (unsigned at = 0; at + 3 <= byteCount; at += 3) {
        uint8_t* p = pixels + at;
        // Each byte splits into a cell index (high nibble, 0..15) and a weight (low nibble). For
        // example, 183 gives cell 11 and weight 7. Index + 1 reaches at most 16, the last of 17
        // grid points.
        const int i0 = p[0] >> 4, i1 = p[1] >> 4, i2 = p[2] >> 4;
        const int w0 = p[0] & 15, w1 = p[1] & 15, w2 = p[2] & 15;
        int r[3];
        for (int k = 0; k < 3; ++k) {
            // Plane k starts at 4913 * k. Within a plane, one step of the first index is 289
            // bytes, of the second 17, and of the third 1.
            auto T = [&](int a, int b, int c) { return int{table[4913 * k + 289 * a + 17 * b + c]}; };
            const int a00 = step(T(i0, i1, i2), T(i0 + 1, i1, i2), w0);
            const int a01 = step(T(i0, i1, i2 + 1), T(i0 + 1, i1, i2 + 1), w0);
            const int a10 = step(T(i0, i1 + 1, i2), T(i0 + 1, i1 + 1, i2), w0);
            const int a11 = step(T(i0, i1 + 1, i2 + 1), T(i0 + 1, i1 + 1, i2 + 1), w0);
            // Four steps along the first channel, then two along the third, then one along the
            // second: seven steps over the eight corners.
            r[k] = step(step(a00, a01, w2), step(a10, a11, w2), w1);
        }
        p[0] = static_cast<uint8_t>(r[0]);
        p[1] = static_cast<uint8_t>(r[1]);
        p[2] = static_cast<uint8_t>(r[2]);
    }
}

// A device link whose one stage is a 17-point CLUT holding the table.
class LittleCms {
public:
    LittleCms() {
        // The table holds each output channel as its own plane, but the CLUT stage wants the three
        // outputs of a grid point side by side, so they are interleaved here. Multiplying by 257
        // maps 0..255 onto 0..65535 (255 * 257 = 65535).
        std::vector<cmsUInt16Number> grid(3 * LutTable::kPlaneBytes);
        for (size_t point = 0; point < LutTable::kPlaneBytes; ++point) {
            for (int k = 0; k < 3; ++k) {
                grid[3 * point + k] = static_cast<cmsUInt16Number>(Table()[k * LutTable::kPlaneBytes + point] * 257);
            }
        }
        // A device-link class profile with RGB on both sides, so a transform can be built from it
        // alone, with no output profile.
        cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
        cmsSetProfileVersion(link, 4.3);
        cmsSetDeviceClass(link, cmsSigLinkClass);
        cmsSetColorSpace(link, cmsSigRgbData);
        cmsSetPCS(link, cmsSigRgbData);
        cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
        cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, cmsStageAllocCLut16bit(nullptr, 17, 3, 3, grid.data()));
        cmsWriteTag(link, cmsSigAToB0Tag, pipeline);
        cmsPipelineFree(pipeline);
        m_transform = cmsCreateTransform(link, TYPE_RGB_8, nullptr, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        cmsCloseProfile(link);
        // A null transform throws here, so no benchmark ever runs with one.
        if (!m_transform) throw std::runtime_error("Little CMS refused the device link");
    }
    ~LittleCms() { cmsDeleteTransform(m_transform); }
    LittleCms(const LittleCms&) = delete;
    LittleCms& operator=(const LittleCms&) = delete;

    void Page(const uint8_t* in, uint8_t* out) const {
        // Reads `in` and writes the separate buffer `out`, converting the whole page in one call
        // with kStride bytes between rows on both sides.
        cmsDoTransformLineStride(m_transform, in, out, kWidth, kHeight, kStride, kStride, 0, 0);
    }

private:
    cmsHTRANSFORM m_transform = nullptr;
};

// The fastest of `runs` runs, in seconds.
double Fastest(int runs, const std::function<void()>& run) {
    // Starts above any real time, so the first run always replaces it. With zero runs the result
    // stays 1e30.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void ByRows(uint8_t* page, const std::function<void(uint8_t*, unsigned)>& row) {
    // Hands the page over one row of kStride bytes at a time, the way the plug-in passes rows.
    for (int y = 0; y < kHeight; ++y) row(page + static_cast<size_t>(y) * kStride, kStride);
}

void SetPixelRate(benchmark::State& state) {
    // kIsRate divides by the measured seconds, giving 2,316,288 pixels times the iteration count
    // over the elapsed time.
    state.counters["pixels_per_second"] =
        benchmark::Counter(static_cast<double>(kPixels) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_ApplyLutPage(benchmark::State& state) {
    auto page = state.range(0) ? PhotoPage() : RandomBytes(3 * kPixels, 3);
    auto out = page;
    const LutTable& table = Prepared();
    const LittleCms cms;
    auto ours = [&] { ByRows(page.data(), [&](uint8_t* row, unsigned n) { ApplyLut(table, row, n, 3); }); };
    auto plain = [&] { ByRows(page.data(), [&](uint8_t* row, unsigned n) { PlainLoop(Table().data(), row, n); }); };
    auto lcms = [&] { cms.Page(page.data(), out.data()); };
    // The ratios come from separate fastest-of runs made before the timed loop; the plain loop is
    // slowest, so it gets only 5 runs. For example, plain at 40 ms against ours at 5 ms gives
    // x_plain = 8.
    const double oursTime = Fastest(10, ours);
    const double plainTime = Fastest(5, plain);
    const double lcmsTime = Fastest(10, lcms);
    for (auto _ : state) {
        // Only ApplyLut is timed in the loop, so pixels_per_second is its rate alone.
        ours();
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
    state.counters["x_plain"] = plainTime / oursTime;
    state.counters["x_lcms"] = lcmsTime / oursTime;
    state.SetLabel(state.range(0) ? "photo page" : "random page");
}
BENCHMARK(BM_ApplyLutPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_KernelPage(benchmark::State& state) {
    const auto kernel = static_cast<LutKernel>(state.range(0));
    // Returns before the loop, as the library requires after SkipWithError, when this processor
    // cannot run the chosen kernel.
    if (!LutKernelSupported(kernel)) {
        state.SkipWithError("kernel not supported by this processor");
        return;
    }
    auto page = RandomBytes(3 * kPixels, 3);
    for (auto _ : state) {
        // Same random page and prepared table as the other page benchmarks, but forced through one
        // kernel, so the kernels can be compared side by side.
        ByRows(page.data(), [&](uint8_t* row, unsigned n) { ApplyLutWith(kernel, Prepared(), row, n, 3); });
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
    const char* names[] = {"portable", "sse2", "avx2"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_KernelPage)
    ->Arg(static_cast<int>(LutKernel::ePortable))
    ->Arg(static_cast<int>(LutKernel::eSse2))
    ->Arg(static_cast<int>(LutKernel::eAvx2))
    ->Unit(benchmark::kMillisecond);

void BM_PlainLoopPage(benchmark::State& state) {
    auto page = RandomBytes(3 * kPixels, 3);
    for (auto _ : state) {
        ByRows(page.data(), [&](uint8_t* row, unsigned n) { PlainLoop(Table().data(), row, n); });
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_PlainLoopPage)->Unit(benchmark::kMillisecond);

void BM_LittleCmsPage(benchmark::State& state) {
    auto page = RandomBytes(3 * kPixels, 3);
    auto out = page;
    const LittleCms cms;
    for (auto _ : state) {
        cms.Page(page.data(), out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_LittleCmsPage)->Unit(benchmark::kMillisecond);

// What a table load costs on top of reading the file.
void BM_PrepareTable(benchmark::State& state) {
    // Only preparation is timed, because the table bytes already sit in memory. DoNotOptimize
    // keeps the created table from being optimised away.
    for (auto _ : state) benchmark::DoNotOptimize(LutTable::Create(Table().data(), Table().size()));
}
BENCHMARK(BM_PrepareTable)->Unit(benchmark::kMicrosecond);

}  // namespace
