// The spooler service and its server half on their own: sessions, the rule
// for whom to believe, malformed requests, persistence, threads.
#include "Machine/spooler/SpoolerService.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "Machine/spooler/SpoolerServer.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/spooler/Winspool.h"

namespace {

constexpr char16_t kPrinter[] = u"Varnel Photo Printer 770";

PrinterRecord Printer(std::u16string name) {
    PrinterRecord p;
    p.name = std::move(name);
    p.portName = u"USB001";
    p.driverName = u"Varnel 770";
    return p;
}

class SpoolerServiceTest : public ::testing::Test {
protected:
    void SetUp() override { SetStandardUser(false); }

    // Returns the number of the handle it just closed, so a caller can compare it with handles
    // issued later; every test that uses it starts with that handle already closed.
    uint64_t AddAndClose(SpoolerService& s, std::u16string name) {
        uint64_t h = 0;
        EXPECT_EQ(s.AddPrinter(kAdmin, std::nullopt, 2, Printer(std::move(name)), h), ERROR_SUCCESS);
        EXPECT_EQ(s.ClosePrinter(kAdmin, h), ERROR_SUCCESS);
        return h;
    }

    // Two separate sessions, 1 and 2; neither claims a standard user's rights, so both may ask for
    // full access.
    static constexpr SpoolerCaller kAdmin{1, false};
    static constexpr SpoolerCaller kOther{2, false};
    // Held for the whole test, so two services built one after the other in the same test see the
    // same stored printers.
    ScopedMachineRoot m_root;
};

TEST_F(SpoolerServiceTest, HandlesBelongToTheirSession) {
    SpoolerService s;
    AddAndClose(s, kPrinter);
    uint64_t mine = 0;
    // Full access is granted here only because kAdmin does not claim standard rights.
    ASSERT_EQ(s.OpenPrinter(kAdmin, std::u16string(kPrinter), PrinterDefaults{std::nullopt, {}, PRINTER_ALL_ACCESS},
                            mine),
              ERROR_SUCCESS);
    // Another session cannot use, or close, a handle it did not open.
    PrinterRecord record;
    EXPECT_EQ(s.GetPrinter(kOther, mine, 2, record), ERROR_INVALID_HANDLE);
    EXPECT_EQ(s.SetPrinterData(kOther, mine, std::nullopt, u"X", REG_DWORD, std::vector<uint8_t>(4)),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(s.ClosePrinter(kOther, mine), ERROR_INVALID_HANDLE);
    EXPECT_EQ(s.GetPrinter(kAdmin, mine, 2, record), ERROR_SUCCESS);
    // No handle with this number was issued, so it is refused like another session's handle.
    EXPECT_EQ(s.GetPrinter(kAdmin, mine + 1000, 2, record), ERROR_INVALID_HANDLE);

    uint64_t second = 0, other = 0;
    // No name opens the print server; that handle counts in OpenHandles just like a printer
    // handle.
    ASSERT_EQ(s.OpenPrinter(kAdmin, std::nullopt, std::nullopt, second), ERROR_SUCCESS);
    ASSERT_EQ(s.OpenPrinter(kOther, std::u16string(kPrinter), std::nullopt, other), ERROR_SUCCESS);
    // Three open handles: mine, second (the server handle) and other. The handle from AddAndClose
    // is already closed.
    EXPECT_EQ(s.OpenHandles(), 3u);
    s.CloseSession(kAdmin.session);
    // Ending session 1 drops both of its handles, mine and second, and leaves only other.
    EXPECT_EQ(s.OpenHandles(), 1u);
    EXPECT_EQ(s.GetPrinter(kAdmin, mine, 2, record), ERROR_INVALID_HANDLE);
    EXPECT_EQ(s.GetPrinter(kOther, other, 2, record), ERROR_SUCCESS);
}

TEST_F(SpoolerServiceTest, ASessionCannotHoardHandles) {
    SpoolerService s;
    AddAndClose(s, kPrinter);
    uint64_t h = 0;
    // Fills session 1 to exactly kMaxHandlesPerSession. The limit is counted per session, so
    // kOther's next open still succeeds.
    for (size_t i = 0; i < SpoolerService::kMaxHandlesPerSession; ++i)
        ASSERT_EQ(s.OpenPrinter(kAdmin, std::u16string(kPrinter), std::nullopt, h), ERROR_SUCCESS);
    EXPECT_EQ(s.OpenPrinter(kAdmin, std::u16string(kPrinter), std::nullopt, h), ERROR_NOT_ENOUGH_MEMORY);
    // Others are not affected.
    EXPECT_EQ(s.OpenPrinter(kOther, std::u16string(kPrinter), std::nullopt, h), ERROR_SUCCESS);
}

TEST_F(SpoolerServiceTest, HandleNumbersDoNotRepeatAcrossRestarts) {
    uint64_t first = 0, second = 0;
    {
        SpoolerService s;
        // This is the handle number the first service gave out before it was destroyed.
        first = AddAndClose(s, kPrinter);
    }
    SpoolerService s;
    ASSERT_EQ(s.OpenPrinter(kAdmin, std::u16string(kPrinter), std::nullopt, second), ERROR_SUCCESS);
    EXPECT_NE(first, second);
    // The restarted service must not hand out the old number or the one right after it, so a stale
    // client handle cannot name a new one.
    EXPECT_NE(first + 1, second);
}

TEST_F(SpoolerServiceTest, PrintersAndTheirDataSurviveARestart) {
    {
        SpoolerService s;
        PrinterRecord p = Printer(kPrinter);
        p.comment = u"desk";
        p.attributes = PRINTER_ATTRIBUTE_WORK_OFFLINE;
        p.priority = 5;
        uint64_t h = 0;
        ASSERT_EQ(s.AddPrinter(kAdmin, std::nullopt, 2, p, h), ERROR_SUCCESS);
        const std::vector<uint8_t> one{1, 0, 0, 0};
        ASSERT_EQ(s.SetPrinterData(kAdmin, h, std::nullopt, u"SHOW_STATUS", REG_DWORD, one), ERROR_SUCCESS);
        ASSERT_EQ(s.SetPrinterData(kAdmin, h, std::u16string(u"PnPData\\Deep"), u"Id", REG_BINARY, one),
                  ERROR_SUCCESS);
        // The status is set here only to show that it is not stored. The service after the restart
        // reports 0.
        ASSERT_TRUE(s.SetPrinterStatus(kPrinter, PRINTER_STATUS_BUSY));
        AddAndClose(s, u"Second");
    }
    SpoolerService s;
    std::vector<PrinterRecord> printers;
    ASSERT_EQ(s.EnumPrinters(kAdmin, PRINTER_ENUM_LOCAL, std::nullopt, 2, printers), ERROR_SUCCESS);
    ASSERT_EQ(printers.size(), 2u);
    // Index 1, because the map keeps printers in folded-name order and "Second" sorts before
    // kPrinter's name.
    EXPECT_EQ(printers[1].name, kPrinter);
    EXPECT_EQ(printers[1].comment, u"desk");
    EXPECT_EQ(printers[1].portName, u"USB001");
    EXPECT_EQ(printers[1].printProcessor, u"WinPrint");
    // The service adds PRINTER_ATTRIBUTE_LOCAL to the stored attributes.
    EXPECT_EQ(printers[1].attributes, PRINTER_ATTRIBUTE_WORK_OFFLINE | PRINTER_ATTRIBUTE_LOCAL);
    EXPECT_EQ(printers[1].priority, 5u);
    // No DEVMODE was given, so the printer got a default one of exactly sizeof(DEVMODEW) bytes.
    EXPECT_EQ(printers[1].devMode.size(), sizeof(DEVMODEW));
    // Status is the port's present state, not a setting.
    EXPECT_EQ(printers[1].status, 0u);

    uint64_t h = 0;
    ASSERT_EQ(s.OpenPrinter(kAdmin, std::u16string(kPrinter), std::nullopt, h), ERROR_SUCCESS);
    GetPrinterDataReply reply;
    // Value names are matched on their folded form, so the lower-case spelling finds SHOW_STATUS.
    // A capacity of 4 exactly fits the REG_DWORD.
    ASSERT_EQ(s.GetPrinterData(kAdmin, h, std::nullopt, u"show_status", 4, reply), ERROR_SUCCESS);
    EXPECT_EQ(reply.type, REG_DWORD);
    EXPECT_EQ(reply.data, (std::vector<uint8_t>{1, 0, 0, 0}));
    // Key paths are folded too, including the nested "PnPData\\Deep".
    ASSERT_EQ(s.GetPrinterData(kAdmin, h, std::u16string(u"pnpdata\\deep"), u"Id", 4, reply), ERROR_SUCCESS);
    EXPECT_EQ(reply.type, REG_BINARY);
}

// The service sees a DEVMODE as bytes from the client: its size fields must
// agree with how many bytes came.
TEST_F(SpoolerServiceTest, DevModesThatDisagreeWithTheirSizeAreRefused) {
    SpoolerService s;
    struct Case {
        size_t bytes;
        WORD dmSize;
        WORD dmDriverExtra;
        DWORD result;
    };
    // Rows one to three fail because dmSize + dmDriverExtra does not equal the byte count:
    // 220+0xFFFF, 200+0 and 220+4 against 220, 220 and 230 bytes. Row four agrees but is refused.
    // Row five is one byte over kMaxDevModeBytes. The last two agree exactly, including the row at
    // the limit.
    const Case cases[] = {
        {220, 220, 0xFFFF, ERROR_INVALID_PARAMETER},
        {220, 200, 0, ERROR_INVALID_PARAMETER},
        {230, 220, 4, ERROR_INVALID_PARAMETER},
        {60, 60, 0, ERROR_INVALID_PARAMETER},
        {kMaxDevModeBytes + 1, 220, WORD(kMaxDevModeBytes + 1 - 220), ERROR_INVALID_PARAMETER},
        {224, 220, 4, ERROR_SUCCESS},
        {kMaxDevModeBytes, 220, WORD(kMaxDevModeBytes - 220), ERROR_SUCCESS},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case names its printer "Pa", "Pb" and so on, so the accepted cases do not clash
        // with one another.
        PrinterRecord p = Printer(u"P" + std::u16string(1, char16_t(u'a' + n++)));
        // The buffer is made at least sizeof(DEVMODEW) bytes long so both size fields can be
        // written. It is then cut to c.bytes, which in the 60-byte case cuts off the size fields
        // themselves.
        p.devMode.assign(std::max(c.bytes, sizeof(DEVMODEW)), 0);
        std::memcpy(p.devMode.data() + offsetof(DEVMODEW, dmSize), &c.dmSize, 2);
        std::memcpy(p.devMode.data() + offsetof(DEVMODEW, dmDriverExtra), &c.dmDriverExtra, 2);
        p.devMode.resize(c.bytes);
        uint64_t h = 0;
        EXPECT_EQ(s.AddPrinter(kAdmin, std::nullopt, 2, p, h), c.result) << c.bytes << " " << c.dmSize;
        uint64_t opened = 0;
        // kPrinter is never installed in this test. A bad DEVMODE is therefore refused before the
        // name is looked up, and a good one gets as far as the lookup and fails there with
        // ERROR_INVALID_PRINTER_NAME.
        EXPECT_EQ(s.OpenPrinter(kAdmin, std::u16string(kPrinter), PrinterDefaults{std::nullopt, p.devMode, 0}, opened),
                  c.result == ERROR_SUCCESS ? ERROR_INVALID_PRINTER_NAME : ERROR_INVALID_PARAMETER);
    }
}

TEST_F(SpoolerServiceTest, ValueSizesAreBounded) {
    SpoolerService s;
    uint64_t h = 0;
    ASSERT_EQ(s.AddPrinter(kAdmin, std::nullopt, 2, Printer(kPrinter), h), ERROR_SUCCESS);
    std::vector<uint8_t> big(kMaxPrinterDataBytes, 0x5A);
    // A value of exactly kMaxPrinterDataBytes is accepted. One byte more, or a name one character
    // past kMaxPrinterDataNameChars, is refused.
    ASSERT_EQ(s.SetPrinterData(kAdmin, h, std::nullopt, u"BIG", REG_BINARY, big), ERROR_SUCCESS);
    big.push_back(0);
    EXPECT_EQ(s.SetPrinterData(kAdmin, h, std::nullopt, u"BIGGER", REG_BINARY, big), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(s.SetPrinterData(kAdmin, h, std::nullopt, std::u16string(kMaxPrinterDataNameChars + 1, u'n'), REG_DWORD,
                               std::vector<uint8_t>(4)),
              ERROR_INVALID_PARAMETER);
    GetPrinterDataReply reply;
    // The largest DWORD capacity is accepted, and the whole stored value comes back.
    EXPECT_EQ(s.GetPrinterData(kAdmin, h, std::nullopt, u"BIG", 0xFFFFFFFF, reply), ERROR_SUCCESS);
    EXPECT_EQ(reply.data.size(), kMaxPrinterDataBytes);
}

// Whom the server believes: the peer's kernel-given uid decides whether a
// claim of administrator rights counts; a claim of standard rights always does.
TEST_F(SpoolerServiceTest, TheServerBelievesOnlyWhatTheKernelVouchesFor) {
    SpoolerService s;
    AddAndClose(s, kPrinter);
    SpoolerServer server(s);
    const uint32_t self = static_cast<uint32_t>(geteuid());
    // Any uid other than the test's own or root; 4243 is used only if the test itself runs as
    // 4242.
    const uint32_t stranger = self == 4242 ? 4243 : 4242;
    struct Case {
        const char* what;
        IpcPeer peer;
        bool claimsStandard;
        bool getsAllAccess;
    };
    const Case cases[] = {
        {"same user, admin claim", {10, self, 1, false}, false, true},
        {"same user, standard claim", {11, self, 1, false}, true, false},
        {"root, admin claim", {12, 0, 1, false}, false, true},
        {"stranger, admin claim", {13, stranger, 1, false}, false, false},
        {"stranger, standard claim", {14, stranger, 1, false}, true, false},
        {"in process, admin claim", {15, stranger, 1, true}, false, true},
    };
    for (const auto& c : cases) {
        // Vouched means in process, the same uid as the server, or uid 0. A stranger's claim of
        // administrator rights is not vouched.
        EXPECT_EQ(SpoolerServer::VouchedAdministrator(c.peer), c.peer.inProcess || c.peer.uid == self || c.peer.uid == 0)
            << c.what;
        OpenPrinterRequest open{std::u16string(kPrinter), PrinterDefaults{std::nullopt, {}, PRINTER_ALL_ACCESS},
                                c.claimsStandard};
        auto reply = server.HandleRequest(c.peer, static_cast<uint16_t>(SpoolerMessage::eOpenPrinter),
                                          EncodePayload(open));
        ASSERT_TRUE(reply) << c.what;
        HandleReply opened;
        ASSERT_TRUE(DecodePayload(*reply, opened)) << c.what;
        // Full access needs both a vouched peer and no claim of standard rights. Claiming standard
        // rights always lowers what the peer gets, even for a vouched one.
        EXPECT_EQ(opened.error, c.getsAllAccess ? ERROR_SUCCESS : ERROR_ACCESS_DENIED) << c.what;

        // The read-only handle is there for everyone.
        open.defaults->desiredAccess = PRINTER_READ;
        reply = server.HandleRequest(c.peer, static_cast<uint16_t>(SpoolerMessage::eOpenPrinter), EncodePayload(open));
        ASSERT_TRUE(reply && DecodePayload(*reply, opened)) << c.what;
        EXPECT_EQ(opened.error, ERROR_SUCCESS) << c.what;

        AddPrinterRequest add{std::nullopt, 2, Printer(u"New"), c.claimsStandard};
        reply = server.HandleRequest(c.peer, static_cast<uint16_t>(SpoolerMessage::eAddPrinter), EncodePayload(add));
        ASSERT_TRUE(reply && DecodePayload(*reply, opened)) << c.what;
        // AddPrinter follows the same rule as the full-access open: only an administrator who is
        // vouched and does not claim standard rights may add a printer.
        EXPECT_EQ(opened.error, c.getsAllAccess ? ERROR_SUCCESS : ERROR_ACCESS_DENIED) << c.what;
        if (opened.error == ERROR_SUCCESS) {
            // Leave the name free for the next case.
            PrinterHandleRequest del{opened.handle};
            server.HandleRequest(c.peer, static_cast<uint16_t>(SpoolerMessage::eDeletePrinter), EncodePayload(del));
        }
        // Disconnecting closes whatever the case still holds, including the read-only handle. The
        // count after the loop proves that no case left a handle behind.
        server.OnDisconnect(c.peer);
    }
    EXPECT_EQ(s.OpenHandles(), 0u);
}

TEST_F(SpoolerServiceTest, MalformedRequestsCloseTheConnection) {
    SpoolerService s;
    SpoolerServer server(s);
    const IpcPeer peer{20, static_cast<uint32_t>(geteuid()), 1, false};
    const std::vector<std::pair<SpoolerMessage, std::vector<uint8_t>>> good = {
        {SpoolerMessage::eOpenPrinter, EncodePayload(OpenPrinterRequest{std::u16string(u"P"), std::nullopt, false})},
        {SpoolerMessage::eClosePrinter, EncodePayload(PrinterHandleRequest{1})},
        {SpoolerMessage::eDeletePrinter, EncodePayload(PrinterHandleRequest{1})},
        {SpoolerMessage::eGetPrinter, EncodePayload(GetPrinterRequest{1, 2})},
        {SpoolerMessage::eEnumPrinters, EncodePayload(EnumPrintersRequest{2, std::nullopt, 2})},
        {SpoolerMessage::eGetPrinterData, EncodePayload(GetPrinterDataRequest{1, std::nullopt, u"X", 4})},
        {SpoolerMessage::eSetPrinterData, EncodePayload(SetPrinterDataRequest{1, std::nullopt, u"X", 4, {1}})},
        {SpoolerMessage::eDeletePrinterData, EncodePayload(DeletePrinterDataRequest{1, std::nullopt, u"X"})},
        {SpoolerMessage::eAddPrinter, EncodePayload(AddPrinterRequest{std::nullopt, 2, Printer(u"P"), false})},
    };
    for (const auto& [type, payload] : good) {
        const auto t = static_cast<uint16_t>(type);
        // A well-formed payload always gets a reply, even though handle 1 or printer "P" may not
        // exist; the error travels inside the reply. A payload one byte short or one byte long
        // gets no reply at all.
        EXPECT_TRUE(server.HandleRequest(peer, t, payload)) << t;
        auto cut = payload;
        cut.pop_back();
        EXPECT_FALSE(server.HandleRequest(peer, t, cut)) << t;
        auto longer = payload;
        longer.push_back(0);
        EXPECT_FALSE(server.HandleRequest(peer, t, longer)) << t;
    }
    // Message types the server does not know get no reply.
    for (uint16_t unknown : {0, 10, 40, 0xFFFF}) EXPECT_FALSE(server.HandleRequest(peer, unknown, {})) << unknown;
}

TEST_F(SpoolerServiceTest, ConcurrentClientsKeepTheDataConsistent) {
    SpoolerService s;
    AddAndClose(s, kPrinter);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (uint64_t t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own session (100 to 105) and its own value name (V0 to V5), so a
            // read should always see that thread's own last write.
            const SpoolerCaller me{100 + t, false};
            uint64_t h = 0;
            // Every request returns a Win32 code, so any nonzero result counts as a failure.
            if (s.OpenPrinter(me, std::u16string(kPrinter), PrinterDefaults{std::nullopt, {}, PRINTER_ALL_ACCESS}, h))
                ++failures;
            const std::u16string name = u"V" + std::u16string(1, char16_t(u'0' + t));
            for (uint32_t i = 0; i < 40; ++i) {
                std::vector<uint8_t> bytes{uint8_t(i), uint8_t(t), 0, 0};
                GetPrinterDataReply reply;
                // The read runs only after a successful write and must return exactly the bytes
                // just written.
                if (s.SetPrinterData(me, h, std::nullopt, name, REG_DWORD, bytes) ||
                    s.GetPrinterData(me, h, std::nullopt, name, 4, reply) || reply.data != bytes)
                    ++failures;
                std::vector<PrinterRecord> printers;
                // There is exactly one printer the whole time, so every enumeration must see one
                // record.
                if (s.EnumPrinters(me, PRINTER_ENUM_LOCAL, std::nullopt, 2, printers) || printers.size() != 1)
                    ++failures;
            }
            s.CloseSession(me.session);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    // Each thread closed its own session, so no handle is left open.
    EXPECT_EQ(s.OpenHandles(), 0u);
}

}  // namespace
