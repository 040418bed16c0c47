// One filter serves every PDEV of the process: rows corrected on one thread
// while another replaces or drops the table must never see a freed table or
// a half-built one.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/fs/ScopedMachineRoot.h"
#include "Windows/ColorFilter/LutFilter.h"

namespace {

TEST(LutFilterThreads, ApplyWhileAnotherThreadReloads) {
    ScopedMachineRoot machine;
    const auto system = machine.drive() / "WINDOWS" / "system32";
    std::filesystem::create_directories(system);
    for (auto [name, value] : {std::pair{"a.tli", 10}, {"b.tli", 20}}) {
        const std::string bytes(14739, static_cast<char>(value));
        std::ofstream(system / name, std::ios::binary) << bytes;
    }
    const std::string paths[] = {"C:\\WINDOWS\\system32\\a.tli", "C:\\WINDOWS\\system32\\missing.tli",
                                 "C:\\WINDOWS\\system32\\b.tli"};
    LutFilter filter;
    std::atomic<bool> applying{false}, done{false};
    std::thread loader([&] {
        // The reloads begin once rows are being corrected, however the threads are scheduled.
        while (!applying) std::this_thread::yield();
        for (int i = 0; i < 300; ++i) {
            const auto& p = paths[i % 3];
            filter.LoadData(p.c_str(), static_cast<unsigned>(p.size()));
        }
        done = true;
    });
    std::vector<uint8_t> row(3744);
    applying = true;
    do {
        std::fill(row.begin(), row.end(), uint8_t{99});
        if (filter.Apply(row.data(), static_cast<unsigned>(row.size()), 24)) {
            // A row is corrected by one table from end to end.
            ASSERT_TRUE(row.front() == 10 || row.front() == 20) << int{row.front()};
            ASSERT_EQ(std::count(row.begin(), row.end(), row.front()), static_cast<ptrdiff_t>(row.size()));
        } else {
            ASSERT_EQ(std::count(row.begin(), row.end(), 99), static_cast<ptrdiff_t>(row.size()));
        }
    } while (!done);
    loader.join();
}

}  // namespace
