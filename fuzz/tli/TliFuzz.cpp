// Feeds arbitrary bytes to the colour filter as a .tli file of the system
// directory, then corrects a row made of the same bytes: a table loads only
// from a whole table's bytes, and every kernel gives the portable kernel's
// bytes without reading outside the table or the row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/fs/ScopedMachineRoot.h"
#include "Windows/ColorFilter/ApplyLut.h"
#include "Windows/ColorFilter/LutFilter.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Machine {
    Machine() { std::filesystem::create_directories(System()); }
    std::filesystem::path System() const { return root.drive() / "WINDOWS" / "system32"; }
    ScopedMachineRoot root;
    LutFilter filter;
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

constexpr uint16_t kBits[] = {24, 32, 48, 0, 8, 23, 25, 65535};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Machine& m = TheMachine();
    {
        std::ofstream out(m.System() / "fuzz.tli", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string path = "C:\\WINDOWS\\system32\\fuzz.tli";
    m.filter.LoadData(path.c_str(), static_cast<unsigned>(path.size()));
    const auto table = m.filter.Table();
    Check((table != nullptr) == (size >= LutTable::kTableBytes));
    if (table) Check(std::memcmp(table->Raw(), data, LutTable::kTableBytes) == 0);

    // A row from the input's last bytes, in a buffer of exactly its size.
    const size_t rowBytes = size % 301;
    const uint8_t* rowData = data + (size - rowBytes);
    const uint16_t bits = kBits[size % (sizeof kBits / sizeof kBits[0])];
    std::vector<uint8_t> row(rowData, rowData + rowBytes);
    if (row.empty()) return 0;
    const bool applied = m.filter.Apply(row.data(), static_cast<unsigned>(row.size()), bits);
    Check(applied == (table != nullptr && bits >= 24));
    if (!applied) {
        Check(std::memcmp(row.data(), rowData, rowBytes) == 0);
        return 0;
    }
    for (auto kernel : {LutKernel::ePortable, LutKernel::eSse2, LutKernel::eAvx2}) {
        std::vector<uint8_t> other(rowData, rowData + rowBytes);
        ApplyLutWith(kernel, *table, other.data(), static_cast<unsigned>(other.size()), bits / 8u);
        Check(other == row);
    }
    // Bytes past the last whole pixel, and past the third byte of each
    // pixel, are left alone.
    const size_t step = bits / 8u;
    for (size_t i = 0; i < rowBytes; ++i) {
        if (i >= rowBytes / step * step || i % step >= 3) Check(row[i] == rowData[i]);
    }
    return 0;
}
