// The spooler service's change-notification messages: every decoder
// round-trips what it accepts, and the changes a service reports reach the
// caller of FindNextPrinterChangeNotification laid out in one block. Checks:
// a reply that does not decode, or names an error, fails the call; one that
// does gives its change bits, and its entries in order with each entry's
// bytes inside the block.
//
// Input: the payload of the reply to FindNextPrinterChangeNotification.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PayloadRoundTrip.h"
#include "ScriptedSpooler.h"
#include "Platform/spooler/ChangeProtocol.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolNotify.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

uint16_t Type(ChangeMessage m) { return static_cast<uint16_t>(m); }

// A watch at the scripted service; its waits end at once with a change, so
// the watch stays as it is until it is closed (a wait that failed would mark
// it lost, and FindNext would fail whatever the reply).
ScriptedSpooler& Watching() {
    static ScriptedSpooler& spooler = [] () -> ScriptedSpooler& {
        ScriptedSpooler& s = TheScriptedSpooler();
        s.Answer(Type(ChangeMessage::eFindFirstChange), WatchReply{0, 9});
        s.Answer(Type(ChangeMessage::eWaitChange), WatchErrorReply{0});
        s.Answer(Type(ChangeMessage::eFindCloseChange), WatchErrorReply{0});
        return s;
    }();
    return spooler;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> payload(data, size);
    CheckRoundTrip<FindFirstChangeRequest>(payload);
    CheckRoundTrip<WatchReply>(payload);
    CheckRoundTrip<WatchRequest>(payload);
    CheckRoundTrip<WatchErrorReply>(payload);
    CheckRoundTrip<ChangeEntry>(payload);
    CheckRoundTrip<FindNextChangeReply>(payload);

    ScriptedSpooler& spooler = Watching();
    spooler.Answer(Type(ChangeMessage::eFindNextChange), std::vector<uint8_t>(payload.begin(), payload.end()));
    HANDLE printer = nullptr;
    Check(OpenPrinterW(u"Varnel Photo Printer 770", &printer, nullptr));
    HANDLE watch = FindFirstPrinterChangeNotification(printer, PRINTER_CHANGE_PRINTER, 0, nullptr);
    Check(watch != INVALID_HANDLE_VALUE);

    FindNextChangeReply expected;
    const bool answers = DecodePayload(payload, expected) && expected.error == 0;
    DWORD change = 0;
    void* info = nullptr;
    Check(FindNextPrinterChangeNotification(watch, &change, nullptr, &info) == (answers ? TRUE : FALSE));
    if (answers) {
        Check(change == expected.change);
        Check((info != nullptr) == (!expected.entries.empty() || expected.flags != 0));
        if (info) {
            const auto* notify = static_cast<const PRINTER_NOTIFY_INFO*>(info);
            Check(notify->Flags == expected.flags && notify->Count == expected.entries.size());
            for (size_t i = 0; i < expected.entries.size(); ++i) {
                const ChangeEntry& e = expected.entries[i];
                const PRINTER_NOTIFY_INFO_DATA& d = (notify->aData + 0)[i];
                Check(d.Type == e.type && d.Field == e.field && d.Id == e.id);
                if (!e.isData) {
                    Check(d.NotifyData.adwData[0] == e.numbers[0] && d.NotifyData.adwData[1] == e.numbers[1]);
                } else {
                    // ASan checks that the bytes lie in the block.
                    Check(d.NotifyData.Data.cbBuf == e.data.size());
                    Check(e.data.empty() || std::memcmp(d.NotifyData.Data.pBuf, e.data.data(), e.data.size()) == 0);
                }
            }
            Check(FreePrinterNotifyInfo(static_cast<PPRINTER_NOTIFY_INFO>(info)));
        }
    } else {
        Check(info == nullptr);
    }
    Check(FindClosePrinterChangeNotification(watch));
    Check(ClosePrinter(printer));
    return 0;
}
