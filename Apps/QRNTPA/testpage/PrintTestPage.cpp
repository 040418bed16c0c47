// The test page, drawn on the printer's device context.
#include "Apps/QRNTPA/testpage/PrintTestPage.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Apps/QRNTPA/testpage/SuppliesHost.h"
#include "Apps/QRNTPA/testpage/TestPageLayout.h"
#include "Common/Headers/DeviceId.h"
#include "Common/Headers/PrinterData.h"
#include "Common/Headers/ResourceDLL.h"
#include "Platform/base/DefaultLocale.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/print/PrintDc.h"
#include "Platform/spooler/Winspool.h"

namespace {

constexpr size_t kFirmwareBytes = 255;
constexpr size_t kUnitCodeBytes = 17;
constexpr DWORD kDevmodeBufferBytes = 2048;
constexpr int kMaxTextChars = 255;

// The logo resource: a packed 256-colour DIB, its pixels behind the header
// and the full colour table.
constexpr size_t kDibHeaderBytes = 40;
constexpr size_t kDibPixelOffset = kDibHeaderBytes + 256 * 4;

// The two values the page prints from the device ID; absent when it does not parse.
struct DeviceTexts {
    std::optional<std::u16string> firmware;
    std::optional<std::u16string> unitCode;
};

DeviceTexts ReadDeviceTexts(PrinterData& data) {
    DeviceTexts texts;
    std::string deviceId;
    data.GetDeviceId(deviceId);  // a failed read leaves it empty
    DeviceId id;
    if (!id.Parse(deviceId.c_str())) return texts;
    // A device ID without VER: prints an empty version.
    char firmware[kFirmwareBytes] = {};
    id.GetFirmwareVersion(firmware, sizeof firmware);
    // A serial number longer than 16 characters does not fit and leaves the zeros.
    char unitCode[kUnitCodeBytes] = "00000000";
    id.GetSerialNumber(unitCode, sizeof unitCode);
    texts.firmware = DefaultLocaleToWide(firmware);
    texts.unitCode = DefaultLocaleToWide(unitCode);
    return texts;
}

// The printer's global default DEVMODE, set to print one portrait copy.
// Asks again with the size the spooler names when 2 KB does not hold it.
std::optional<std::vector<BYTE>> ReadDevmode(const WCHAR* printerName) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_READ};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, &defaults) || !printer) return std::nullopt;
    std::vector<BYTE> buffer(kDevmodeBufferBytes, 0);
    DWORD needed = 0;
    BOOL ok = GetPrinterW(printer, 8, buffer.data(), kDevmodeBufferBytes, &needed);
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > kDevmodeBufferBytes) {
        buffer.assign(needed, 0);
        ok = GetPrinterW(printer, 8, buffer.data(), needed, &needed);
    }
    ClosePrinter(printer);
    PRINTER_INFO_8W info{};
    if (ok) std::memcpy(&info, buffer.data(), sizeof info);
    if (!ok || !info.pDevMode) return std::nullopt;
    // The copy count only counts when its field is flagged: without
    // DM_COPIES a queue set to two copies would print the page twice.
    info.pDevMode->dmFields = DM_ORIENTATION | DM_COPIES;
    info.pDevMode->dmCopies = 1;
    info.pDevMode->dmOrientation = DMORIENT_PORTRAIT;
    return buffer;
}

const DEVMODEW* DevmodeIn(const std::vector<BYTE>& buffer) {
    PRINTER_INFO_8W info{};
    std::memcpy(&info, buffer.data(), sizeof info);
    return info.pDevMode;
}

void TextLine(HDC dc, TestPageLayout::Point at, std::u16string text) {
    if (text.size() > kMaxTextChars) text.resize(kMaxTextChars);
    TextOutW(dc, at.x, at.y, text.c_str(), static_cast<int>(text.size()));
}

std::u16string Labelled(const char16_t* label, const std::optional<std::u16string>& value) {
    return std::u16string(label) + value.value_or(u"");
}

// The logo of the language pack, when the pack has it as the 256-colour
// DIB the page expects: a resource of another form would be read past its end.
void DrawLogo(HDC dc) {
    ResourceDLL pack;
    if (!pack.Load()) return;
    const auto dib = pack.LoadRawResource(RT_BITMAP, TestPageLayout::kLogoBitmap);
    if (dib.size() < kDibPixelOffset) return;
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    if (header.biSize != kDibHeaderBytes || header.biBitCount != 8 || header.biPlanes != 1 ||
        header.biCompression != BI_RGB || (header.biClrUsed != 0 && header.biClrUsed != 256) || header.biWidth <= 0 ||
        header.biHeight <= 0)
        return;
    const size_t rowBytes = (static_cast<size_t>(header.biWidth) + 3) / 4 * 4;
    if ((dib.size() - kDibPixelOffset) / rowBytes < static_cast<size_t>(header.biHeight)) return;
    const auto height = static_cast<DWORD>(header.biHeight);
    SetDIBitsToDevice(dc, TestPageLayout::kLogoOrigin.x, TestPageLayout::kLogoOrigin.y,
                      static_cast<DWORD>(header.biWidth), height, 0, 0, 0, height, dib.data() + kDibPixelOffset,
                      reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
}

void DrawPage(HDC dc, const DeviceTexts& texts) {
    for (const auto& r : TestPageLayout::kRects) FillColorRect(dc, r.x, r.y, r.width, r.height, r.red, r.green, r.blue);
    constexpr BYTE grey = TestPageLayout::kTextBackground;
    SetBkColor(dc, RGB(grey, grey, grey));
    TextLine(dc, TestPageLayout::kProductLine, TestPageLayout::kProductName);
    TextLine(dc, TestPageLayout::kFirmwareLine, Labelled(TestPageLayout::kFirmwareLabel, texts.firmware));
    TextLine(dc, TestPageLayout::kUnitCodeLine, Labelled(TestPageLayout::kUnitCodeLabel, texts.unitCode));
    TextLine(dc, TestPageLayout::kSuppliesLine, SuppliesHost() + TestPageLayout::kSuppliesPath);
    DrawLogo(dc);
}

}  // namespace

void FillColorRect(HDC dc, int x, int y, int width, int height, BYTE red, BYTE green, BYTE blue) {
    HBRUSH brush = CreateSolidBrush(RGB(red, green, blue));
    if (!brush) return;
    const RECT rect{x, y, x + width, y + height};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

int PrintTestPage(const WCHAR* printerName) {
    // Without a name there is no printer: the print server has no page.
    if (!printerName || !*printerName) return 0;
    DeviceTexts texts;
    {
        PrinterData data(printerName);
        texts = ReadDeviceTexts(data);
    }
    const auto devmodeBuffer = ReadDevmode(printerName);
    if (!devmodeBuffer) return 0;
    const DEVMODEW* devmode = DevmodeIn(*devmodeBuffer);

    HDC dc = CreateDCW(nullptr, printerName, nullptr, devmode);
    if (!dc) return 0;
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = TestPageLayout::kDocumentName;
    if (StartDocW(dc, &doc) == SP_ERROR) {
        DeleteDC(dc);
        return 0;
    }
    // A refused reset leaves the document on the first DC: end it there
    // rather than print on no DC and leave the job behind.
    HDC reset = ResetDCW(dc, devmode);
    if (!reset) {
        AbortDoc(dc);
        DeleteDC(dc);
        return 0;
    }
    dc = reset;
    if (StartPage(dc) <= 0) {
        AbortDoc(dc);
        DeleteDC(dc);
        return 0;
    }
    DrawPage(dc, texts);
    // A page the spooler refused was not printed: say so, and drop the job.
    const bool sent = EndPage(dc) > 0;
    const bool ended = sent && EndDoc(dc) > 0;
    if (!ended) AbortDoc(dc);
    DeleteDC(dc);
    return ended ? 1 : 0;
}
