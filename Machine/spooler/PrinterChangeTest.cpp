// Printer change notifications through the Win32 API against a spooler
// service in this process (in-process transport, real watcher threads).
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Machine/spooler/SpoolerControl.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/sync/Wait.h"

namespace {

// This is only the upper bound on a wait; a watch that never signals fails after it instead of
// hanging the test.
constexpr DWORD kSignalMs = 5000;   // the watcher thread's answer arrives well within this

// The options the status monitor asks for: the printer's name and DEVMODE.
struct NameAndDevModeOptions {
    // The object must not be copied or moved, because `type` points at `fields` and `options`
    // points at `type` inside the same object; each use builds its own local one.
    WORD fields[2] = {PRINTER_NOTIFY_FIELD_PRINTER_NAME, PRINTER_NOTIFY_FIELD_DEVMODE};
    PRINTER_NOTIFY_OPTIONS_TYPE type{PRINTER_NOTIFY_TYPE, 0, 0, 0, 2, fields};
    // Version 2 with one type of two fields. The refused-request test sets the version to 1 to get
    // ERROR_INVALID_PARAMETER.
    PRINTER_NOTIFY_OPTIONS options{2, PRINTER_NOTIFY_OPTIONS_REFRESH, 1, &type};
};

// What one FindNext gave: the change bits and the entries as values.
struct Taken {
    DWORD change = 0;
    DWORD flags = 0;
    std::vector<std::pair<WORD, std::u16string>> texts;   // field, text (DEVMODE: its size as text)
};

Taken TakeChanges(HANDLE change) {
    Taken t;
    void* info = nullptr;
    NameAndDevModeOptions o;
    // A failed FindNext is recorded and the function goes on with `info` still null, so the caller
    // gets zero bits and no entries rather than a crash.
    EXPECT_TRUE(FindNextPrinterChangeNotification(change, &t.change, &o.options, &info)) << GetLastError();
    if (auto* i = static_cast<PRINTER_NOTIFY_INFO*>(info)) {
        t.flags = i->Flags;
        for (DWORD k = 0; k < i->Count; ++k) {
            const auto& d = i->aData[k];
            EXPECT_EQ(d.Type, PRINTER_NOTIFY_TYPE);
            // DEVMODE entries keep only their byte count as decimal text (a 220-byte DEVMODE
            // becomes u"220"), so tests compare the size and not the bytes.
            if (d.Field == PRINTER_NOTIFY_FIELD_DEVMODE)
                t.texts.emplace_back(d.Field, Utf8ToUtf16(std::to_string(d.NotifyData.Data.cbBuf)));
            else
                t.texts.emplace_back(d.Field, std::u16string(WideView(static_cast<const WCHAR*>(d.NotifyData.Data.pBuf))));
        }
        // The entries have already been copied into `t` as values, so the block can be freed
        // before returning.
        EXPECT_TRUE(FreePrinterNotifyInfo(i));
    }
    return t;
}

class PrinterChangeTest : public ::testing::Test {
protected:
    // The service comes first, then the server on it and the transport on the server. Installing
    // the transport for the process routes every Win32 spooler call in the test to this server,
    // and the null name opens a handle on the server itself.
    void SetUp() override {
        m_service = std::make_unique<SpoolerService>();
        m_server = std::make_unique<SpoolerServer>(*m_service);
        m_transport = std::make_shared<IpcInProcessTransport>(*m_server);
        SetSpoolerTransport(m_transport);
        ASSERT_TRUE(OpenPrinterW(nullptr, &m_spooler, nullptr));
    }
    void TearDown() override {
        // Watches are closed before the handles they were made on, and the transport is taken away
        // only after every handle has been closed through it.
        for (HANDLE h : m_changes) EXPECT_TRUE(FindClosePrinterChangeNotification(h));
        for (HANDLE h : m_printers) ClosePrinter(h);
        ClosePrinter(m_spooler);
        SetSpoolerTransport(nullptr);
    }

    HANDLE Watch(HANDLE printer, DWORD filter, bool withFields = true) {
        NameAndDevModeOptions o;
        // Without fields the watch reports only change bits.
        HANDLE h = FindFirstPrinterChangeNotification(printer, filter, 0, withFields ? &o.options : nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
        // Only valid handles are kept, so TearDown never closes INVALID_HANDLE_VALUE.
        if (h != INVALID_HANDLE_VALUE) m_changes.push_back(h);
        return h;
    }

    // Adds a printer and keeps an all-access handle on it.
    HANDLE Add(std::u16string name) {
        // Every printer here shares one port and driver; only the name tells them apart.
        std::u16string port = u"USB001", driver = u"Varnel 770";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        EXPECT_NE(h, nullptr) << GetLastError();
        m_printers.push_back(h);
        return h;
    }

    static DWORD SetDword(HANDLE h, const char16_t* name, DWORD v) {
        // The value is written as a 4-byte REG_DWORD. The answer is the Win32 error, not a BOOL.
        return SetPrinterDataW(h, name, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }

    ScopedMachineRoot m_root;
    std::unique_ptr<SpoolerService> m_service;
    std::unique_ptr<SpoolerServer> m_server;
    std::shared_ptr<IpcInProcessTransport> m_transport;
    HANDLE m_spooler = nullptr;
    std::vector<HANDLE> m_changes;
    std::vector<HANDLE> m_printers;
};

TEST_F(PrinterChangeTest, TheServerWatchReportsAddedAndDeletedPrintersByName) {
    HANDLE change = Watch(m_spooler, PRINTER_CHANGE_ALL);
    // A zero timeout polls the handle: a fresh watch must not start out signalled.
    EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_TIMEOUT);

    HANDLE added = Add(u"Photo 770");
    ASSERT_EQ(WaitForSingleObject(change, kSignalMs), WAIT_OBJECT_0);
    Taken t = TakeChanges(change);
    EXPECT_EQ(t.change & PRINTER_CHANGE_ADD_PRINTER, PRINTER_CHANGE_ADD_PRINTER);
    // One printer gives exactly two entries, its name and its DEVMODE, in the order the options
    // list them.
    ASSERT_EQ(t.texts.size(), 2u);
    EXPECT_EQ(t.texts[0], std::make_pair(PRINTER_NOTIFY_FIELD_PRINTER_NAME, std::u16string(u"Photo 770")));
    EXPECT_EQ(t.texts[1].first, PRINTER_NOTIFY_FIELD_DEVMODE);
    EXPECT_NE(t.texts[1].second, u"0");
    // Taken: quiet until the next change.
    EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_TIMEOUT);

    ASSERT_TRUE(DeletePrinter(added));
    ASSERT_EQ(WaitForSingleObject(change, kSignalMs), WAIT_OBJECT_0);
    t = TakeChanges(change);
    EXPECT_EQ(t.change & PRINTER_CHANGE_DELETE_PRINTER, PRINTER_CHANGE_DELETE_PRINTER);
    // The add bit was taken by the earlier FindNext, so it must not come back with the deletion.
    EXPECT_EQ(t.change & PRINTER_CHANGE_ADD_PRINTER, 0u);
    ASSERT_FALSE(t.texts.empty());
    EXPECT_EQ(t.texts[0], std::make_pair(PRINTER_NOTIFY_FIELD_PRINTER_NAME, std::u16string(u"Photo 770")));
}

TEST_F(PrinterChangeTest, TheFilterAndTheWatchedPrinterDecideWhatSignals) {
    HANDLE first = Add(u"first");
    HANDLE additions = Watch(m_spooler, PRINTER_CHANGE_ADD_PRINTER);
    HANDLE onFirst = Watch(first, PRINTER_CHANGE_ALL);

    // Settings of the first printer: its own watch, not the additions' watch.
    ASSERT_EQ(SetDword(first, u"RIBBON_STATE", 2), ERROR_SUCCESS);
    ASSERT_EQ(WaitForSingleObject(onFirst, kSignalMs), WAIT_OBJECT_0);
    // Equality, not a mask: a data write on the first printer raises only the set-printer bit.
    EXPECT_EQ(TakeChanges(onFirst).change, PRINTER_CHANGE_SET_PRINTER);
    EXPECT_EQ(WaitForSingleObject(additions, 0), WAIT_TIMEOUT);

    // Another printer added: the additions' watch, not the first printer's.
    Add(u"second");
    HANDLE both[] = {onFirst, additions};
    // With waitAll FALSE the lowest signalled index is answered, so putting onFirst first proves
    // it stays quiet when the answer is index 1, the additions' watch.
    ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, kSignalMs), WAIT_OBJECT_0 + 1);
    Taken t = TakeChanges(additions);
    EXPECT_EQ(t.change, PRINTER_CHANGE_ADD_PRINTER);
    ASSERT_FALSE(t.texts.empty());
    EXPECT_EQ(t.texts[0].second, u"second");
    EXPECT_EQ(WaitForSingleObject(onFirst, 0), WAIT_TIMEOUT);
}

TEST_F(PrinterChangeTest, AValueWrittenAgainUnchangedIsNoChange) {
    HANDLE first = Add(u"first");
    HANDLE second = Add(u"second");
    // The first values are written before the watch exists, so only the writes that follow can
    // count as changes.
    ASSERT_EQ(SetDword(first, u"RIBBON_STATE", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(second, u"RIBBON_STATE", 1), ERROR_SUCCESS);
    HANDLE change = Watch(m_spooler, PRINTER_CHANGE_ALL);
    // A monitor saving the same settings on every poll, then one real change.
    for (int poll = 0; poll < 3; ++poll) ASSERT_EQ(SetDword(first, u"RIBBON_STATE", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(second, u"RIBBON_STATE", 2), ERROR_SUCCESS);
    ASSERT_EQ(WaitForSingleObject(change, kSignalMs), WAIT_OBJECT_0);
    Taken t = TakeChanges(change);
    EXPECT_EQ(t.change, PRINTER_CHANGE_SET_PRINTER);
    // Two entries are one printer's name and DEVMODE; a group for "first" would make four.
    ASSERT_EQ(t.texts.size(), 2u) << "only the printer whose value changed";
    EXPECT_EQ(t.texts[0].second, u"second");
    // The value itself is what was written.
    DWORD type = 0, value = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(first, u"RIBBON_STATE", &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
}

TEST_F(PrinterChangeTest, ChangesPileUpUntilTakenOnePrinterGroupEach) {
    HANDLE change = Watch(m_spooler, PRINTER_CHANGE_ALL);
    HANDLE p = Add(u"busy");
    // Each of the five values differs from the one before, so every write is a real change to
    // "busy".
    for (DWORD v = 0; v < 5; ++v) ASSERT_EQ(SetDword(p, u"RIBBON_STATE", v), ERROR_SUCCESS);
    Add(u"other");
    ASSERT_EQ(WaitForSingleObject(change, kSignalMs), WAIT_OBJECT_0);
    Taken t = TakeChanges(change);
    // The bits of all pending changes are ORed into one answer.
    EXPECT_EQ(t.change, PRINTER_CHANGE_ADD_PRINTER | PRINTER_CHANGE_SET_PRINTER);
    // Zero flags: nothing was dropped, since two printers are well within the pending limit.
    EXPECT_EQ(t.flags, 0u);
    // Six changes of "busy" are one group, then "other"'s.
    ASSERT_EQ(t.texts.size(), 4u);
    EXPECT_EQ(t.texts[0].second, u"busy");
    // Entries run two per printer, so index 0 is "busy"'s name and index 2 is "other"'s; indexes 1
    // and 3 are their DEVMODE sizes.
    EXPECT_EQ(t.texts[2].second, u"other");
}

TEST_F(PrinterChangeTest, TooManyPrintersBetweenTwoLooksAreMarkedDiscarded) {
    HANDLE change = Watch(m_spooler, PRINTER_CHANGE_ADD_PRINTER);
    // Three printers more than the pending limit are added before anyone looks.
    for (int i = 0; i < static_cast<int>(kMaxPendingPrinters) + 3; ++i) Add(Utf8ToUtf16("p" + std::to_string(i)));
    ASSERT_EQ(WaitForSingleObject(change, kSignalMs), WAIT_OBJECT_0);
    Taken t = TakeChanges(change);
    EXPECT_EQ(t.flags, PRINTER_NOTIFY_INFO_DISCARDED);
    // Only kMaxPendingPrinters groups of two entries survive, and the flag tells the caller that
    // the rest were dropped.
    EXPECT_EQ(t.texts.size(), 2 * kMaxPendingPrinters);
}

TEST_F(PrinterChangeTest, TheMachineIsToldHowManyWatchesLookAtTheWholeServer) {
    auto serverWatches = [&] {
        // 99 is a sentinel: a reply that never set the count would show as 99 rather than a
        // plausible 0.
        uint32_t n = 99;
        EXPECT_EQ(RemoteServerWatches(*m_transport, n), ERROR_SUCCESS);
        return n;
    };
    EXPECT_EQ(serverWatches(), 0u);
    HANDLE server = Watch(m_spooler, PRINTER_CHANGE_ALL);
    EXPECT_EQ(serverWatches(), 1u);
    // A printer's own watch is not one on the server.
    Watch(Add(u"Photo 770"), PRINTER_CHANGE_ALL);
    EXPECT_EQ(serverWatches(), 1u);
    ASSERT_TRUE(FindClosePrinterChangeNotification(server));
    // The handle is removed from the list, so TearDown does not close it a second time.
    std::erase(m_changes, server);
    EXPECT_EQ(serverWatches(), 0u);

    // Only the spooler's own user asks; a request with a payload is none.
    const uint16_t type = static_cast<uint16_t>(SpoolerControlMessage::eServerWatches);
    // The peer's user id is one past the process's effective uid, so the request comes from a
    // different user. It still gets a reply, but one that carries the refusal.
    const auto stranger = m_server->HandleRequest(IpcPeer{1, static_cast<uint32_t>(geteuid()) + 1, 1, false}, type, {});
    ServerWatchesReply reply;
    ASSERT_TRUE(stranger && DecodePayload(*stranger, reply));
    EXPECT_EQ(reply.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const uint8_t extra[] = {1};
    // One byte of payload is enough for the request to get no reply at all.
    EXPECT_FALSE(m_server->HandleRequest(IpcPeer{1, 0, 1, true}, type, extra));
}

TEST_F(PrinterChangeTest, RefusedRequests) {
    auto refused = [](HANDLE printer, DWORD filter, DWORD options, void* notifyOptions) {
        // The last error is reset first, so a stale code from an earlier call cannot pass for this
        // refusal.
        SetLastError(0);
        const HANDLE h = FindFirstPrinterChangeNotification(printer, filter, options, notifyOptions);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        return GetLastError();
    };
    NameAndDevModeOptions wrongVersion;
    wrongVersion.options.Version = 1;
    // A made-up handle value that no call returned.
    EXPECT_EQ(refused(reinterpret_cast<HANDLE>(0x4242), PRINTER_CHANGE_ALL, 0, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(refused(m_spooler, 0, 0, nullptr), ERROR_INVALID_PARAMETER);
    // Any nonzero value of the options argument is refused.
    EXPECT_EQ(refused(m_spooler, PRINTER_CHANGE_ALL, 1, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(refused(m_spooler, PRINTER_CHANGE_ALL, 0, &wrongVersion.options), ERROR_INVALID_PARAMETER);

    HANDLE p = Add(u"gone");
    ASSERT_TRUE(DeletePrinter(p));
    // A handle whose printer was deleted is refused with its own error, not as an unknown handle.
    EXPECT_EQ(refused(p, PRINTER_CHANGE_ALL, 0, nullptr), ERROR_PRINTER_DELETED);

    DWORD bits = 0;
    // A printer handle is not a change handle, so both FindNext and FindClose refuse it.
    EXPECT_FALSE(FindNextPrinterChangeNotification(m_spooler, &bits, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClosePrinterChangeNotification(m_spooler));
}

TEST_F(PrinterChangeTest, ClosingWhileTheWatcherWaitsEndsItAndFreesTheWatch) {
    // Closed with a wait outstanding at the service, and closed while
    // signalled (the watcher parked until the changes are taken).
    HANDLE waiting = FindFirstPrinterChangeNotification(m_spooler, PRINTER_CHANGE_ALL, 0, nullptr);
    HANDLE signalled = FindFirstPrinterChangeNotification(m_spooler, PRINTER_CHANGE_ALL, 0, nullptr);
    ASSERT_NE(waiting, INVALID_HANDLE_VALUE);
    ASSERT_NE(signalled, INVALID_HANDLE_VALUE);
    // The added printer gives a change to both watches on the server.
    Add(u"x");
    ASSERT_EQ(WaitForSingleObject(signalled, kSignalMs), WAIT_OBJECT_0);
    // This one is closed while it is still signalled and its changes have not been taken.
    EXPECT_TRUE(FindClosePrinterChangeNotification(signalled));
    EXPECT_TRUE(FindClosePrinterChangeNotification(waiting));
    DWORD bits = 0;
    // Once closed, the handle is unknown to FindNext.
    EXPECT_FALSE(FindNextPrinterChangeNotification(waiting, &bits, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A closed handle that was waited on is not a wait object any more.
    EXPECT_EQ(WaitForSingleObject(waiting, 0), WAIT_FAILED);
}

TEST_F(PrinterChangeTest, AWatchWhoseConnectionBreaksIsSignalledAndFindNextSaysItIsLost) {
    // The server's watch and a printer's, both on the connection that breaks
    // (as when the spooler restarts).
    HANDLE server = Watch(m_spooler, PRINTER_CHANGE_ADD_PRINTER);
    HANDLE printer = Add(u"x");
    HANDLE printerWatch = Watch(printer, PRINTER_CHANGE_SET_PRINTER);
    ASSERT_EQ(WaitForSingleObject(server, kSignalMs), WAIT_OBJECT_0);
    // The add is taken first, so from here on the server's watch can only be signalled by the loss
    // of the connection.
    TakeChanges(server);
    // This breaks the connection: to the client every handle and watch of the old one is gone.
    m_transport->Reconnect();
    for (HANDLE lost : {server, printerWatch}) {
        ASSERT_EQ(WaitForSingleObject(lost, kSignalMs), WAIT_OBJECT_0);
        DWORD bits = 0;
        EXPECT_FALSE(FindNextPrinterChangeNotification(lost, &bits, nullptr, nullptr));
        // Only a failure is required here; no particular error code is.
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
        // It stays signalled, so that a wait on it never hides the loss.
        EXPECT_EQ(WaitForSingleObject(lost, 0), WAIT_OBJECT_0);
    }
    // A watch set up anew, on a handle of the new connection, reports again.
    HANDLE fresh = nullptr;
    // m_spooler belongs to the old connection, so a new server handle is opened. It is kept in
    // m_printers so that TearDown closes it.
    ASSERT_TRUE(OpenPrinterW(nullptr, &fresh, nullptr));
    m_printers.push_back(fresh);
    HANDLE renewed = Watch(fresh, PRINTER_CHANGE_ADD_PRINTER);
    EXPECT_EQ(WaitForSingleObject(renewed, 0), WAIT_TIMEOUT);
    Add(u"y");
    ASSERT_EQ(WaitForSingleObject(renewed, kSignalMs), WAIT_OBJECT_0);
    EXPECT_EQ(TakeChanges(renewed).change & PRINTER_CHANGE_ADD_PRINTER, PRINTER_CHANGE_ADD_PRINTER);
}

}  // namespace

namespace {

// A connection that closes cancels its waits, those in progress and those
// that arrive after (a request read just before the close): none may block
// the server's stop.
TEST(PrinterChangeWatchesTest, CancelledSessionsNeverBlockAgain) {
    // The watch table is used directly, with no server or transport in between; sessions are plain
    // numbers.
    PrinterChangeWatches watches;
    uint64_t watch = 0;
    // A null printer name makes the watch cover the whole server.
    ASSERT_EQ(watches.Add(7, std::nullopt, PRINTER_CHANGE_ALL, {}, watch), ERROR_SUCCESS);
    std::thread waiting([&] { EXPECT_EQ(watches.Wait(7, watch), ERROR_OPERATION_ABORTED); });
    // Cancelling session 7 must return its blocked Wait with ERROR_OPERATION_ABORTED, or the join
    // below would hang.
    watches.CancelWaits(7);
    waiting.join();
    // A Wait that arrives after the cancel returns at once with the same error instead of
    // blocking.
    EXPECT_EQ(watches.Wait(7, watch), ERROR_OPERATION_ABORTED);
    // Another session's waits are untouched.
    uint64_t other = 0;
    ASSERT_EQ(watches.Add(8, std::nullopt, PRINTER_CHANGE_ALL, {}, other), ERROR_SUCCESS);
    // Session 8's server-wide watch sees an added printer of any name.
    watches.Post(u"P", PrinterRecord{}, PRINTER_CHANGE_ADD_PRINTER);
    EXPECT_EQ(watches.Wait(8, other), ERROR_SUCCESS);
    // Watch ids belong to their session: session 8 asking for session 7's watch gets an unknown
    // handle.
    EXPECT_EQ(watches.Wait(8, watch), ERROR_INVALID_HANDLE);
}

// Every client keeps a wait outstanding per watch: each ends for what
// concerns its own watch, and the others sleep on.
TEST(PrinterChangeWatchesTest, AWaitEndsForItsOwnWatchAndTheOthersWaitOn) {
    struct Case {
        const char* what;
        std::function<void(PrinterChangeWatches&, uint64_t)> act;  // on the first session's watch
        DWORD result;
    };
    const Case cases[] = {
        {"a change of its printer", [](auto& w, uint64_t) { w.Post(u"p", PrinterRecord{}, PRINTER_CHANGE_SET_PRINTER); },
         ERROR_SUCCESS},
        {"its watch closed", [](auto& w, uint64_t watch) { w.Close(1, watch); }, ERROR_INVALID_HANDLE},
        {"its session's waits cancelled", [](auto& w, uint64_t) { w.CancelWaits(1); }, ERROR_OPERATION_ABORTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterChangeWatches watches;
        uint64_t mine = 0, other = 0;
        // Each session watches its own printer, so a change posted for "p" must not wake "q"'s
        // waiter.
        ASSERT_EQ(watches.Add(1, u"p", PRINTER_CHANGE_ALL, {}, mine), ERROR_SUCCESS);
        ASSERT_EQ(watches.Add(2, u"q", PRINTER_CHANGE_ALL, {}, other), ERROR_SUCCESS);
        // Each Wait runs on its own thread and blocks until a post, a close or a cancel ends it.
        auto myWait = std::async(std::launch::async, [&] { return watches.Wait(1, mine); });
        auto otherWait = std::async(std::launch::async, [&] { return watches.Wait(2, other); });
        c.act(watches, mine);
        // Twenty seconds only bounds a hang; a woken wait is ready long before that.
        const bool ended = myWait.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!ended) {
            // Both sessions are cancelled before the assertion can return, because the destructor
            // of a std::async future blocks until its thread ends.
            watches.CancelWaits(1);
            watches.CancelWaits(2);
        }
        ASSERT_TRUE(ended) << "the wait was never woken";
        EXPECT_EQ(myWait.get(), c.result);
        // A zero-length wait checks that the other session is still blocked after the action on
        // the first.
        EXPECT_EQ(otherWait.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        // Posting for "q" wakes the other waiter, so its future can be read and the next case
        // starts clean.
        watches.Post(u"q", PrinterRecord{}, PRINTER_CHANGE_SET_PRINTER);
        EXPECT_EQ(otherWait.get(), ERROR_SUCCESS);
    }
}

}  // namespace
