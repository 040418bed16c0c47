// A machine for the printing tests: a fresh machine root whose system
// directory holds the rendering plug-in, the colour filter, the
// printer-model files and a colour table of the tests' own; the spooler
// service in this process with the printer installed; and the reference the
// printer's job stream is checked against, worked out from the stream's
// rules alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/gdi/Surface.h"
#include "Platform/spooler/DevMode.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace PrintTesting {

inline constexpr char16_t kPrinter[] = u"Varnel Photo Printer 770";
inline constexpr char16_t kPort[] = u"USB001";
// Device IDs of the model (whose pages are turned by 180 degrees) and of a
// printer the model files do not know.
inline constexpr char kTurnedModel[] = "MFG:Varnel;MDL:Photo Printer 770;CMD:VPP;CLS:PRINTER;";
inline constexpr char kOtherModel[] = "MFG:Other;MDL:Printer;";
inline constexpr int kWidth = 1248;
inline constexpr int kHeight = 1856;
inline constexpr size_t kPlaneBytes = size_t(kWidth) * kHeight;
inline constexpr size_t kCopyBytes = 12 + 3 * (12 + kPlaneBytes);
// The test's colour table in the system directory: it swaps red and blue.
inline constexpr char kSwapTable[] = "swap.tli";

class Machine {
public:
    // `withSpooler`: the spooler service runs in this process and the printer
    // is installed (its driver data says kOtherModel).
    explicit Machine(bool withSpooler = true);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::filesystem::path SystemDirectory() const;
    // An administrator's handle on the printer.
    HANDLE Printer() const { return m_printer; }
    void SetDeviceId(const char* deviceId);
    SpoolerService& Service() { return *m_service; }
    SpoolerServer& Server() { return *m_server; }
    const std::filesystem::path& Root() const { return m_root.path(); }

private:
    ScopedMachineRoot m_root;
    std::unique_ptr<SpoolerService> m_service;
    std::unique_ptr<SpoolerServer> m_server;
    HANDLE m_printer = nullptr;
};

// The identity step of a 17-point table: values from 240 up land 15/16 of
// the way to the last grid point.
uint8_t IdentityStep(uint8_t v);
// A table's bytes: red and blue swapped, or each channel kept.
std::string SwapTable();
std::string IdentityTable();

// A drawing of 0x00RRGGBB pixels that tells rows and columns apart.
std::vector<uint32_t> Pattern(int width, int height, int seed);

enum class Correction { eNone, eSwap, eIdentity };

// One copy of a page as the printer must receive it for `pixels` (the page
// as drawn, of the orientation's size): the orientation mapping, the colour
// table's rule, ink = 255 - colour, records and planes in the stream's order.
std::vector<uint8_t> ExpectedPage(const std::vector<uint32_t>& pixels, bool landscape, bool flipped,
                                  Correction correction);
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& bytes, int times);
// The same copy with the picture shrunk inside each plane, as the page
// buffer's shrink does it.
std::vector<uint8_t> ShrinkPage(const std::vector<uint8_t>& page);
// The page drawn on a DC's surface, as 0x00RRGGBB pixels.
std::vector<uint32_t> SurfacePixels(const Surface& surface);

// A private block naming a filter and a table, with the image-size flag.
PrivateDevmode Block(const char* filter, const char* table, DWORD imageSize);
// The bytes of a DEVMODE with the orientation and copies, and the block
// behind it (or none).
std::vector<uint8_t> Devmode(SHORT orientation, SHORT copies, const PrivateDevmode* block);

}  // namespace PrintTesting
