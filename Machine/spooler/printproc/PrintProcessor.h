// The spooler's print processor for documents a printer DC spooled as page
// records (Platform/print/SpoolFile.h): it plays each page's drawing calls
// onto a page of the printer's size and hands the page to the printer
// driver's core, which runs the rendering plug-in; the job stream the
// plug-in writes goes on to `output` (the port, through the printer's
// language monitor).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "Machine/spooler/drivercore/DriverCore.h"

class PrintProcessor {
public:
    explicit PrintProcessor(DriverCoreOptions options = {}) : m_options(std::move(options)) {}

    // Whether a job of this data type is one for the processor.
    static bool HandlesDatatype(std::u16string_view datatype);

    // Prints the whole spooled document of job `jobId` on the printer.
    // Nothing is written for data that is not a complete, well-formed spool
    // file (ERROR_INVALID_DATA), a printer that cannot be opened (its error)
    // or a driver that does not load (its error). A page the plug-in could
    // not write whole ends the document there: ERROR_WRITE_FAULT.
    //
    // New settings between pages (the application's ResetDC) give the
    // document a new PDEV, and the new PDEV hears StartDoc again before its
    // first page: a PDEV made by a reset has no page planes until a document
    // starts on it.
    DWORD PrintDocument(std::u16string_view printerName, DWORD jobId, std::span<const uint8_t> data,
                        const SpoolSink& output);

private:
    DriverCoreOptions m_options;
};
