// The printing tests' machine and reference.
#include "Machine/spooler/drivercore/PrintTestMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Common/Headers/PrinterData.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/print/DevmodeBytes.h"
#include "Platform/print/PrinterDescription.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"
#include "Windows/RenderPlugin/PageBuffer.h"

namespace PrintTesting {

namespace {

std::string Table(int (*channel)(int plane, int a, int b, int c)) {
    // The table holds three planes of 17×17×17 = 4913 points. The index puts c fastest and a
    // slowest. Each entry is 16 times the channel's grid value, capped at 255, so grid point 15
    // gives 240 and 16 gives 255.
    std::string t(3 * 4913, '\0');
    for (int plane = 0; plane < 3; ++plane)
        for (int a = 0; a < 17; ++a)
            for (int b = 0; b < 17; ++b)
                for (int c = 0; c < 17; ++c)
                    t[size_t(plane * 4913 + c + 17 * (b + 17 * a))] = char(std::min(255, 16 * channel(plane, a, b, c)));
    return t;
}

}  // namespace

Machine::Machine(bool withSpooler) {
    // The machine starts out as administrator, as Printer() promises.
    SetStandardUser(false);
    const auto system = SystemDirectory();
    std::filesystem::create_directories(system);
    // copy_file with default options throws if the target exists, which the fresh machine root
    // rules out.
    std::filesystem::copy_file(QRN_GDI_PATH, system / "QRNgdi.dll");
    std::filesystem::copy_file(QRN_DYNCC_PATH, system / "QRNDynCC.dll");
    // The filter library under a name the plug-in must never load.
    std::filesystem::copy_file(QRN_DYNCC_PATH, system / "Other.dll");
    for (const char* file : {"QRN.xml", "QRNIDs.xml", "QRNgray.tli"})
        std::filesystem::copy_file(std::filesystem::path(QRN_DATA_DIR) / file, system / file);
    // The tables are written in binary mode so their bytes reach the files unchanged.
    std::ofstream(system / kSwapTable, std::ios::binary) << SwapTable();
    std::ofstream(system / "same.tli", std::ios::binary) << IdentityTable();
    // Without the spooler there is no service, server or printer handle.
    if (!withSpooler) return;
    m_service = std::make_unique<SpoolerService>();
    m_server = std::make_unique<SpoolerServer>(*m_service);
    SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(*m_server));
    // These are locals because PRINTER_INFO_2W takes non-const pointers. They must outlive
    // AddPrinterW.
    std::u16string name = kPrinter, port = kPort, driver = u"Varnel Photo Printer 770";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    m_printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(m_printer, nullptr);
    SetDeviceId(kOtherModel);
}

Machine::~Machine() {
    // The printer handle is closed while the spooler transport is still set.
    if (m_printer) ClosePrinter(m_printer);
    if (m_server) SetSpoolerTransport(nullptr);
}

std::filesystem::path Machine::SystemDirectory() const { return m_root.drive() / "WINDOWS" / "system32"; }

void Machine::SetDeviceId(const char* deviceId) { EXPECT_EQ(PrinterData(m_printer).SetDeviceId(deviceId), 0); }

// Example: 255 gives 240 + (15 × 15) >> 4 = 254, and 239 stays 239.
uint8_t IdentityStep(uint8_t v) { return v < 240 ? v : uint8_t(240 + ((15 * (v - 240)) >> 4)); }

std::string SwapTable() {
    // Plane 0 takes the a-axis's c value and plane 2 takes a, so red and blue trade places.
    return Table([](int plane, int a, int b, int c) { return plane == 0 ? c : plane == 1 ? b : a; });
}

std::string IdentityTable() {
    return Table([](int plane, int a, int b, int c) { return plane == 0 ? a : plane == 1 ? b : c; });
}

// The references below write through plain pointers: a page is millions of
// pixels, and an indexing call per pixel made the references cost more than
// the printing they check in the unoptimised sanitizer builds.
std::vector<uint32_t> Pattern(int width, int height, int seed) {
    std::vector<uint32_t> px(size_t(width) * size_t(height));
    uint32_t* out = px.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Example: x = 1, y = 0, seed = 0 gives r = 7, g = 0, b = 1, that is 0x00070001.
            const uint32_t r = uint32_t(x * 7 + y + seed) & 0xFF;
            const uint32_t g = uint32_t(y * 3 + seed * 11) & 0xFF;
            const uint32_t b = uint32_t(x + y * 5) & 0xFF;
            *out++ = r << 16 | g << 8 | b;
        }
    return px;
}

std::vector<uint8_t> ExpectedPage(const std::vector<uint32_t>& pixels, bool landscape, bool flipped,
                                  Correction correction) {
    // The drawn page's width and height. The planes are always kWidth by kHeight.
    const int w = landscape ? kHeight : kWidth;
    const int h = landscape ? kWidth : kHeight;
    std::vector<uint8_t> planes(3 * kPlaneBytes);
    uint8_t* const ink = planes.data();
    const uint32_t* in = pixels.data();
    for (int j = 0; j < h; ++j)
        for (int k = 0; k < w; ++k) {
            const uint32_t p = *in++;
            uint8_t r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
            if (correction == Correction::eSwap) {
                // The swap table feeds blue into red and red into blue, and each passes through
                // IdentityStep.
                const uint8_t nr = IdentityStep(b), ng = IdentityStep(g), nb = IdentityStep(r);
                r = nr, g = ng, b = nb;
            } else if (correction == Correction::eIdentity) {
                r = IdentityStep(r), g = IdentityStep(g), b = IdentityStep(b);
            }
            // Incoming row j, pixel k lands here (landscape: a quarter turn
            // clockwise; turned: 180 degrees more).
            int row = j, col = k;
            // Example: landscape and not turned, pixel (j = 0, k = 0) lands at row 0, column 1247.
            if (landscape && !flipped) row = k, col = kWidth - 1 - j;
            if (!landscape && flipped) row = kHeight - 1 - j, col = kWidth - 1 - k;
            if (landscape && flipped) row = kHeight - 1 - k, col = j;
            const size_t at = size_t(row) * kWidth + size_t(col);
            // Ink is the complement of the colour, so white paper (255) needs 0 ink.
            ink[at] = uint8_t(255 - r);
            ink[kPlaneBytes + at] = uint8_t(255 - g);
            ink[2 * kPlaneBytes + at] = uint8_t(255 - b);
        }
    // The copy starts with one 12-byte record, then each plane gets its own 12-byte header
    // followed by its bytes, which adds up to kCopyBytes.
    std::vector<uint8_t> out = {0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint8_t i = 0; i < 3; ++i) {
        const uint8_t header[12] = {0x30, 1, i, 0, 0x00, 0x58, 0x23, 0x00, 0, 0, 0, 0};
        out.insert(out.end(), header, header + 12);
        out.insert(out.end(), planes.begin() + ptrdiff_t(i * kPlaneBytes),
                   planes.begin() + ptrdiff_t((i + 1) * kPlaneBytes));
    }
    return out;
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& bytes, int times) {
    std::vector<uint8_t> out;
    // Negative times reserve nothing and yield an empty vector.
    out.reserve(bytes.size() * size_t(std::max(times, 0)));
    for (int i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<uint8_t> ShrinkPage(const std::vector<uint8_t>& page) {
    PageBuffer buffer;
    EXPECT_TRUE(buffer.Allocate(kWidth, kHeight));
    for (int i = 0; i < 3; ++i)
        std::memcpy(buffer.GetPlane(i), page.data() + 24 + size_t(i) * (12 + kPlaneBytes), kPlaneBytes);
    EXPECT_TRUE(buffer.ShrinkPlanes());
    // The records and headers are kept, and only the plane bytes are replaced by the shrunk ones.
    std::vector<uint8_t> out = page;
    for (int i = 0; i < 3; ++i)
        std::memcpy(out.data() + 24 + size_t(i) * (12 + kPlaneBytes), buffer.GetPlane(i), kPlaneBytes);
    return out;
}

std::vector<uint32_t> SurfacePixels(const Surface& surface) {
    std::vector<uint32_t> px(size_t(surface.Width()) * size_t(surface.Height()));
    uint32_t* out = px.data();
    for (int y = 0; y < surface.Height(); ++y) {
        const uint32_t* row = surface.Row(y);
        // The top byte is cleared so the pixels compare with Pattern's 0x00RRGGBB values.
        for (int x = 0; x < surface.Width(); ++x) *out++ = row[x] & 0xFFFFFF;
    }
    return px;
}

PrivateDevmode Block(const char* filter, const char* table, DWORD imageSize) {
    // The value-initialised block ends in zeros, so copying at most size - 1 bytes keeps each name
    // terminated.
    PrivateDevmode block{};
    SetOemDevmodeHeader(&block);
    block.dwCcIndex = 1;
    std::strncpy(block.szCcFilter, filter, sizeof block.szCcFilter - 1);
    std::strncpy(block.szCcFilterData, table, sizeof block.szCcFilterData - 1);
    block.dwImageSize = imageSize;
    return block;
}

std::vector<uint8_t> Devmode(SHORT orientation, SHORT copies, const PrivateDevmode* block) {
    SplitDevmode dm{DefaultPrinterDevmode(), {}};
    dm.publicPart.dmOrientation = orientation;
    dm.publicPart.dmCopies = copies;
    if (block) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(block);
        // The block's bytes go in as the devmode's private part, whole.
        dm.driverExtra.assign(bytes, bytes + sizeof *block);
    }
    return DevmodeToBytes(dm);
}

}  // namespace PrintTesting
