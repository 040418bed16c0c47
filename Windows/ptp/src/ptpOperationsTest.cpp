// The operation layer over a fake transport table: the requests each
// operation builds and how it judges what comes back.
#include "Windows/ptp/src/ptpOperations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Machine/devices/camera/PtpPacker.h"
#include "Windows/ptp/src/ptpDeviceInfo.h"

namespace {

using Camera::PtpPacker;

// The fake transport: records each request, answers from `next`.
struct Answer {
    // A default answer means a working transport and an OK response with no data phase.
    Answer() = default;
    Answer(int16_t t, uint16_t c) : transport(t), code(c) {}
    // Only this constructor sets hasData, so an answer built with bytes, even with an empty
    // vector, gives a data phase.
    Answer(int16_t t, uint16_t c, std::vector<uint8_t> d) : transport(t), code(c), hasData(true), data(std::move(d)) {}

    // A negative value is returned as the transport's failure, and the response is left untouched.
    int16_t transport = 0;
    uint16_t code = kRcOk;
    bool hasData = false;
    std::vector<uint8_t> data;
};

struct FakeTransport {
    // Every request that reaches a recording slot, in order, so tests can read transaction ids and
    // parameters afterwards.
    std::vector<PTPRequest> requests;
    // Runs parallel to requests; FakeDataOut records nothing.
    std::vector<int> slots;  // 1 no data, 3 data in
    // Used for every call until a test replaces it.
    Answer next;
};

// The transport table holds plain function pointers that carry no state, so the fakes reach the
// fixture's FakeTransport through this pointer, set in SetUp and cleared in TearDown.
FakeTransport* g_fake = nullptr;

// The request is recorded before the failure check, so a failing transport still shows what was
// sent.
int16_t FakeNoData(PTPDeviceNode*, const PTPRequest* request, PTPResponse* response) {
    g_fake->requests.push_back(*request);
    g_fake->slots.push_back(1);
    if (g_fake->next.transport < 0) return g_fake->next.transport;
    response->code = g_fake->next.code;
    return 0;
}

// No operation here has a data phase out; this only fills the slot that ptpCheckContext requires.
int16_t FakeDataOut(PTPDeviceNode*, const PTPRequest*, const uint8_t*, uint32_t, PTPResponse*) { return 0; }

int16_t FakeDataIn(PTPDeviceNode*, const PTPRequest* request, PTPBuffer* data, uint32_t* length,
                   PTPResponse* response) {
    g_fake->requests.push_back(*request);
    g_fake->slots.push_back(3);
    if (g_fake->next.transport < 0) return g_fake->next.transport;
    // Without data the buffer and length are left as the operation set them.
    if (g_fake->next.hasData) {
        const auto& bytes = g_fake->next.data;
        *data = std::make_unique<uint8_t[]>(bytes.size() + 1);
        std::memcpy(data->get(), bytes.data(), bytes.size());
        *length = static_cast<uint32_t>(bytes.size());
    }
    response->code = g_fake->next.code;
    return 0;
}

class PtpOperations : public testing::Test {
protected:
    void SetUp() override {
        g_fake = &fake;
        table.transactNoData = &FakeNoData;
        table.transactDataOut = &FakeDataOut;
        table.transactDataIn = &FakeDataIn;
        // Each test starts from a fresh context with session 0 and counter 0.
        ASSERT_EQ(ptpInit(&table, &context), 0);
    }
    void TearDown() override { g_fake = nullptr; }

    // Opens session 0x39 with the default OK answer and forgets that request, so a test's first
    // recorded request is transaction 1.
    void Open() {
        ASSERT_EQ(ptpOpenSession(context.get(), 0x39), kRcOk);
        fake.requests.clear();
        fake.slots.clear();
    }

    // A 32-bit array dataset, as GetStorageIDs and GetObjectHandles receive it.
    static std::vector<uint8_t> Array(std::vector<uint32_t> items) {
        PtpPacker p;
        p.Array32(items);
        return p.Take();
    }

    FakeTransport fake;
    PTPTransportOps table;
    std::unique_ptr<PTPContext> context;
};

// Every operation once, with its out arguments.
struct Operation {
    const char* name;
    std::function<int16_t(PTPContext*)> run;
};

// Every operation that needs an open session, each with its own out arguments; OpenSession and
// GetDeviceInfo run without one and are left out.
std::vector<Operation> SessionOperations() {
    return {
        {"CloseSession", [](PTPContext* c) { return ptpCloseSession(c); }},
        {"GetStorageIDs", [](PTPContext* c) { PTPArray a; return ptpGetStorageIDs(c, &a); }},
        {"GetObjectHandles", [](PTPContext* c) { PTPArray a; return ptpGetObjectHandles(c, 1, 0, 0, &a); }},
        {"GetObjectInfo", [](PTPContext* c) { PTPObjectInfo i; return ptpGetObjectInfo(c, 1, &i); }},
        {"GetObject", [](PTPContext* c) { PTPBuffer d; uint32_t n; return ptpGetObject(c, 1, &d, &n); }},
        {"GetThumb", [](PTPContext* c) { PTPBuffer d; uint32_t n; return ptpGetThumb(c, 1, &d, &n); }},
        {"DeleteObject", [](PTPContext* c) { return ptpDeleteObject(c, 1, 0); }},
    };
}

TEST_F(PtpOperations, InitMakesAnEmptyContext) {
    EXPECT_EQ(context->sessionId, 0u);
    EXPECT_EQ(context->transactionCounter, 0u);
    EXPECT_EQ(context->transport, &table);
    std::unique_ptr<PTPContext> other;
    EXPECT_EQ(ptpInit(nullptr, &other), kPtpErrArgument);
    EXPECT_EQ(ptpInit(&table, nullptr), kPtpErrArgument);
    EXPECT_EQ(other, nullptr);
}

TEST_F(PtpOperations, UnusableContextsGiveArgumentErrors) {
    auto all = SessionOperations();
    // OpenSession needs no session, but it checks the context all the same.
    all.push_back({"OpenSession", [](PTPContext* c) { return ptpOpenSession(c, 1); }});
    PTPContext noTable;
    for (const auto& op : all) {
        EXPECT_EQ(op.run(nullptr), kPtpErrArgument) << op.name;
        // A context without a transport table.
        EXPECT_EQ(op.run(&noTable), kPtpErrArgument) << op.name;
        for (int slot = 1; slot <= 3; ++slot) {
            // A copy of the full table with one slot cleared; every operation must refuse it,
            // whichever slot it would use.
            PTPTransportOps partial = table;
            if (slot == 1) partial.transactNoData = nullptr;
            if (slot == 2) partial.transactDataOut = nullptr;
            if (slot == 3) partial.transactDataIn = nullptr;
            // The context check comes before the session check, so the missing slot alone accounts
            // for the -1 even though a session id is set.
            PTPContext c{0x39, 0, &partial};
            EXPECT_EQ(op.run(&c), kPtpErrArgument) << op.name << " slot " << slot;
        }
    }
    // The session id is set directly, so the out-argument checks are reached and tested rather
    // than the session check.
    context->sessionId = 1;
    EXPECT_EQ(ptpGetStorageIDs(context.get(), nullptr), kPtpErrArgument);
    EXPECT_EQ(ptpGetObjectInfo(context.get(), 1, nullptr), kPtpErrArgument);
    uint32_t n = 0;
    EXPECT_EQ(ptpGetObject(context.get(), 1, nullptr, &n), kPtpErrArgument);
    // None of these calls reached the transport.
    EXPECT_TRUE(fake.requests.empty());
}

TEST_F(PtpOperations, WithoutASessionNothingIsSent) {
    for (const auto& op : SessionOperations()) EXPECT_EQ(op.run(context.get()), kRcSessionNotOpen) << op.name;
    EXPECT_TRUE(fake.requests.empty());
    // The session check runs before NextRequest, so no id is spent.
    EXPECT_EQ(context->transactionCounter, 0u);
}

TEST_F(PtpOperations, OpenSessionAndTransactionIds) {
    // A refused OpenSession must leave the context without a session.
    fake.next.code = kRcSessionAlreadyOpen;
    EXPECT_EQ(ptpOpenSession(context.get(), 0x39), kRcSessionAlreadyOpen);
    EXPECT_EQ(context->sessionId, 0u);
    fake.next.code = kRcOk;
    EXPECT_EQ(ptpOpenSession(context.get(), 0x39), kRcOk);
    EXPECT_EQ(context->sessionId, 0x39u);
    // Both attempts, refused and accepted, go with session and transaction id 0 and the session id
    // as their one parameter.
    for (const auto& r : fake.requests) {
        EXPECT_EQ(r.code, kOcOpenSession);
        EXPECT_EQ(r.sessionId, 0u);
        EXPECT_EQ(r.transactionId, 0u);
        EXPECT_EQ(r.parameterCount, 1u);
        EXPECT_EQ(r.parameters[0], 0x39u);
    }
    // Sending OpenSession never advances the counter.
    EXPECT_EQ(context->transactionCounter, 0u);

    // The first operation after it is transaction 1; a failure in the
    // transport still uses its id.
    fake.requests.clear();
    // One answer serves all three calls below; as a no-data transaction, DeleteObject ignores the
    // data.
    fake.next = Answer(0, kRcOk, Array({}));
    EXPECT_EQ(ptpDeleteObject(context.get(), 4, 0), kRcOk);
    // The transport fails for the second call, which has already taken id 2.
    fake.next.transport = kPtpErrRead;
    PTPArray ids;
    EXPECT_EQ(ptpGetStorageIDs(context.get(), &ids), kPtpErrRead);
    fake.next.transport = 0;
    EXPECT_EQ(ptpGetStorageIDs(context.get(), &ids), kRcOk);
    ASSERT_EQ(fake.requests.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        // Ids 1, 2 and 3 in order, the failed call included.
        EXPECT_EQ(fake.requests[i].transactionId, i + 1);
        EXPECT_EQ(fake.requests[i].sessionId, 0x39u);
    }

    // A new session counts from 1 again.
    EXPECT_EQ(ptpCloseSession(context.get()), kRcOk);
    // A plain OK answer for the close and the new open.
    fake.next = Answer{};
    ASSERT_EQ(ptpOpenSession(context.get(), 0x3A), kRcOk);
    fake.requests.clear();
    EXPECT_EQ(ptpDeleteObject(context.get(), 4, 0), kRcOk);
    ASSERT_EQ(fake.requests.size(), 1u);
    // The counter started again with the new session.
    EXPECT_EQ(fake.requests[0].transactionId, 1u);
    EXPECT_EQ(fake.requests[0].sessionId, 0x3Au);
}

TEST_F(PtpOperations, CloseSessionKeepsTheSessionId) {
    Open();
    EXPECT_EQ(ptpCloseSession(context.get()), kRcOk);
    EXPECT_EQ(context->sessionId, 0x39u);
    // So the camera's own answer comes back for what follows.
    fake.next.code = kRcSessionNotOpen;
    // The layer's session check passes because the id was kept, so the camera's own code comes
    // back.
    EXPECT_EQ(ptpDeleteObject(context.get(), 1, 0), kRcSessionNotOpen);
    // Both the close and the delete were sent.
    EXPECT_EQ(fake.requests.size(), 2u);
}

TEST_F(PtpOperations, RequestsAndTheirSlots) {
    Open();
    struct Case {
        const char* name;
        std::function<void(PTPContext*)> run;
        uint16_t code;
        std::vector<uint32_t> params;
        int slot;
    };
    // Each case gives the expected operation code, the exact parameter list and the slot used (1
    // for no data, 3 for data in).
    const Case kCases[] = {
        {"all images, every folder", [](PTPContext* c) { PTPArray a; ptpGetObjectHandles(c, 0x10001, 0xFFFFFFFF, 0, &a); },
         kOcGetObjectHandles, {0x10001, 0xFFFFFFFF}, 3},
        {"a parent without a format", [](PTPContext* c) { PTPArray a; ptpGetObjectHandles(c, 0x10001, 0, 5, &a); },
         kOcGetObjectHandles, {0x10001, 0, 5}, 3},
        {"storage only", [](PTPContext* c) { PTPArray a; ptpGetObjectHandles(c, 0x10001, 0, 0, &a); },
         kOcGetObjectHandles, {0x10001}, 3},
        {"format and parent", [](PTPContext* c) { PTPArray a; ptpGetObjectHandles(c, 2, 0x3801, 7, &a); },
         kOcGetObjectHandles, {2, 0x3801, 7}, 3},
        {"delete", [](PTPContext* c) { ptpDeleteObject(c, 9, 0); }, kOcDeleteObject, {9}, 1},
        {"delete by format", [](PTPContext* c) { ptpDeleteObject(c, 9, 0x3801); }, kOcDeleteObject, {9, 0x3801}, 1},
        {"storage ids", [](PTPContext* c) { PTPArray a; ptpGetStorageIDs(c, &a); }, kOcGetStorageIDs, {}, 3},
        {"object info", [](PTPContext* c) { PTPObjectInfo i; ptpGetObjectInfo(c, 8, &i); }, kOcGetObjectInfo, {8}, 3},
        {"object", [](PTPContext* c) { PTPBuffer d; uint32_t n; ptpGetObject(c, 8, &d, &n); }, kOcGetObject, {8}, 3},
        {"thumb", [](PTPContext* c) { PTPBuffer d; uint32_t n; ptpGetThumb(c, 8, &d, &n); }, kOcGetThumb, {8}, 3},
        {"close", [](PTPContext* c) { ptpCloseSession(c); }, kOcCloseSession, {}, 1},
    };
    for (const auto& c : kCases) {
        fake.requests.clear();
        fake.slots.clear();
        c.run(context.get());
        // Exactly one request per operation.
        ASSERT_EQ(fake.requests.size(), 1u) << c.name;
        const PTPRequest& r = fake.requests[0];
        EXPECT_EQ(r.code, c.code) << c.name;
        // The parameters up to the count must match exactly, and every slot after it must be 0, so
        // no stale value rides along.
        EXPECT_EQ(std::vector<uint32_t>(r.parameters, r.parameters + r.parameterCount), c.params) << c.name;
        for (uint32_t i = r.parameterCount; i < 5; ++i) EXPECT_EQ(r.parameters[i], 0u) << c.name;
        EXPECT_EQ(fake.slots[0], c.slot) << c.name;
    }
}

TEST_F(PtpOperations, ArraysAreUnpackedOnlyFromAnOkResponse) {
    Open();
    struct Case {
        Answer answer;
        int16_t result;
        std::vector<uint32_t> items;
    };
    // A valid array, OK without data, two datasets whose count claims more items than follow, a
    // non-OK code with data, a vendor code, and a transport failure.
    const Case kCases[] = {
        {{0, kRcOk, Array({0x10001, 0x20001})}, static_cast<int16_t>(kRcOk), {0x10001, 0x20001}},
        {{0, kRcOk}, static_cast<int16_t>(kRcOk), {}},
        {{0, kRcOk, std::vector<uint8_t>{5, 0, 0, 0, 1, 0}}, static_cast<int16_t>(kRcIncompleteTransfer), {}},
        {{0, kRcOk, std::vector<uint8_t>{1, 0, 0, 0x40, 1, 0, 0, 0}}, static_cast<int16_t>(kRcIncompleteTransfer), {}},
        {{0, kRcGeneralError, Array({1})}, static_cast<int16_t>(kRcGeneralError), {}},
        {{0, 0x8001, Array({1})}, static_cast<int16_t>(0x8001), {}},
        {{kPtpErrContainerType, kRcOk}, kPtpErrContainerType, {}},
    };
    for (const auto& c : kCases) {
        fake.next = c.answer;
        // Pre-filled, so each case shows the operation cleared the array and did not merely leave
        // it alone.
        PTPArray ids{3, {1, 2, 3}};
        EXPECT_EQ(ptpGetStorageIDs(context.get(), &ids), c.result);
        EXPECT_EQ(ids.items, c.items);
        // The count must agree with the items.
        EXPECT_EQ(ids.count, c.items.size());
        PTPArray handles{1, {1}};
        // GetObjectHandles shares GetArray and must judge the same answer the same way.
        EXPECT_EQ(ptpGetObjectHandles(context.get(), 1, 0, 0, &handles), c.result);
        EXPECT_EQ(handles.items, c.items);
    }
    // 0x8001 reads negative as int16_t, which is why a vendor code comes back as a negative
    // result.
    EXPECT_LT(static_cast<int16_t>(0x8001), 0);
}

TEST_F(PtpOperations, ObjectInfoIsUnpackedOrLeftEmpty) {
    Open();
    PtpPacker whole;
    // The fixed part is eleven 32-bit and four 16-bit fields, 52 bytes, followed by Filename
    // "A.JPG" and three empty strings.
    whole.U32(0x10001).U16(0x3801).U16(0).U32(99).U16(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0)
        .U16(0).U32(0).U32(0).String(u"A.JPG").String(u"").String(u"").String(u"");
    // 30 bytes end inside the fixed part.
    std::vector<uint8_t> cutFixed(whole.bytes().begin(), whole.bytes().begin() + 30);
    // The whole fixed part, then a string count of 40 with only one character byte behind it.
    std::vector<uint8_t> longName(whole.bytes().begin(), whole.bytes().begin() + 52);
    longName.push_back(40);
    longName.push_back('A');

    struct Case {
        std::vector<uint8_t> dataset;  // empty: an OK response without data
        uint16_t code;
        int16_t result;
        uint32_t storage;
        PTPString filename;
    };
    const Case kCases[] = {
        {whole.bytes(), kRcOk, static_cast<int16_t>(kRcOk), 0x10001, u"A.JPG"},
        // The fields before a cut in the fixed part stay read; it fails.
        {cutFixed, kRcOk, kPtpErrArgument, 0x10001, std::nullopt},
        // The fixed part stays read; the strings do not.
        {longName, kRcOk, static_cast<int16_t>(kRcIncompleteTransfer), 0x10001, std::nullopt},
        {whole.bytes(), kRcInvalidObjectHandle, static_cast<int16_t>(kRcInvalidObjectHandle), 0, std::nullopt},
        {{}, kRcOk, static_cast<int16_t>(kRcOk), 0, std::nullopt},
    };
    for (const auto& c : kCases) {
        // Reset first, so a case without a dataset does not keep the previous case's data phase.
        fake.next = Answer{};
        fake.next.code = c.code;
        if (!c.dataset.empty()) fake.next = Answer(0, c.code, c.dataset);
        PTPObjectInfo info;
        // Stale values show whether the record was cleared.
        info.StorageID = 77;
        info.Filename = u"old";
        EXPECT_EQ(ptpGetObjectInfo(context.get(), 1, &info), c.result);
        // StorageID 0 means the record was cleared and nothing unpacked; 0x10001 means the fixed
        // part was read.
        EXPECT_EQ(info.StorageID, c.storage);
        EXPECT_EQ(info.Filename, c.filename);
    }
}

TEST_F(PtpOperations, ObjectDataGoesToTheCallerUnlessTheResultIsNegative) {
    Open();
    struct Case {
        Answer answer;
        int16_t result;
        size_t length;
    };
    const Case kCases[] = {
        {{0, kRcOk, std::vector<uint8_t>(10, 1)}, static_cast<int16_t>(kRcOk), 10},
        {{0, kRcOk}, static_cast<int16_t>(kRcOk), 0},
        // The caller gets the bytes and the code, and judges them.
        {{0, kRcIncompleteTransfer, std::vector<uint8_t>(4, 1)}, static_cast<int16_t>(kRcIncompleteTransfer), 4},
        {{0, 0x8002, std::vector<uint8_t>(4, 1)}, static_cast<int16_t>(0x8002), 0},
        {{kPtpErrRead, kRcOk}, kPtpErrRead, 0},
    };
    for (const auto& c : kCases) {
        for (const bool thumb : {false, true}) {
            fake.next = c.answer;
            // A stale 3-byte buffer and a length of 3 show whether the operation replaced or
            // released them.
            PTPBuffer data = std::make_unique<uint8_t[]>(3);
            uint32_t length = 3;
            const int16_t rc = thumb ? ptpGetThumb(context.get(), 1, &data, &length)
                                     : ptpGetObject(context.get(), 1, &data, &length);
            EXPECT_EQ(rc, c.result);
            // Negative results, vendor code 0x8002 included, must leave null and 0.
            if (rc < 0) {
                EXPECT_EQ(data, nullptr);
                EXPECT_EQ(length, 0u);
            } else {
                EXPECT_EQ(length, c.length);
                // OK without data gives null, because the old buffer was released before the
                // transaction.
                EXPECT_EQ(data != nullptr, c.length > 0);
            }
        }
    }
}

// GetDeviceInfo runs with or without a session: outside one with session
// and transaction id 0, the counter untouched; inside one as its next
// transaction.
TEST_F(PtpOperations, DeviceInfoWithAndWithoutASession) {
    PtpPacker dataset;
    dataset.U16(100).U32(6).U16(0x0100).String(u"ext").U16(0).Array16(std::vector<uint16_t>{0x1001})
        .Array16({}).Array16({}).Array16({}).Array16({}).String(u"M").String(u"X").String(u"1").String(u"S");
    fake.next = Answer(0, kRcOk, dataset.bytes());
    PTPDeviceInfo info;
    ASSERT_EQ(ptpGetDeviceInfo(context.get(), &info), kRcOk);
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0].code, kOcGetDeviceInfo);
    // Before any session the request carries ids 0 and no parameters, and it uses the data-in
    // slot.
    EXPECT_EQ(fake.requests[0].sessionId, 0u);
    EXPECT_EQ(fake.requests[0].transactionId, 0u);
    EXPECT_EQ(fake.requests[0].parameterCount, 0u);
    EXPECT_EQ(fake.slots[0], 3);
    // Outside a session the counter is not touched.
    EXPECT_EQ(context->transactionCounter, 0u);
    EXPECT_EQ(info.SerialNumber, u"S");

    // Reset so that Open's OpenSession gets a plain OK answer.
    fake.next = Answer{};
    Open();
    fake.next = Answer(0, kRcOk, dataset.bytes());
    // DeleteObject spends transaction id 1.
    ASSERT_EQ(ptpDeleteObject(context.get(), 1, 0), kRcOk);
    ASSERT_EQ(ptpGetDeviceInfo(context.get(), &info), kRcOk);
    ASSERT_EQ(fake.requests.size(), 2u);
    EXPECT_EQ(fake.requests[1].sessionId, 0x39u);
    // GetDeviceInfo is the session's second transaction.
    EXPECT_EQ(fake.requests[1].transactionId, 2u);
    EXPECT_EQ(context->transactionCounter, 2u);

    EXPECT_EQ(ptpGetDeviceInfo(context.get(), nullptr), kPtpErrArgument);
    EXPECT_EQ(ptpGetDeviceInfo(nullptr, &info), kPtpErrArgument);
}

TEST_F(PtpOperations, DeviceInfoIsUnpackedOrLeftEmpty) {
    PtpPacker whole;
    whole.U16(100).U32(6).U16(0x0100).String(u"").U16(0).Array16(std::vector<uint16_t>{0x1001, 0x1002})
        .Array16({}).Array16({}).Array16({}).Array16({}).String(u"Maker").String(u"").String(u"").String(u"");
    // The Manufacturer's count claims more characters than remain.
    std::vector<uint8_t> cut = whole.bytes();
    // "Maker" takes 13 bytes, a count byte and six UTF-16 units, and each empty string after it
    // takes one byte, 16 in all; cutting 14 leaves only Maker's count byte and one byte of text.
    cut.resize(cut.size() - 14);
    struct Case {
        Answer answer;
        int16_t result;
        uint16_t standardVersion;
        std::vector<uint16_t> operations;
        PTPString manufacturer;
    };
    const Case kCases[] = {
        {{0, kRcOk, whole.bytes()}, static_cast<int16_t>(kRcOk), 100, {0x1001, 0x1002}, u"Maker"},
        {{0, kRcOk, cut}, static_cast<int16_t>(kRcIncompleteTransfer), 100, {}, std::nullopt},
        {{0, kRcOk, std::vector<uint8_t>{100, 0, 6}}, kPtpErrArgument, 100, {}, std::nullopt},
        {{0, kRcOk}, static_cast<int16_t>(kRcOk), 0, {}, std::nullopt},
        {{0, kRcDeviceBusy, whole.bytes()}, static_cast<int16_t>(kRcDeviceBusy), 0, {}, std::nullopt},
        {{kPtpErrContainerType, kRcOk}, kPtpErrContainerType, 0, {}, std::nullopt},
    };
    for (const auto& c : kCases) {
        fake.next = c.answer;
        PTPDeviceInfo info;
        // Stale values show whether the record was cleared.
        info.StandardVersion = 7;
        info.Manufacturer = u"old";
        EXPECT_EQ(ptpGetDeviceInfo(context.get(), &info), c.result);
        // StandardVersion stays 100 after both failed unpacks and is 0 wherever the record was
        // cleared and never unpacked; the stale 7 never survives.
        EXPECT_EQ(info.StandardVersion, c.standardVersion);
        EXPECT_EQ(info.OperationsSupported.items, c.operations);
        EXPECT_EQ(info.OperationsSupported.count, c.operations.size());
        EXPECT_EQ(info.Manufacturer, c.manufacturer);
    }
}

}  // namespace
