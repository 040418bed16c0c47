// The USB container transport: registration and opening, the exact reads
// and writes of each phase, and how it takes what a device sends.
#include "Windows/ptp/src/ptpTransport.h"

#include <gtest/gtest.h>

#include "Windows/ptp/src/ptpCodes.h"
#include "Windows/ptp/src/ptpTestSupport.h"
#include "Windows/ptp/src/ptpWire.h"

namespace {

using namespace PtpTest;

// Registering a text already in the list still returns 0, and the second find must give the same
// nonzero position instead of a new node; 0 is what marks "not registered", which is why opening
// index 0 is refused.
TEST(PtpTransportList, RegistersEachTextOnce) {
    const std::u16string path = UniquePath();
    ASSERT_EQ(ptpInitTransportWithDevice(path.c_str(), ByteLength(path)), 0);
    const uint16_t position = ptpTransportFindDevice(path.c_str(), ByteLength(path));
    ASSERT_NE(position, 0);
    EXPECT_EQ(ptpInitTransportWithDevice(path.c_str(), ByteLength(path)), 0);
    EXPECT_EQ(ptpTransportFindDevice(path.c_str(), ByteLength(path)), position);

    // Another letter case is another text: a node of its own, after the first.
    std::u16string upper = path;
    // Only ASCII a–z change, by subtracting 32: 'e' (0x65) becomes 'E' (0x45); digits, separators
    // and everything else stay, so the two texts differ in letter case alone.
    for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    ASSERT_EQ(ptpInitTransportWithDevice(upper.c_str(), ByteLength(upper)), 0);
    // Matching is exact, not case-insensitive, so the upper-case text gets its own node, placed at
    // a higher position than the first.
    EXPECT_GT(ptpTransportFindDevice(upper.c_str(), ByteLength(upper)), position);

    // A null text with a nonzero byte length is rejected with kPtpErrInvalid.
    EXPECT_EQ(ptpInitTransportWithDevice(nullptr, 10), kPtpErrInvalid);
}

TEST(PtpTransportList, RegistersTheGivenLengthUpToTheTerminator) {
    const std::u16string path = UniquePath();
    // Registering `longer` with ByteLength(path) takes only that many bytes, so "-tail" never
    // becomes part of the node's text and a find with the plain path matches.
    const std::u16string longer = path + u"-tail";
    // The byte length cuts the text ...
    ASSERT_EQ(ptpInitTransportWithDevice(longer.c_str(), ByteLength(path)), 0);
    EXPECT_NE(ptpTransportFindDevice(path.c_str(), ByteLength(path)), 0);
    // ... and a length past the terminator stops at it.
    const std::u16string other = UniquePath();
    // The 40 extra bytes are 20 UTF-16 units past the end; registration stops at the NUL, so a
    // find with the exact length still matches.
    ASSERT_EQ(ptpInitTransportWithDevice(other.c_str(), ByteLength(other) + 40), 0);
    EXPECT_NE(ptpTransportFindDevice(other.c_str(), ByteLength(other)), 0);
}

TEST(PtpTransportList, OpenRefusesIndexesThatNameNoDevice) {
    std::unique_ptr<PTPTransportOps> ops;
    // Positions start at 1: index 0 names no node and fails with kPtpErrArgument before anything
    // is opened.
    EXPECT_EQ(ptpTransportOpenDevice(0, &ops), kPtpErrArgument);
    const std::u16string path = UniquePath();
    ptpInitTransportWithDevice(path.c_str(), ByteLength(path));
    const uint16_t last = ptpTransportFindDevice(path.c_str(), ByteLength(path));
    // `last` is the newest node, so one past it names nothing; a null out-pointer is refused too,
    // and after all three refusals `ops` is still empty.
    EXPECT_EQ(ptpTransportOpenDevice(static_cast<uint16_t>(last + 1), &ops), kPtpErrArgument);
    EXPECT_EQ(ptpTransportOpenDevice(last, nullptr), kPtpErrArgument);
    EXPECT_EQ(ops, nullptr);
    EXPECT_EQ(ptpTransportCloseDevice(nullptr), kPtpErrArgument);
    PTPTransportOps empty;
    // A default-constructed table has no node behind it, so closing it fails just as closing null
    // does.
    EXPECT_EQ(ptpTransportCloseDevice(&empty), kPtpErrArgument);
}

// Only a still-image interface is opened, or the still-image interface of
// the USB device a path names; a printer's interface never sees a byte.
TEST(PtpTransportList, OpensOnlyStillImageInterfaces) {
    const std::u16string instance = u"6&2a&0&7";
    const std::u16string stillImage = MakeDeviceInterfacePath(0x1A2B, 0x3C4D, instance, kStillImageGuid);
    const std::u16string usbDevice =
        MakeDeviceInterfacePath(0x1A2B, 0x3C4D, instance, u"{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
    const std::u16string printer =
        MakeDeviceInterfacePath(0x1A2B, 0x3C4E, u"6&2a&0&8", u"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
    auto camera = std::make_shared<ScriptedPipe>();
    auto printerPipe = std::make_shared<ScriptedPipe>();
    RegisterDeviceEndpoint(stillImage, camera);
    RegisterDeviceEndpoint(printer, printerPipe);
    struct Case {
        std::u16string path;
        int16_t result;
    };
    // The USB-device path has the same vendor, product and instance as the still-image one and
    // reaches the same scripted pipe, so the camera opens twice; the printer path gives
    // kPtpErrNotOpen without its pipe ever opening.
    const Case kCases[] = {{stillImage, 0}, {usbDevice, 0}, {printer, kPtpErrNotOpen}};
    for (const auto& c : kCases) {
        ASSERT_EQ(ptpInitTransportWithDevice(c.path.c_str(), ByteLength(c.path)), 0);
        std::unique_ptr<PTPTransportOps> ops;
        EXPECT_EQ(ptpTransportOpenDevice(ptpTransportFindDevice(c.path.c_str(), ByteLength(c.path)), &ops), c.result);
        if (ops) {
            // One queued OK response per opened node lets a single CloseSession run on each, so
            // the camera pipe ends with exactly two command writes.
            camera->Queue(Response(kRcOk, 1));
            PTPRequest close;
            close.code = kOcCloseSession;
            close.transactionId = 1;
            PTPResponse response;
            EXPECT_EQ(usbTransactNoData(ops->deviceNode, &close, &response), 0);
            // Each node is closed inside the loop, because a node that is still open refuses the
            // next case's open.
            ptpTransportCloseDevice(ops.get());
        }
    }
    EXPECT_EQ(camera->opens, 2);
    EXPECT_EQ(camera->writes.size(), 2u);
    EXPECT_EQ(printerPipe->opens, 0);
    EXPECT_TRUE(printerPipe->writes.empty());
    UnregisterDeviceEndpoint(stillImage);
    UnregisterDeviceEndpoint(printer);
}

TEST(PtpTransportList, OpenFailsForAbsentDevicesAndPathsThatAreNoDevice) {
    const std::u16string kPaths[] = {
        UniquePath(),  // never plugged in
        u"\\\\?\\C:\\WINDOWS\\system32\\QRN.xml",
        u"\\\\server\\share\\camera",
        u"E:\\DCIM",
    };
    for (const auto& path : kPaths) {
        // Registration accepts any text; only opening decides whether a device is behind it,
        // failing with kPtpErrNotOpen and leaving `ops` null.
        ASSERT_EQ(ptpInitTransportWithDevice(path.c_str(), ByteLength(path)), 0);
        std::unique_ptr<PTPTransportOps> ops;
        EXPECT_EQ(ptpTransportOpenDevice(ptpTransportFindDevice(path.c_str(), ByteLength(path)), &ops), kPtpErrNotOpen);
        EXPECT_EQ(ops, nullptr);
    }
}

// A scripted pipe at a registered path, opened.
class PtpTransportPipe : public testing::Test {
protected:
    // The endpoint is registered before the path is registered and opened, so the open reaches
    // this pipe; `node` is kept because the usb* calls take a node, not the table.
    void SetUp() override {
        RegisterDeviceEndpoint(path, pipe);
        ASSERT_EQ(ptpInitTransportWithDevice(path.c_str(), ByteLength(path)), 0);
        ASSERT_EQ(ptpTransportOpenDevice(ptpTransportFindDevice(path.c_str(), ByteLength(path)), &ops), 0);
        node = ops->deviceNode;
    }
    void TearDown() override {
        // Skips the close when SetUp failed before `ops` was filled.
        if (ops) ptpTransportCloseDevice(ops.get());
        UnregisterDeviceEndpoint(path);
    }

    // Opens the device again, as a pipe of `packetSize` byte packets.
    void Reopen(DWORD packetSize) {
        // The node has to be closed first, since a second open of an open node is refused;
        // packetSize is set between close and open so the new open sees the new endpoint size.
        ptpTransportCloseDevice(ops.get());
        pipe->packetSize = packetSize;
        ASSERT_EQ(ptpTransportOpenDevice(ptpTransportFindDevice(path.c_str(), ByteLength(path)), &ops), 0);
        node = ops->deviceNode;
    }

    // One data-in transaction of `request`.
    struct Outcome {
        int16_t result = 0;
        uint16_t code = 0;
        std::vector<uint8_t> data;
        bool hasData = false;
    };
    Outcome DataIn(const PTPRequest& request) {
        Outcome o;
        PTPBuffer data;
        // Starting at 55 lets the check below prove the call itself sets the length to 0 on
        // failure or when no buffer comes back.
        uint32_t length = 55;
        PTPResponse response;
        o.result = usbTransactDataIn(node, &request, &data, &length, &response);
        o.code = response.code;
        o.hasData = data != nullptr;
        if (data) o.data.assign(data.get(), data.get() + length);
        if (o.result != 0 || !data) EXPECT_EQ(length, 0u);
        return o;
    }

    PTPRequest Request(uint16_t code, uint32_t transactionId, std::vector<uint32_t> params = {}) {
        PTPRequest r;
        r.code = code;
        // Every request carries session 0x39, which DataInReadsPacketBySize expects to see again
        // in the response.
        r.sessionId = 0x39;
        r.transactionId = transactionId;
        // Appends each given value and counts it, so the request has as many parameters as the
        // list has values.
        for (const uint32_t p : params) r.parameters[r.parameterCount++] = p;
        return r;
    }

    std::u16string path = UniquePath();
    std::shared_ptr<ScriptedPipe> pipe = std::make_shared<ScriptedPipe>();
    std::unique_ptr<PTPTransportOps> ops;
    PTPDeviceNode* node = nullptr;
};

TEST_F(PtpTransportPipe, TableHoldsTheUsbFunctionsInSlotOrder) {
    EXPECT_EQ(ops->transactNoData, &usbTransactNoData);
    EXPECT_EQ(ops->transactDataOut, &usbTransactDataOut);
    EXPECT_EQ(ops->transactDataIn, &usbTransactDataIn);
    EXPECT_EQ(ops->sendCommand, &usbSendCommand);
    EXPECT_EQ(ops->sendData, &usbSendData);
    EXPECT_EQ(ops->receiveData, &usbReceiveData);
    EXPECT_EQ(ops->receiveResponse, &usbReceiveResponse);
    EXPECT_EQ(ops->noOp, &usbNoOp);
    EXPECT_EQ(ops->receiveEvent, &usbReceiveEvent);
    EXPECT_EQ(ops->noOp(node), 0);
    PTPResponse event;
    // With nothing queued, receiveEvent reports kPtpErrEvent and leaves the event's code at 0,
    // while noOp returns 0.
    EXPECT_EQ(ops->receiveEvent(node, 1000, &event), kPtpErrEvent);
    EXPECT_EQ(event.code, 0);
}

TEST_F(PtpTransportPipe, OpenNodeOpensOnceAndAgainAfterClose) {
    const uint16_t index = ptpTransportFindDevice(path.c_str(), ByteLength(path));
    std::unique_ptr<PTPTransportOps> second;
    // SetUp already opened this node, so a second open of the same index is refused with
    // kPtpErrNotOpen instead of handing out a second table.
    EXPECT_EQ(ptpTransportOpenDevice(index, &second), kPtpErrNotOpen);
    EXPECT_EQ(ptpTransportCloseDevice(ops.get()), 0);
    // Close resets the node's handle to null and closes the pipe exactly once.
    EXPECT_EQ(node->handle, nullptr);
    EXPECT_EQ(pipe->closes, 1);
    // A closed node's transfers fail without reaching the device.
    PTPResponse response;
    const PTPRequest request = Request(kOcCloseSession, 1);
    EXPECT_EQ(usbTransactNoData(node, &request, &response), kPtpErrWrite);
    EXPECT_TRUE(pipe->writes.empty());
    EXPECT_EQ(ptpTransportOpenDevice(index, &second), 0);
    // Opening after a close gives back the same node object.
    EXPECT_EQ(second->deviceNode, node);
    ptpTransportCloseDevice(second.get());
}

TEST_F(PtpTransportPipe, CommandContainerAsOnTheWire) {
    const PTPRequest open = Request(kOcOpenSession, 0, {0x39});
    ASSERT_EQ(usbSendCommand(node, &open), 0);
    // 16 bytes: the length 0x10 (12-byte header plus one 4-byte parameter), type 1 for a command,
    // the operation code low byte first, transaction 0, then the single parameter 0x39.
    EXPECT_EQ(pipe->writes.back(), (std::vector<uint8_t>{0x10, 0, 0, 0, 1, 0, 0x02, 0x10, 0, 0, 0, 0, 0x39, 0, 0, 0}));

    const PTPRequest info = Request(kOcGetDeviceInfo, 0);
    ASSERT_EQ(usbSendCommand(node, &info), 0);
    // With no parameters the container is the bare 12-byte header.
    EXPECT_EQ(pipe->writes.back(), (std::vector<uint8_t>{0x0C, 0, 0, 0, 1, 0, 0x01, 0x10, 0, 0, 0, 0}));

    const PTPRequest five = Request(kOcGetObjectHandles, 7, {1, 2, 3, 4, 5});
    ASSERT_EQ(usbSendCommand(node, &five), 0);
    // Five parameters, the most allowed: 12 + 5 × 4 = 32 bytes, which is kMaxCommandContainer.
    EXPECT_EQ(pipe->writes.back().size(), 32u);

    PTPRequest six = five;
    six.parameterCount = 6;
    // A sixth parameter exceeds kMaxParameters and is refused before any write, as are a null node
    // and a null request.
    EXPECT_EQ(usbSendCommand(node, &six), kPtpErrArgument);
    EXPECT_EQ(usbSendCommand(nullptr, &five), kPtpErrArgument);
    EXPECT_EQ(usbSendCommand(node, nullptr), kPtpErrArgument);
}

TEST_F(PtpTransportPipe, EveryTransferRunsUnderThePipeTimeouts) {
    pipe->Queue(Response(kRcOk, 1));
    const PTPRequest request = Request(kOcCloseSession, 1);
    PTPResponse response;
    ASSERT_EQ(usbTransactNoData(node, &request, &response), 0);
    // A no-data transaction makes exactly one write (the command) and one read (the response),
    // each under its pipe timeout.
    EXPECT_EQ(pipe->writeTimeouts, (std::vector<DWORD>{kWriteTimeoutMs}));
    EXPECT_EQ(pipe->readTimeouts, (std::vector<DWORD>{kReadTimeoutMs}));
}

TEST_F(PtpTransportPipe, DataOutWritesPacketBySize) {
    struct Case {
        uint32_t n;
        std::vector<size_t> writes;
    };
    // The 12-byte header plus n payload bytes is written in 512-byte pieces: n = 1 gives 13; 500
    // gives exactly 512; 501 gives 513 = 512 + 1; 1200 gives 1212 = 512 + 512 + 188.
    const Case kCases[] = {
        {0, {12}}, {1, {13}}, {500, {512}}, {501, {512, 1}}, {1012, {512, 512}}, {1200, {512, 512, 188}},
    };
    for (const auto& c : kCases) {
        pipe->writes.clear();
        auto data = Pattern(c.n);
        // reserve(1) makes data() non-null even for zero bytes, because a null data pointer is
        // refused with kPtpErrArgument.
        data.reserve(1);  // a real pointer also for no bytes
        uint32_t length = c.n;
        const PTPRequest request = Request(0x100C, 4);
        ASSERT_EQ(usbSendData(node, &request, data.data(), &length), 0) << c.n;
        EXPECT_EQ(length, c.n);
        std::vector<size_t> sizes;
        std::vector<uint8_t> sent;
        for (const auto& w : pipe->writes) {
            sizes.push_back(w.size());
            sent.insert(sent.end(), w.begin(), w.end());
        }
        EXPECT_EQ(sizes, c.writes) << c.n;
        // The writes joined together must be exactly one data container carrying the request's
        // code and transaction id, with the payload behind the header.
        EXPECT_EQ(sent, Container(kContainerData, 0x100C, 4, data)) << c.n;
    }
}

TEST_F(PtpTransportPipe, DataOutStopsWhenAWriteFailsOrMovesNothing) {
    const auto data = Pattern(2000);
    const PTPRequest request = Request(0x100C, 4);
    uint32_t length = 2000;
    // The second write fails, so the 2012-byte container stops after two writes and the send
    // reports kPtpErrWrite instead of retrying.
    pipe->failWriteAt = 2;
    EXPECT_EQ(usbSendData(node, &request, data.data(), &length), kPtpErrWrite);
    EXPECT_EQ(pipe->writes.size(), 2u);

    pipe->failWriteAt = 0;
    pipe->writes.clear();
    // After one whole write the pipe stops taking writes whole; the send gives up with
    // kPtpErrWrite at the second write instead of looping on it.
    pipe->acceptFullWrites = 1;
    length = 2000;
    EXPECT_EQ(usbSendData(node, &request, data.data(), &length), kPtpErrWrite);
    EXPECT_EQ(pipe->writes.size(), 2u);
    EXPECT_EQ(usbSendData(node, &request, nullptr, &length), kPtpErrArgument);
}

TEST_F(PtpTransportPipe, DataInReadsPacketBySize) {
    struct Case {
        DWORD packetSize;
        uint32_t payload;
        std::vector<DWORD> dataReads;
    };
    // Reads are whole packets of the endpoint: 512 bytes for packets of 64
    // and 512, 1024 for SuperSpeed packets; a size no bulk endpoint has
    // reads as 512.
    const Case kCases[] = {
        {512, 0, {512}},        {512, 1, {512}},        {512, 500, {512}},         {512, 501, {512, 1}},
        {512, 1012, {512, 512}}, {512, 1013, {512, 512, 1}}, {64, 501, {512, 1}},    {64, 1100, {512, 512, 88}},
        {1024, 0, {1024}},      {1024, 1012, {1024}},   {1024, 1013, {1024, 1}},   {1024, 2036, {1024, 1024}},
        {1024, 2037, {1024, 1024, 1}}, {1024, 5000, {1024, 1024, 1024, 1024, 916}}, {0, 501, {512, 1}},
        {100, 501, {512, 1}},   {4096, 501, {512, 1}},
    };
    // Traces: with 512-byte packets, 501 bytes make a 513-byte container, read as 512 (header plus
    // 500) and then the 1 byte still due; with 1024-byte packets, 5000 bytes make 5012 = 4 × 1024
    // + 916.
    for (const auto& c : kCases) {
        // Each case reopens at its own packet size; readSizes is cleared after the reopen so only
        // this transaction's reads are checked.
        Reopen(c.packetSize);
        pipe->readSizes.clear();
        const auto payload = Pattern(c.payload, 3);
        pipe->Queue(Container(kContainerData, kOcGetObject, 9, payload));
        pipe->Queue(Response(kRcOk, 9));
        const PTPRequest request = Request(kOcGetObject, 9, {1});
        PTPBuffer data;
        uint32_t length = 77;
        PTPResponse response;
        ASSERT_EQ(usbTransactDataIn(node, &request, &data, &length, &response), 0) << c.payload;
        ASSERT_EQ(length, c.payload);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), data.get())) << c.payload;
        // The last recorded read belongs to the response, so it is split off and every earlier
        // read belongs to the data phase.
        std::vector<DWORD> dataReads(pipe->readSizes.begin(), pipe->readSizes.end() - 1);
        EXPECT_EQ(dataReads, c.dataReads) << c.packetSize << " " << c.payload;
        // The response is read in the same unit as the first data read, 512 or 1024 bytes.
        EXPECT_EQ(pipe->readSizes.back(), c.dataReads[0]) << c.packetSize;  // the response's read
        EXPECT_EQ(response.code, kRcOk);
        EXPECT_EQ(response.sessionId, 0x39u);
    }
}

TEST_F(PtpTransportPipe, ZeroLengthPacketAfterABoundaryIsConsumed) {
    // 12 + 500 and 12 + 1012 bytes fill their last packet: the device ends
    // them with a zero-length packet, which comes before the response.
    for (const uint32_t n : {500u, 1012u}) {
        pipe->Queue(Container(kContainerData, kOcGetObject, 2, Pattern(n)));
        // The empty read is the zero-length packet that ends a container filling its last packet
        // exactly (512 or 1024 bytes); it has to be taken in this transaction so that the response
        // is what is read next.
        pipe->Queue({});
        pipe->Queue(Response(kRcOk, 2));
        const PTPRequest request = Request(kOcGetObject, 2, {1});
        PTPBuffer data;
        uint32_t length = 0;
        PTPResponse response;
        ASSERT_EQ(usbTransactDataIn(node, &request, &data, &length, &response), 0) << n;
        EXPECT_EQ(length, n);
        EXPECT_EQ(response.code, kRcOk);
        // Nothing is left queued, so the zero-length packet did not linger for the next
        // transaction.
        EXPECT_TRUE(pipe->reads.empty());
    }
    // Two empty reads are no response at all.
    pipe->Queue({});
    pipe->Queue({});
    PTPResponse response;
    // One empty read is passed over as a zero-length packet, but a second one in a row ends the
    // wait with kPtpErrRead.
    EXPECT_EQ(usbReceiveResponse(node, &response), kPtpErrRead);
}

TEST_F(PtpTransportPipe, ResponseParameters) {
    PTPResponse response;
    pipe->Queue(Response(kRcOk, 5, {0xAA, 0xBB}));
    ASSERT_EQ(usbReceiveResponse(node, &response), 0);
    EXPECT_EQ(response.code, kRcOk);
    EXPECT_EQ(response.transactionId, 5u);
    // Parameters the response does not carry come back as 0: two were sent, the other three are
    // zeroed.
    EXPECT_EQ(std::vector<uint32_t>(response.parameters, response.parameters + 5),
              (std::vector<uint32_t>{0xAA, 0xBB, 0, 0, 0}));

    // Another code leaves the parameters as the caller had them, and is no failure.
    for (auto& p : response.parameters) p = 7;
    pipe->Queue(Response(kRcSessionAlreadyOpen, 6, {0x39}));
    ASSERT_EQ(usbReceiveResponse(node, &response), 0);
    EXPECT_EQ(response.code, kRcSessionAlreadyOpen);
    EXPECT_EQ(response.parameters[0], 7u);

    // Bytes past the container's own length are not parameters.
    auto container = Response(kRcOk, 8, {1, 2, 3});
    // The container now declares 16 bytes although 24 follow; 16 − 12 leaves room for one
    // parameter, so only the value 1 is taken and the rest are zeroed.
    container[0] = 16;
    pipe->Queue(container);
    ASSERT_EQ(usbReceiveResponse(node, &response), 0);
    EXPECT_EQ(std::vector<uint32_t>(response.parameters, response.parameters + 5),
              (std::vector<uint32_t>{1, 0, 0, 0, 0}));

    // The transaction id is taken as sent.
    pipe->Queue(Response(kRcOk, 99));
    const PTPRequest request = Request(kOcCloseSession, 3);
    ASSERT_EQ(usbTransactNoData(node, &request, &response), 0);
    // The response's id 99 does not match the request's 3, yet it is returned without error.
    EXPECT_EQ(response.transactionId, 99u);
}

TEST_F(PtpTransportPipe, WhatTheDeviceSendsDecidesTheResult) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> reads;  // in order; a missing read is a time-out
        int16_t result;
        uint16_t code = 0;      // the response's, for a result of 0
        size_t length = 0;      // the data handed over
    };
    const auto data1000 = Container(kContainerData, kOcGetObject, 4, Pattern(1000));
    auto cut = [](std::vector<uint8_t> v, size_t n) {
        v.resize(n);
        return v;
    };
    auto withLength = [](std::vector<uint8_t> v, uint32_t length) {
        // Overwrites the 32-bit length field low byte first and leaves the rest of the container
        // unchanged.
        v[0] = uint8_t(length), v[1] = uint8_t(length >> 8), v[2] = uint8_t(length >> 16), v[3] = uint8_t(length >> 24);
        return v;
    };
    // A response where data belongs ends with result 0, its code and no data. A response with 24
    // payload bytes (36 in all) exceeds five parameters, and one cut to 16 of its 20 bytes is
    // incomplete: both kPtpErrContainerType. A length of 11, below the 12-byte header, is
    // kPtpErrArgument.
    const Case kCases[] = {
        {"a whole object", {data1000, Response(kRcOk, 4)}, 0, kRcOk, 1000},
        // A refusal is a response in place of the data, whatever its id.
        {"a refusal in place of the data", {Response(kRcInvalidObjectHandle, 4)}, 0, kRcInvalidObjectHandle},
        {"a refusal with transaction id 0", {Response(kRcNoThumbnailPresent, 0)}, 0, kRcNoThumbnailPresent},
        {"a refusal with another id", {Response(kRcDeviceBusy, 9)}, 0, kRcDeviceBusy},
        {"a refusal with parameters", {Response(kRcStoreNotAvailable, 4, {1, 2})}, 0, kRcStoreNotAvailable},
        {"OK in place of the data", {Response(kRcOk, 4)}, 0, kRcOk},
        {"data and response with id 0", {Container(kContainerData, kOcGetObject, 0, Pattern(10)), Response(kRcOk, 0)},
         0, kRcOk, 10},
        {"a response too long to be one", {Container(kContainerResponse, kRcOk, 4, Pattern(24))}, kPtpErrContainerType},
        {"a response cut short", {cut(Response(kRcOk, 4, {1, 2}), 16)}, kPtpErrContainerType},
        {"an event container", {Container(kContainerEvent, 0x4002, 4, {})}, kPtpErrContainerType},
        {"no answer", {}, kPtpErrRead},
        {"less than a header", {cut(data1000, 7)}, kPtpErrRead},
        {"a first packet cut short", {cut(data1000, 300)}, kPtpErrRead},
        {"a packet short of the announced length", {cut(data1000, 512), std::vector<uint8_t>(100)}, kPtpErrRead},
        {"an empty read inside the data", {cut(data1000, 512), {}}, kPtpErrRead},
        {"a container length below its header", {withLength(data1000, 11)}, kPtpErrArgument},
        {"a huge length with little behind it", {withLength(cut(data1000, 512), 0xFFFFFFF0)}, kPtpErrRead},
        {"data, then no response", {data1000}, kPtpErrRead},
        {"data, then data again", {data1000, data1000}, kPtpErrContainerType},
    };
    // The queue is cleared so reads a failing case left behind cannot feed the next case.
    for (const auto& c : kCases) {
        pipe->reads.clear();
        for (const auto& r : c.reads) pipe->Queue(r);
        const Outcome o = DataIn(Request(kOcGetObject, 4, {1}));
        EXPECT_EQ(o.result, c.result) << c.what;
        EXPECT_EQ(o.data.size(), c.length) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(o.code, c.code) << c.what;
            // Every queued read was used, including any zero-length packet, so nothing can be
            // mistaken for the next transaction's answer.
            EXPECT_TRUE(pipe->reads.empty()) << c.what;  // nothing left for the next transaction
        } else {
            // A failure hands back no buffer; DataIn has already checked that the length is 0.
            EXPECT_FALSE(o.hasData) << c.what;
        }
    }
}

// What a transaction that ended early still sends comes before the next
// one's answer: skipped by its transaction id, never taken for the answer,
// and without waiting for a read to time out.
TEST_F(PtpTransportPipe, LeftoversOfAnAbandonedTransactionAreSkipped) {
    // Transaction 3's command seemed to fail, and its answer comes late.
    pipe->failWriteAt = 1;
    // The command write fails, so transaction 3 ends before any read; its data and response are
    // queued afterwards, as a late answer.
    EXPECT_EQ(DataIn(Request(kOcGetObject, 3, {1})).result, kPtpErrWrite);
    pipe->failWriteAt = 0;
    const auto photo = Pattern(1000, 1);
    pipe->Queue(Container(kContainerData, kOcGetObject, 3, Pattern(600, 2)));
    pipe->Queue(Response(kRcOk, 3));
    pipe->Queue(Container(kContainerData, kOcGetObject, 4, photo));
    pipe->Queue(Response(kRcOk, 4));
    // The reads are 3's 612-byte container (512 + 100), 3's response, 4's 1012-byte container (512
    // + 512) and 4's response: six in all, with the first three skipped by their id 3.
    Outcome o = DataIn(Request(kOcGetObject, 4, {1}));
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.data, photo);
    EXPECT_TRUE(pipe->reads.empty());

    // Once a transaction went through, id 3 is no leftover any more.
    pipe->Queue(Response(kRcInvalidObjectHandle, 3));
    // Transaction 4 succeeded, so id 3 is no longer skipped and a response carrying it is taken as
    // the answer to 5.
    o = DataIn(Request(kOcGetObject, 5, {1}));
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.code, kRcInvalidObjectHandle);

    // A transaction that timed out waiting for its response: that response
    // is skipped in the next no-data transaction.
    pipe->Queue(Container(kContainerData, kOcGetObject, 6, Pattern(10)));
    // Transaction 6 reads its 22-byte container in one read, then its response read times out with
    // kPtpErrRead.
    EXPECT_EQ(DataIn(Request(kOcGetObject, 6, {1})).result, kPtpErrRead);
    pipe->Queue(Response(kRcOk, 6));
    pipe->Queue(Response(kRcObjectWriteProtected, 7));
    const PTPRequest del = Request(kOcDeleteObject, 7, {1});
    PTPResponse response;
    // Transaction 7 first reads 6's late response, skips it by its id, then takes the response
    // with id 7.
    EXPECT_EQ(usbTransactNoData(node, &del, &response), 0);
    EXPECT_EQ(response.code, kRcObjectWriteProtected);
    // Reads per transaction: 3 none, 4 six, 5 one, 6 two (the one that timed out included), 7 two:
    // eleven in all.
    EXPECT_TRUE(pipe->reads.empty());
    // Only transaction 6 waited for a response that did not come: every
    // other read found its bytes.
    EXPECT_EQ(pipe->readSizes.size(), 6u + 1u + 2u + 2u);
}

TEST_F(PtpTransportPipe, PipeFailuresBecomeReadAndWriteErrors) {
    const PTPRequest request = Request(kOcGetStorageIDs, 1);
    PTPBuffer data;
    uint32_t length = 0;
    PTPResponse response;
    pipe->failWriteAt = 1;
    // The command write fails, so no read of any later phase is made.
    EXPECT_EQ(usbTransactDataIn(node, &request, &data, &length, &response), kPtpErrWrite);
    EXPECT_TRUE(pipe->readSizes.empty());  // no phase after a failed one
    pipe->failWriteAt = 0;
    // A stall on the first read gives kPtpErrRead.
    pipe->QueueError(kPipeErrorStalled);
    EXPECT_EQ(usbTransactDataIn(node, &request, &data, &length, &response), kPtpErrRead);
    pipe->Queue(Container(kContainerData, kOcGetStorageIDs, 1, Pattern(600)));
    // The first 512 bytes of the 612-byte container arrive, then the pipe reports the device gone;
    // the result is kPtpErrRead and no partial buffer is returned.
    pipe->QueueError(kPipeErrorGone);
    EXPECT_EQ(usbTransactDataIn(node, &request, &data, &length, &response), kPtpErrRead);
    EXPECT_EQ(data, nullptr);
}

// Payloads past the first allocation grow as they arrive and come whole.
TEST(PtpTransportCamera, LargeObjectArrivesWhole) {
    PluggedCamera plugged;
    // 16 × 2^20 + 1234 = 16,778,450 payload bytes.
    const auto bytes = Pattern((16u << 20) + 1234, 9);
    auto container = std::make_shared<const std::vector<uint8_t>>(
        Container(kContainerData, kOcGetObject, 1, bytes));
    plugged.camera->QueueRawTransfer(container);
    plugged.camera->QueueRawTransfer(Response(kRcOk, 1));
    ASSERT_EQ(ptpInitTransportWithDevice(plugged.path.c_str(), ByteLength(plugged.path)), 0);
    std::unique_ptr<PTPTransportOps> ops;
    ASSERT_EQ(ptpTransportOpenDevice(ptpTransportFindDevice(plugged.path.c_str(), ByteLength(plugged.path)), &ops), 0);
    PTPBuffer data;
    uint32_t length = 0;
    PTPResponse response;
    // No command goes out: the camera already has the data container and response queued, so
    // usbReceiveData reads the data phase alone and usbReceiveResponse reads what follows.
    ASSERT_EQ(usbReceiveData(ops->deviceNode, &data, &length), 0);
    ASSERT_EQ(length, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.get()));
    EXPECT_EQ(usbReceiveResponse(ops->deviceNode, &response), 0);
    ptpTransportCloseDevice(ops.get());
}

}  // namespace
