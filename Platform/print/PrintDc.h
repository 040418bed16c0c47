// Printing through GDI: a printer DC that an application draws its pages on
// and the document calls around them. The DC draws each page on a page of
// its own (so what was drawn can be read back) and records the drawing
// calls; every finished page goes into the printer's spooler job as a page
// of the spool file (SpoolFile.h), which the spooler's print processor plays
// into the printer driver.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/gdi/GdiTypes.h"
#include "Platform/spooler/DevMode.h"

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;    // must be null: documents go to the printer
    LPCWSTR lpszDatatype;  // ignored: the DC spools its own form
    DWORD fwType;
};
using LPDOCINFOW = DOCINFOW*;

constexpr int SP_ERROR = -1;

// A DC for the printer named `device` (`driver` and `port` are not used)
// with the printer's default DEVMODE and the settings `devmode` sets (its
// dmFields) over it. Null with the last error when the printer cannot be
// opened. GetDeviceCaps answers the printer's page (PrinterDescription.h).
HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode);

// Takes new settings for the pages that follow; the page size follows the
// orientation. Refused (null) inside a page. Answers `hdc`.
HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* devmode);

// The job id (> 0), or SP_ERROR with the last error: not a printer DC, a
// document already started, an output file asked for, or the spooler
// refused the job.
int WINAPI StartDocW(HDC hdc, const DOCINFOW* docInfo);
// > 0, or SP_ERROR: outside a document, or inside a page already.
int WINAPI StartPage(HDC hdc);
// Sends the page to the spooler. > 0, or SP_ERROR: no page started, or the
// spooler refused it.
int WINAPI EndPage(HDC hdc);
// Ends the document (and a page left open); the job may print. > 0 or SP_ERROR.
int WINAPI EndDoc(HDC hdc);
// Deletes the document's job. > 0 or SP_ERROR.
int WINAPI AbortDoc(HDC hdc);

// For tests: whether `hdc` is a printer DC, and the DEVMODE it prints with
// (the public part and the driver's bytes behind it).
bool IsPrinterDc(HDC hdc);
std::optional<std::vector<uint8_t>> PrinterDcDevmode(HDC hdc);
