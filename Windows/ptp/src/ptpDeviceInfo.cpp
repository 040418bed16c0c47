// GetDeviceInfo and the DeviceInfo dataset.
#include "Windows/ptp/src/ptpDeviceInfo.h"

#include "Windows/ptp/src/ptpPack.h"
#include "Windows/ptp/src/ptpReader.h"

namespace {

// Reads the dataset front to back, each field from the bytes still unread;
// the first failure stops it and stays its result.
class DatasetReader {
public:
    // The reader starts at byte 0 with no failure, and each call below picks up exactly where the
    // previous one stopped.
    explicit DatasetReader(std::span<const uint8_t> data) : m_data(data) {}

    template <class T>
    DatasetReader& Number(T& field) {
        static_assert(sizeof(T) == 2 || sizeof(T) == 4);
        // After the first failure every later call does nothing, so one look at Result() at the
        // end of the chain covers every field.
        if (m_rc < 0) return *this;
        // The 16-bit read is widened so both arms of the conditional share one optional type, and
        // an empty value then means the field runs past the end for either width.
        const auto value = sizeof(T) == 2 ? std::optional<uint32_t>(ReadLe16(m_data, m_at)) : ReadLe32(m_data, m_at);
        if (!value) {
            m_rc = kPtpErrArgument;
            return *this;
        }
        field = static_cast<T>(*value);
        // The position moves only after a successful read, so a failure leaves it on the field
        // that failed.
        m_at += sizeof(T);
        return *this;
    }
    DatasetReader& String(PTPString& field) {
        // Once failed, the stored result is handed back through Step and stays as it is; otherwise
        // unpackString gives the bytes it took or a negative result.
        return Step(m_rc < 0 ? m_rc : unpackString(m_data.subspan(m_at), &field));
    }
    DatasetReader& Codes(PTPCodeArray& field) {
        return Step(m_rc < 0 ? m_rc : unpackArray<uint16_t>(m_data.subspan(m_at), &field.items, &field.count));
    }
    // This is the size of the whole span, not the bytes read, so bytes after the last field still
    // count toward a successful result.
    int64_t Result() const { return m_rc < 0 ? m_rc : static_cast<int64_t>(m_data.size()); }

private:
    DatasetReader& Step(int64_t consumed) {
        if (consumed < 0) {
            m_rc = consumed;
        } else {
            m_at += static_cast<size_t>(consumed);
        }
        return *this;
    }

    std::span<const uint8_t> m_data;
    size_t m_at = 0;
    int64_t m_rc = 0;
};

// 'freeDeviceInfoFields()' - the strings and arrays go; the numbers stay.
void freeDeviceInfoFields(PTPDeviceInfo& r) {
    // Resetting to nullopt and to a default array leaves every count 0 and every vector empty,
    // which is what the header promises after a failed unpack.
    for (PTPString* s : {&r.VendorExtensionDesc, &r.Manufacturer, &r.Model, &r.DeviceVersion, &r.SerialNumber})
        s->reset();
    for (PTPCodeArray* a :
         {&r.OperationsSupported, &r.EventsSupported, &r.DevicePropertiesSupported, &r.CaptureFormats, &r.ImageFormats})
        *a = PTPCodeArray{};
}

}  // namespace

int64_t unpackDeviceInfo(std::span<const uint8_t> data, PTPDeviceInfo* record) {
    if (!record) return kPtpErrArgument;
    // Old strings and arrays are released before the empty check, so even empty input leaves none
    // behind; only in that case do the old numbers stay, since the full reset below is skipped.
    freeDeviceInfoFields(*record);
    if (data.empty()) return kPtpErrArgument;
    *record = PTPDeviceInfo{};
    PTPDeviceInfo& r = *record;
    // Fields are read in the dataset's order. With the 3 bytes {100, 0, 6}, StandardVersion is
    // read as 100, VendorExtensionID runs past the end, and the result is -1 with StandardVersion
    // kept.
    const int64_t rc = DatasetReader(data)
                           .Number(r.StandardVersion)
                           .Number(r.VendorExtensionID)
                           .Number(r.VendorExtensionVersion)
                           .String(r.VendorExtensionDesc)
                           .Number(r.FunctionalMode)
                           .Codes(r.OperationsSupported)
                           .Codes(r.EventsSupported)
                           .Codes(r.DevicePropertiesSupported)
                           .Codes(r.CaptureFormats)
                           .Codes(r.ImageFormats)
                           .String(r.Manufacturer)
                           .String(r.Model)
                           .String(r.DeviceVersion)
                           .String(r.SerialNumber)
                           .Result();
    // A failure drops any string or array read before it, while the numbers read before the
    // failing field stay.
    if (rc < 0) freeDeviceInfoFields(r);
    return rc;
}

int16_t ptpFreeDeviceInfo(PTPDeviceInfo* info) {
    if (!info) return kPtpErrArgument;
    freeDeviceInfoFields(*info);
    return 0;
}

int16_t ptpGetDeviceInfo(PTPContext* context, PTPDeviceInfo* info) {
    if (const int16_t rc = ptpCheckContext(context); rc != 0) return rc;
    if (!info) return kPtpErrArgument;
    // No session needed: outside one the request goes with session and
    // transaction id 0, and the counter is not used.
    PTPRequest request;
    request.code = kOcGetDeviceInfo;
    // Inside a session, GetDeviceInfo spends a transaction id like any other operation.
    if (context->sessionId != 0) {
        request.sessionId = context->sessionId;
        request.transactionId = ++context->transactionCounter;
    }
    *info = PTPDeviceInfo{};
    PTPBuffer data;
    uint32_t length = 0;
    const int16_t rc = ptpTransactDataIn(context, request, &data, &length);
    // An OK response without a data phase returns OK with the record still empty.
    if (rc != static_cast<int16_t>(kRcOk) || length == 0) return rc;
    return ptpUnpackResult(unpackDeviceInfo({data.get(), length}, info));
}
