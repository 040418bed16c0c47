// Replies of the spooler service (another process) through the spooler API
// that the programs call: GetPrinterW, EnumPrintersW, GetJobW and EnumJobsW
// decode the reply and lay its records out in the caller's buffer. Checks:
// a reply that does not decode fails the call; one that does asks for a
// size, and in a buffer of exactly that size every text and DEVMODE lies
// inside the buffer and holds the record's value; a job record reads back
// as it was laid out. Every reply decoder also round-trips what it accepts.
//
// Input: byte 0 picks the call (bits 0-1) and its level (bit 2); the rest
// is the reply's payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PayloadRoundTrip.h"
#include "ScriptedSpooler.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/spooler/JobInfoLayout.h"
#include "Platform/spooler/JobProtocol.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolJobs.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

using Buffer = std::vector<uint8_t>;

// A laid-out text: inside the buffer, terminated there, and the record's
// text up to its first NUL (a text's own NUL ends it for the caller).
void CheckText(LPCWSTR text, std::u16string_view expected, const Buffer& buffer) {
    Check(text != nullptr && InBuffer(text, (expected.size() + 1) * sizeof(WCHAR), buffer));
    Check(WideView(text) == WideView(std::u16string(expected).c_str()));
}

void CheckDevMode(const void* devMode, const std::vector<uint8_t>& expected, const Buffer& buffer) {
    if (expected.empty()) return Check(devMode == nullptr);
    Check(InBuffer(devMode, expected.size(), buffer) && std::memcmp(devMode, expected.data(), expected.size()) == 0);
}

void CheckPrinter(DWORD level, const uint8_t* at, const PrinterRecord& p, const Buffer& buffer) {
    if (level == 1) {
        PRINTER_INFO_1W s;
        std::memcpy(&s, at, sizeof s);
        CheckText(s.pName, p.name, buffer);
        CheckText(s.pComment, p.comment, buffer);
        Check(s.pDescription && InBuffer(s.pDescription, sizeof(WCHAR), buffer));
    } else if (level == 2) {
        PRINTER_INFO_2W s;
        std::memcpy(&s, at, sizeof s);
        CheckText(s.pPrinterName, p.name, buffer);
        CheckText(s.pPortName, p.portName, buffer);
        CheckText(s.pDriverName, p.driverName, buffer);
        CheckText(s.pParameters, p.parameters, buffer);
        CheckDevMode(s.pDevMode, p.devMode, buffer);
        Check(s.Status == p.status && s.cJobs == p.jobs);
    } else {
        PRINTER_INFO_8W s;
        std::memcpy(&s, at, sizeof s);
        CheckDevMode(s.pDevMode, p.devMode, buffer);
    }
}

void CheckJob(DWORD level, const uint8_t* at, const JobRecord& j, const Buffer& buffer) {
    JobRecord back;
    Check(UnpackJobInfo(level, at, back));
    auto cut = [](const std::u16string& s, size_t limit) {
        return std::u16string(WideView(s.c_str()).substr(0, limit));
    };
    Check(back.jobId == j.jobId && back.status == j.status && back.pagesPrinted == j.pagesPrinted);
    Check(back.document == cut(j.document, kMaxDocumentNameChars));
    Check(back.statusText.has_value() == j.statusText.has_value());
    if (j.statusText) Check(*back.statusText == cut(*j.statusText, kMaxJobStatusChars));
    if (level == 2) {
        JOB_INFO_2W s;
        std::memcpy(&s, at, sizeof s);
        CheckText(s.pPrinterName, j.printerName, buffer);
        CheckText(s.pDriverName, j.driverName, buffer);
        CheckDevMode(s.pDevMode, j.devMode, buffer);
    }
}

// Calls `call` for the size, then with a buffer of exactly that size.
// Answers the buffer, or nothing when the call failed.
template <class Call>
std::optional<Buffer> SizeThenFill(Call call) {
    DWORD needed = 0;
    if (call(nullptr, 0, &needed)) return Buffer();
    // A service that answers "insufficient buffer" itself names no size.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return std::nullopt;
    Buffer buffer(needed);
    DWORD again = 0;
    Check(call(buffer.data(), needed, &again) && again == needed);
    return buffer;
}

template <class Reply>
bool Decodes(std::span<const uint8_t> payload, Reply& reply) {
    return DecodePayload(payload, reply) && reply.error == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> payload(data + 1, size - 1);
    CheckRoundTrip<GetPrinterReply>(payload);
    CheckRoundTrip<EnumPrintersReply>(payload);
    CheckRoundTrip<HandleReply>(payload);
    CheckRoundTrip<ErrorReply>(payload);
    CheckRoundTrip<GetPrinterDataReply>(payload);
    CheckRoundTrip<JobIdReply>(payload);
    CheckRoundTrip<WritePrinterReply>(payload);
    CheckRoundTrip<JobReply>(payload);
    CheckRoundTrip<JobsReply>(payload);

    ScriptedSpooler& spooler = TheScriptedSpooler();
    const unsigned call = data[0] & 3;
    const bool high = (data[0] & 4) != 0;
    const std::vector<uint8_t> reply(payload.begin(), payload.end());
    HANDLE printer = nullptr;
    std::u16string name = u"Varnel Photo Printer 770";
    Check(OpenPrinterW(name.c_str(), &printer, nullptr));

    if (call == 0) {
        const DWORD level = high ? 2 : ((data[0] & 8) ? 8 : 1);
        spooler.Answer(static_cast<uint16_t>(SpoolerMessage::eGetPrinter), reply);
        GetPrinterReply expected;
        const auto buffer = SizeThenFill([&](LPBYTE b, DWORD n, LPDWORD needed) {
            return GetPrinterW(printer, level, b, n, needed);
        });
        Check(buffer.has_value() == Decodes(payload, expected));
        if (buffer) CheckPrinter(level, buffer->data(), expected.printer, *buffer);
    } else if (call == 1) {
        const DWORD level = high ? 2 : 1;
        spooler.Answer(static_cast<uint16_t>(SpoolerMessage::eEnumPrinters), reply);
        EnumPrintersReply expected;
        DWORD returned = 0;
        const auto buffer = SizeThenFill([&](LPBYTE b, DWORD n, LPDWORD needed) {
            return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, b, n, needed, &returned);
        });
        Check(buffer.has_value() == Decodes(payload, expected));
        if (buffer) {
            Check(returned == expected.printers.size());
            const size_t stride = level == 1 ? sizeof(PRINTER_INFO_1W) : sizeof(PRINTER_INFO_2W);
            for (size_t i = 0; i < expected.printers.size(); ++i)
                CheckPrinter(level, buffer->data() + i * stride, expected.printers[i], *buffer);
        }
    } else {
        const DWORD level = high ? 2 : 1;
        const size_t stride = level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
        if (call == 2) {
            spooler.Answer(static_cast<uint16_t>(JobMessage::eGetJob), reply);
            JobReply expected;
            const auto buffer = SizeThenFill([&](LPBYTE b, DWORD n, LPDWORD needed) {
                return GetJobW(printer, 1, level, b, n, needed);
            });
            Check(buffer.has_value() == Decodes(payload, expected));
            if (buffer) CheckJob(level, buffer->data(), expected.job, *buffer);
        } else {
            spooler.Answer(static_cast<uint16_t>(JobMessage::eEnumJobs), reply);
            JobsReply expected;
            DWORD returned = 0;
            const auto buffer = SizeThenFill([&](LPBYTE b, DWORD n, LPDWORD needed) {
                return EnumJobsW(printer, 0, 256, level, b, n, needed, &returned);
            });
            Check(buffer.has_value() == Decodes(payload, expected));
            if (buffer) {
                Check(returned == expected.jobs.size());
                for (size_t i = 0; i < expected.jobs.size(); ++i)
                    CheckJob(level, buffer->data() + i * stride, expected.jobs[i], *buffer);
            }
        }
    }
    Check(ClosePrinter(printer));
    return 0;
}
