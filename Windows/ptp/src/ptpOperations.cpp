// The PTP operations: each one request, one transaction, one judged response.
#include "Windows/ptp/src/ptpOperations.h"

#include <initializer_list>
#include <new>
#include <span>

#include "Windows/ptp/src/ptpPack.h"

namespace {

// The response code as the layer's signed result: codes from 0x8000 up (the
// vendor range) read as negative.
int16_t AsResult(uint16_t code) { return static_cast<int16_t>(code); }

// A request of the open session with the next transaction id.
PTPRequest NextRequest(PTPContext* context, uint16_t code, std::initializer_list<uint32_t> parameters) {
    PTPRequest request;
    request.code = code;
    // The session id comes from the context, and CloseSession leaves it set, so requests after a
    // close still carry it.
    request.sessionId = context->sessionId;
    // The pre-increment matters: after OpenSession resets the counter to 0, the first request
    // carries 1. The id is spent even if the transport then fails.
    request.transactionId = ++context->transactionCounter;
    // Parameters go in call order, and the count is how many were given; the slots after it stay
    // as the request was built.
    for (const uint32_t p : parameters) request.parameters[request.parameterCount++] = p;
    return request;
}

// Runs a request without data phase; the response code, or the transport's
// negative result.
int16_t RunNoData(PTPContext* context, const PTPRequest& request) {
    PTPResponse response;
    const int16_t rc = context->transport->transactNoData(context->transport->deviceNode, &request, &response);
    // A negative transport result passes through unchanged; otherwise the camera's code is
    // returned, and a vendor code reads negative.
    return rc < 0 ? rc : AsResult(response.code);
}

int16_t GetArray(PTPContext* context, const PTPRequest& request, PTPArray* out) {
    PTPBuffer data;
    uint32_t length = 0;
    const int16_t rc = ptpTransactDataIn(context, request, &data, &length);
    // A non-OK response or an empty data phase returns before any unpacking, leaving `out` as the
    // caller cleared it; OK without data is OK with an empty array.
    if (rc != AsResult(kRcOk) || length == 0) return rc;
    return ptpUnpackResult(unpackArray<uint32_t>({data.get(), length}, &out->items, &out->count));
}

int16_t GetData(PTPContext* context, uint16_t code, uint32_t handle, PTPBuffer* data, uint32_t* length) {
    if (const int16_t rc = ptpCheckContext(context); rc != 0) return rc;
    if (!data || !length) return kPtpErrArgument;
    // This check comes before a transaction id is taken, so without a session nothing is sent and
    // the counter stays.
    if (context->sessionId == 0) return AsResult(kRcSessionNotOpen);
    // Releasing the caller's old buffer first means that an OK response with no data phase hands
    // back null and 0.
    data->reset();
    *length = 0;
    const int16_t rc = ptpTransactDataIn(context, NextRequest(context, code, {handle}), data, length);
    // A negative result (a vendor response code among them) hands over nothing.
    if (rc < 0) {
        data->reset();
        *length = 0;
    }
    return rc;
}

}  // namespace

int16_t ptpTransactDataIn(PTPContext* context, const PTPRequest& request, PTPBuffer* data, uint32_t* length) {
    PTPResponse response;
    const int16_t rc =
        context->transport->transactDataIn(context->transport->deviceNode, &request, data, length, &response);
    // On a transport failure the buffer is released even if the transport filled part of it, so a
    // negative result never hands data over.
    if (rc < 0) {
        data->reset();
        *length = 0;
        return rc;
    }
    // Whatever data came stays with the caller next to a non-OK code, and each operation decides
    // whether to use it.
    return AsResult(response.code);
}

int16_t ptpUnpackResult(int64_t rc) {
    // This is checked before the general negative case, because -50 is negative too.
    if (rc == kPtpErrShortDataset) return AsResult(kRcIncompleteTransfer);
    if (rc < 0) return static_cast<int16_t>(rc);
    return AsResult(kRcOk);
}

int16_t ptpCheckContext(const PTPContext* context) {
    if (!context || !context->transport) return kPtpErrArgument;
    const PTPTransportOps& t = *context->transport;
    // All three slots are required even by operations that use only one of them.
    if (!t.transactNoData || !t.transactDataOut || !t.transactDataIn) return kPtpErrArgument;
    return 0;
}

int16_t ptpInit(PTPTransportOps* transport, std::unique_ptr<PTPContext>* context) {
    if (!transport || !context) return kPtpErrArgument;
    try {
        // make_unique is the only step here that can throw, and the context is moved out only once
        // it is complete, so on bad_alloc `*context` is left as it was.
        auto created = std::make_unique<PTPContext>();
        created->transport = transport;
        *context = std::move(created);
    } catch (const std::bad_alloc&) {
        return kPtpErrArgument;
    }
    return 0;
}

int16_t ptpOpenSession(PTPContext* context, uint32_t sessionId) {
    if (const int16_t rc = ptpCheckContext(context); rc != 0) return rc;
    // Outside a session: session id 0 and transaction id 0, counter untouched.
    PTPRequest request;
    request.code = kOcOpenSession;
    // The session id travels as the first parameter, while the request's own session and
    // transaction ids stay 0.
    request.parameters[0] = sessionId;
    request.parameterCount = 1;
    const int16_t rc = RunNoData(context, request);
    // On any other response, kRcSessionAlreadyOpen among them, the context's session id and
    // counter stay as they were.
    if (rc == AsResult(kRcOk)) {
        // Transaction ids count within a session: its first operation is 1.
        context->sessionId = sessionId;
        context->transactionCounter = 0;
    }
    return rc;
}

int16_t ptpCloseSession(PTPContext* context) {
    if (const int16_t rc = ptpCheckContext(context); rc != 0) return rc;
    // This is checked before the request is built, so no transaction id is spent without a
    // session.
    if (context->sessionId == 0) return AsResult(kRcSessionNotOpen);
    // The context's session id is left set even when the response is OK.
    return RunNoData(context, NextRequest(context, kOcCloseSession, {}));
}

int16_t ptpGetStorageIDs(PTPContext* context, PTPArray* storageIds) {
    if (const int16_t rc = ptpCheckContext(context); rc != 0) return rc;
    if (!storageIds) return kPtpErrArgument;
    if (context->sessionId == 0) return AsResult(kRcSessionNotOpen);
    *storageIds = PTPArray{};
    return GetArray(context, NextRequest(context, kOcGetStorageIDs, {}), storageIds);
}

int16_t ptpGetObjectHandles(PTPContext* context, uint32_t storageId, uint32_t format, uint32_t parent,
                            PTPArray* handles) {
    if (const int16_t rc = ptpCheckContext(context); rc != 0) return rc;
    if (!handles) return kPtpErrArgument;
    if (context->sessionId == 0) return AsResult(kRcSessionNotOpen);
    *handles = PTPArray{};
    // The count is the position of the last parameter sent, so a parent
    // without a format sends a 0 format before it.
    PTPRequest request = parent != 0   ? NextRequest(context, kOcGetObjectHandles, {storageId, format, parent})
                         : format != 0 ? NextRequest(context, kOcGetObjectHandles, {storageId, format})
                                       : NextRequest(context, kOcGetObjectHandles, {storageId});
    // Only the chosen arm of the conditional calls NextRequest, so each call spends one
    // transaction id. For example, storage 0x10001, format 0 and parent 5 send the three
    // parameters 0x10001, 0, 5.
    return GetArray(context, request, handles);
}

int16_t ptpGetObjectInfo(PTPContext* context, uint32_t handle, PTPObjectInfo* info) {
    if (const int16_t rc = ptpCheckContext(context); rc != 0) return rc;
    if (!info) return kPtpErrArgument;
    if (context->sessionId == 0) return AsResult(kRcSessionNotOpen);
    *info = PTPObjectInfo{};
    PTPBuffer data;
    uint32_t length = 0;
    const int16_t rc = ptpTransactDataIn(context, NextRequest(context, kOcGetObjectInfo, {handle}), &data, &length);
    // A non-OK response leaves the record cleared, and so does OK without a data phase, which
    // still returns OK.
    if (rc != AsResult(kRcOk) || length == 0) return rc;
    // A string count past the end comes back as kRcIncompleteTransfer; a cut in the fixed fields
    // gives the unpacker's own negative result.
    return ptpUnpackResult(unpackObjectInfo({data.get(), length}, info));
}

int16_t ptpFreeObjectInfo(PTPObjectInfo* info) {
    if (!info) return kPtpErrArgument;
    freeObjectInfoStrings(info);
    return 0;
}

int16_t ptpGetObject(PTPContext* context, uint32_t handle, PTPBuffer* data, uint32_t* length) {
    // GetObject and GetThumb share GetData and differ only in the operation code.
    return GetData(context, kOcGetObject, handle, data, length);
}

int16_t ptpGetThumb(PTPContext* context, uint32_t handle, PTPBuffer* data, uint32_t* length) {
    return GetData(context, kOcGetThumb, handle, data, length);
}

int16_t ptpDeleteObject(PTPContext* context, uint32_t handle, uint32_t format) {
    if (const int16_t rc = ptpCheckContext(context); rc != 0) return rc;
    if (context->sessionId == 0) return AsResult(kRcSessionNotOpen);
    // A format of 0 sends the handle alone, as a single parameter.
    return RunNoData(context, format != 0 ? NextRequest(context, kOcDeleteObject, {handle, format})
                                          : NextRequest(context, kOcDeleteObject, {handle}));
}
