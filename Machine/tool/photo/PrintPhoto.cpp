// printphoto: an application of the simulated machine, not part of the
// system: it prints one photo file on a print queue through GDI, the way
// any program prints, so that a photo travels the same road as the test
// page. The photo is read with FreeImage (PhotoFile.h), turned to the page's orientation
// (a wide photo prints landscape) and fitted into the printable page. With
// --preferences it first shows the queue's printing preferences, where the
// person at the screen makes the document's choices (PrintingPreferences.h).
//   printphoto [--preferences] <queue name> <photo file>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Machine/tool/photo/PhotoFile.h"
#include "Machine/tool/photo/PrintingPreferences.h"
#include "Platform/print/DevmodeBytes.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/print/PrintDc.h"
#include "Platform/spooler/Winspool.h"

namespace {

int Fail(const char* what) {
    std::printf("printphoto: %s (error %u)\n", what, GetLastError());
    return 1;
}

// The queue's DEVMODE as bytes (public part and driver data); empty when
// it cannot be read.
std::vector<uint8_t> QueueDevmode(const std::u16string& queue) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_READ};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(queue.c_str(), &printer, &defaults)) return {};
    DWORD needed = 0;
    GetPrinterW(printer, 8, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    const BOOL ok = needed && GetPrinterW(printer, 8, buffer.data(), needed, &needed);
    ClosePrinter(printer);
    PRINTER_INFO_8W info{};
    if (ok) std::memcpy(&info, buffer.data(), sizeof info);
    if (!ok || !info.pDevMode) return {};
    return DevmodeBytesOf(info.pDevMode);
}

// The document's DEVMODE with the orientation and one copy set.
std::vector<uint8_t> WithOrientation(const std::vector<uint8_t>& devmode, SHORT orientation) {
    auto split = ParseDevmode(devmode);
    if (!split) return {};
    split->publicPart.dmFields |= DM_ORIENTATION | DM_COPIES;
    split->publicPart.dmOrientation = orientation;
    split->publicPart.dmCopies = 1;
    return DevmodeToBytes(*split);
}

}  // namespace

int main(int argc, char** argv) {
    const bool preferences = argc == 4 && std::strcmp(argv[1], "--preferences") == 0;
    if (argc != 3 && !preferences)
        return std::fprintf(stderr, "usage: printphoto [--preferences] <queue name> <photo file>\n"), 2;
    const std::u16string queue = Utf8ToUtf16(argv[argc - 2]);
    const std::filesystem::path file = argv[argc - 1];

    std::string error;
    const auto photo = ReadPhoto(file, error);
    if (!photo) {
        std::printf("printphoto: %s\n", error.c_str());
        return 1;
    }
    const int width = photo->width, height = photo->height;
    const SHORT orientation = width > height ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;

    std::vector<uint8_t> document = QueueDevmode(queue);
    if (document.empty()) return Fail("the queue's settings cannot be read");
    if (preferences) {
        document = ChoosePreferences(queue, document, error);
        if (document.empty()) {
            std::printf("printphoto: %s\n", error.c_str());
            return 1;
        }
    }
    document = WithOrientation(document, orientation);
    if (document.empty()) return Fail("the document's settings are not a DEVMODE");
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(document.data());
    HDC dc = CreateDCW(nullptr, queue.c_str(), nullptr, devmode);
    if (!dc) return Fail("no device context for the queue");
    const std::u16string name = Utf8ToUtf16(file.filename().string());
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = name.c_str();
    if (StartDocW(dc, &doc) <= 0) {
        DeleteDC(dc);
        return Fail("the spooler refused the document");
    }
    StartPage(dc);
    // Fitted into the page, centred, without changing its proportions.
    const int pageWidth = GetDeviceCaps(dc, HORZRES), pageHeight = GetDeviceCaps(dc, VERTRES);
    const double scale = std::min(double(pageWidth) / width, double(pageHeight) / height);
    const int drawWidth = std::max(1, static_cast<int>(width * scale));
    const int drawHeight = std::max(1, static_cast<int>(height * scale));
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;  // bottom-up rows
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, HALFTONE);
    const int drawn = StretchDIBits(dc, (pageWidth - drawWidth) / 2, (pageHeight - drawHeight) / 2, drawWidth,
                                    drawHeight, 0, 0, width, height, photo->bits.data(), &bmi,
                                    DIB_RGB_COLORS, SRCCOPY);
    const bool sent = drawn > 0 && EndPage(dc) > 0 && EndDoc(dc) > 0;
    if (!sent) AbortDoc(dc);
    DeleteDC(dc);
    if (!sent) return Fail("the page did not go to the spooler");
    std::printf("Drew %s (%d x %d pixels) %s on the %d x %d page, %d x %d, and handed it to the spooler.\n",
                file.filename().c_str(), width, height, orientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait",
                pageWidth, pageHeight, drawWidth, drawHeight);
    return 0;
}
