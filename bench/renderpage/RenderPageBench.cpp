// A whole page the way the rendering plug-in prints it: every row of a
// 24-bit BGR surface through the colour filter and into the page buffer
// (plane split, landscape turn, 180-degree turn), then the shrink when
// asked, and the job stream written into a spool buffer. Reported as time
// per page, as a multiple of one memcpy of the surface's bytes (x_memcpy)
// and as a multiple of the plain upright portrait page measured in the same
// run (x_portrait; for a shrunk page, x_portrait_shrink: a multiple of the
// portrait page plus the shrink stage alone), with the stages on their own
// below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/fs/ScopedMachineRoot.h"
#include "Windows/ColorFilter/LutFilter.h"
#include "Windows/RenderPlugin/JobStreamWire.h"
#include "Windows/RenderPlugin/JobWriter.h"
#include "Windows/RenderPlugin/PageBuffer.h"

namespace {

constexpr int kLong = 1856;
constexpr int kShort = 1248;
constexpr size_t kSurfaceBytes = size_t{3} * kLong * kShort;

struct Surface {
    int width;
    int height;
    int stride;
    std::vector<uint8_t> pristine;
    std::vector<uint8_t> bits;
};

// A photo-like surface: gradients and a little noise.
Surface MakeSurface(bool landscape) {
    Surface s;
    s.width = landscape ? kLong : kShort;
    s.height = landscape ? kShort : kLong;
    s.stride = 3 * s.width;
    s.pristine.resize(static_cast<size_t>(s.stride) * s.height);
    std::mt19937 random(3);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            uint8_t* p = &s.pristine[static_cast<size_t>(y) * s.stride + 3 * x];
            const int noise = static_cast<int>(random() % 9) - 4;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / s.width + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / s.height + noise, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(255 - x * 255 / s.width - noise, 0, 255));
        }
    }
    s.bits = s.pristine;
    return s;
}

// The process's filter with a mild random table loaded from the machine's
// system directory, as the plug-in gets it.
class FilterFixture {
public:
    FilterFixture() {
        const auto system = m_machine.drive() / "WINDOWS" / "system32";
        std::filesystem::create_directories(system);
        std::mt19937 random(1);
        std::string table(LutTable::kTableBytes, '\0');
        for (auto& b : table) b = static_cast<char>(random());
        std::ofstream(system / "bench.tli", std::ios::binary) << table;
        const std::string path = "C:\\WINDOWS\\system32\\bench.tli";
        m_filter.LoadData(path.c_str(), static_cast<unsigned>(path.size()));
    }
    LutFilter& filter() { return m_filter; }

private:
    ScopedMachineRoot m_machine;
    LutFilter m_filter;
};

FilterFixture& Filter() {
    static FilterFixture fixture;
    return fixture;
}

// The spool stream: every write copied into one job buffer.
struct Spool {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(JobStream::CopyBytes(JobStream::kFullPagePlaneBytes));
    size_t used = 0;
    SpoolWriter Writer() {
        return [this](const void* data, DWORD count) -> DWORD {
            std::memcpy(bytes.data() + used, data, count);
            used += count;
            return count;
        };
    }
};

// Time is the thread's processor time: on a busy machine the wall clock
// also counts the time other processes had the processor.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Seconds(double start) {
    return Now() - start;
}

// The fastest of `runs` memcpy calls of the surface's bytes.
double MemcpySeconds() {
    static const double seconds = [] {
        std::vector<uint8_t> from(kSurfaceBytes, 1), to(kSurfaceBytes);
        double best = 1e30;
        for (int i = 0; i < 30; ++i) {
            const double start = Now();
            std::memcpy(to.data(), from.data(), kSurfaceBytes);
            benchmark::ClobberMemory();
            best = std::min(best, Seconds(start));
        }
        return best;
    }();
    return seconds;
}

void StartDocument(PageBuffer& page, bool landscape, bool flipped, bool shrink) {
    page.SetOrientation(landscape ? PageBuffer::eLandscape : PageBuffer::ePortrait,
                        flipped ? PageBuffer::eFlipped : PageBuffer::eUpright);
    page.SetSizeMode(PageBuffer::eFullPage);
    page.SetShrink(shrink);
}

void AddRows(Surface& s, PageBuffer& page, LutFilter* filter) {
    for (int y = 0; y < s.height; ++y) {
        uint8_t* row = s.bits.data() + static_cast<size_t>(y) * s.stride;
        if (filter) filter->Apply(row, static_cast<unsigned>(s.stride), 24);
        page.AddLine(row, s.stride, PageBuffer::PixelOrder::eBgr);
    }
}

// One page printed again and again: the surface put back (not timed), then
// from the page start to the last stream byte.
class PageRun {
public:
    PageRun(bool landscape, bool flipped, bool shrink) : m_surface(MakeSurface(landscape)) {
        StartDocument(m_page, landscape, flipped, shrink);
    }
    // Seconds for one page; negative when the page was not written.
    double Once() {
        std::memcpy(m_surface.bits.data(), m_surface.pristine.data(), m_surface.bits.size());
        m_spool.used = 0;
        const double start = Now();
        m_page.Reset();
        AddRows(m_surface, m_page, &Filter().filter());
        const bool written = WritePage(m_page, 1, m_spool.Writer());
        benchmark::ClobberMemory();
        return written ? Seconds(start) : -1;
    }

private:
    Surface m_surface;
    PageBuffer m_page;
    Spool m_spool;
};

double ShrinkStageOnce();

// The page against the plain way, both measured in turn in every iteration
// so that a change of load on the machine hits both alike: the upright
// portrait page, plus the shrink stage alone for a shrunk page.
void BM_RenderPage(benchmark::State& state) {
    const bool landscape = state.range(0) != 0;
    const bool flipped = state.range(1) != 0;
    const bool shrink = state.range(2) != 0;
    PageRun run(landscape, flipped, shrink);
    PageRun portrait(false, false, false);
    double best = 1e30;
    double plainBest = 1e30;
    for (auto _ : state) {
        const double seconds = run.Once();
        if (seconds < 0) state.SkipWithError("page not written");
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
        plainBest = std::min(plainBest, portrait.Once() + (shrink ? ShrinkStageOnce() : 0.0));
    }
    state.counters["page_ms"] = best * 1e3;
    state.counters["x_memcpy"] = best / MemcpySeconds();
    state.counters[shrink ? "x_portrait_shrink" : "x_portrait"] = best / plainBest;
    std::string label = landscape ? "landscape" : "portrait";
    if (flipped) label += ", 180 degrees";
    if (shrink) label += ", shrunk";
    state.SetLabel(label);
}
BENCHMARK(BM_RenderPage)
    ->ArgNames({"landscape", "flipped", "shrink"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 1})
    ->Args({1, 1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_MemcpySurface(benchmark::State& state) {
    std::vector<uint8_t> from(kSurfaceBytes, 1), to(kSurfaceBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kSurfaceBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSurfaceBytes));
}
BENCHMARK(BM_MemcpySurface)->Unit(benchmark::kMillisecond);

// The stages alone.
void BM_StageFilter(benchmark::State& state) {
    Surface surface = MakeSurface(false);
    LutFilter& filter = Filter().filter();
    for (auto _ : state) {
        for (int y = 0; y < surface.height; ++y) {
            filter.Apply(surface.bits.data() + static_cast<size_t>(y) * surface.stride,
                         static_cast<unsigned>(surface.stride), 24);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StageFilter)->Unit(benchmark::kMillisecond);

void BM_StageAddLines(benchmark::State& state) {
    const bool landscape = state.range(0) != 0;
    const bool flipped = state.range(1) != 0;
    Surface surface = MakeSurface(landscape);
    PageBuffer page;
    StartDocument(page, landscape, flipped, false);
    for (auto _ : state) {
        page.Reset();
        AddRows(surface, page, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StageAddLines)
    ->ArgNames({"landscape", "flipped"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// Full-page planes of noise, shrunk; putting the noise back is not timed.
class ShrinkRun {
public:
    ShrinkRun() : m_ink(JobStream::kFullPagePlaneBytes) {
        StartDocument(m_page, false, false, true);
        std::mt19937 random(5);
        for (auto& b : m_ink) b = static_cast<uint8_t>(random());
    }
    void Refill() {
        for (int p = 0; p < 3; ++p) std::memcpy(m_page.GetPlane(p), m_ink.data(), m_ink.size());
    }
    bool Shrink() { return m_page.ShrinkPlanes(); }

private:
    PageBuffer m_page;
    std::vector<uint8_t> m_ink;
};

// One shrink of the planes, in seconds.
double ShrinkStageOnce() {
    static ShrinkRun run;
    run.Refill();
    const double start = Now();
    run.Shrink();
    benchmark::ClobberMemory();
    return Seconds(start);
}

void BM_StageShrink(benchmark::State& state) {
    ShrinkRun run;
    for (auto _ : state) {
        state.PauseTiming();
        run.Refill();
        state.ResumeTiming();
        if (!run.Shrink()) state.SkipWithError("planes not shrunk");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StageShrink)->Unit(benchmark::kMillisecond);

void BM_StageWrite(benchmark::State& state) {
    PageBuffer page;
    StartDocument(page, false, false, false);
    page.Reset();
    Spool spool;
    for (auto _ : state) {
        spool.used = 0;
        WritePage(page, 1, spool.Writer());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StageWrite)->Unit(benchmark::kMillisecond);

}  // namespace
