// Feeds the PTP transport whatever a device could send: the input is cut
// into the reads the device answers with, and the transport runs one phase
// or transaction over them. Checks that every result is one the transport
// defines and that nothing is handed over with a failure.
//
// Input: byte 0 picks what runs (0 a data-in transaction, 1 a transaction
// without data, 2 a data phase, 3 a response phase), byte 1 is the request's
// transaction id; then reads, each a 16-bit little-endian length and that
// many bytes (0xFFFF: the read fails). A read asks for what the transport
// asks; the rest of a chunk waits for the next read. No read left: time-out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "FuzzPipe.h"
#include "Platform/devices/DeviceEndpoint.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/DeviceTable.h"
#include "Windows/ptp/src/ptpTransport.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Setup {
    std::shared_ptr<FuzzPipe> pipe = std::make_shared<FuzzPipe>();
    std::unique_ptr<PTPTransportOps> ops;

    Setup() {
        const std::u16string path =
            MakeDeviceInterfacePath(0x0F0F, 0x1234, u"fuzz", u"6bdd1fc6-810f-11d0-bec7-08002be2092f");
        RegisterDeviceEndpoint(path, pipe);
        const auto bytes = static_cast<uint32_t>(path.size() * 2);
        Check(ptpInitTransportWithDevice(path.c_str(), bytes) == 0);
        Check(ptpTransportOpenDevice(ptpTransportFindDevice(path.c_str(), bytes), &ops) == 0);
    }
};

bool IsTransportResult(int16_t rc) {
    return rc == 0 || rc == kPtpErrArgument || rc == kPtpErrRead || rc == kPtpErrContainerType;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < 2) return 0;
    FuzzPipe& pipe = *setup.pipe;
    // What the transport left unread goes with this input: memory kept from
    // one input to the next looks like a leak to libFuzzer, which then stops
    // looking for real ones.
    struct Drain {
        FuzzPipe& pipe;
        ~Drain() { std::deque<FuzzPipe::Chunk>().swap(pipe.chunks); }
    } drain{pipe};
    const uint8_t mode = data[0] & 3;
    PTPRequest request;
    request.code = 0x1009;
    request.sessionId = 1;
    request.transactionId = data[1];
    request.parameterCount = 1;
    request.parameters[0] = 1;

    pipe.Load(data + 2, size - 2);

    PTPDeviceNode* node = setup.ops->deviceNode;
    PTPResponse response;
    for (auto& p : response.parameters) p = 0xA5A5A5A5;
    if (mode == 0 || mode == 2) {
        PTPBuffer received;
        uint32_t length = 0xDEAD;
        const int16_t rc = mode == 0 ? usbTransactDataIn(node, &request, &received, &length, &response)
                                     : usbReceiveData(node, &received, &length);
        Check(IsTransportResult(rc));
        if (rc != 0) {
            // A failure hands nothing over.
            Check(received == nullptr && length == 0);
        } else {
            Check(length == 0 || received != nullptr);
            // Every byte handed over can be read: ASan catches a short buffer.
            volatile uint8_t sum = 0;
            for (uint32_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + received[i]);
            (void)sum;
            if (mode == 0) Check(response.sessionId == request.sessionId);
        }
    } else if (mode == 1) {
        const int16_t rc = usbTransactNoData(node, &request, &response);
        Check(IsTransportResult(rc));
    } else {
        const int16_t rc = usbReceiveResponse(node, &response);
        Check(IsTransportResult(rc));
        if (rc == 0 && response.code != 0x2001) {
            for (const auto p : response.parameters) Check(p == 0xA5A5A5A5);
        }
    }
    return 0;
}
