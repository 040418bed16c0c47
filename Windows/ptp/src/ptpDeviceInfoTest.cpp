// The DeviceInfo dataset: every field in its place, cuts at every kind of
// field, and what a failed unpack leaves in the record.
#include "Windows/ptp/src/ptpDeviceInfo.h"

#include <gtest/gtest.h>

#include "Machine/devices/camera/PtpPacker.h"

namespace {

using Camera::PtpPacker;

// A dataset with a distinct value in every field, and where each field ends.
struct Dataset {
    std::vector<uint8_t> bytes;
    size_t afterVendorExtensionID = 0, afterFunctionalMode = 0, afterEvents = 0, afterManufacturer = 0;
};

// The offsets recorded between fields let the cut cases name a field boundary without counting
// string bytes by hand.
Dataset Whole() {
    PtpPacker p;
    Dataset d;
    // StandardVersion and VendorExtensionID come first, 6 bytes in all, which
    // afterVendorExtensionID records.
    p.U16(100).U32(0x00000006);
    d.afterVendorExtensionID = p.bytes().size();
    p.U16(0x0100).String(u"vendor: 1.0").U16(0x8001);
    d.afterFunctionalMode = p.bytes().size();
    // OperationsSupported and then EventsSupported, so afterEvents marks where
    // DevicePropertiesSupported begins.
    p.Array16(std::vector<uint16_t>{0x1001, 0x1002, 0x1009}).Array16(std::vector<uint16_t>{0x4002});
    d.afterEvents = p.bytes().size();
    p.Array16(std::vector<uint16_t>{0x5001, 0x5003})
        .Array16(std::vector<uint16_t>{0x3801})
        .Array16(std::vector<uint16_t>{0x3801, 0x3808, 0x3001})
        .String(u"Varnel");
    d.afterManufacturer = p.bytes().size();
    p.String(u"Model 9").String(u"2.10").String(u"SN-77");
    d.bytes = p.Take();
    return d;
}

TEST(PtpDeviceInfo, EveryFieldInItsPlace) {
    const Dataset d = Whole();
    std::vector<uint8_t> withTail = d.bytes;
    // Trailing bytes must not stop the unpack, and they count toward the result.
    withTail.insert(withTail.end(), {1, 2, 3});  // bytes after SerialNumber are not read
    for (const auto& bytes : {d.bytes, withTail}) {
        PTPDeviceInfo r;
        // The result is the length of the input span: the bare dataset in one pass, and the
        // dataset plus three bytes in the other.
        ASSERT_EQ(unpackDeviceInfo(bytes, &r), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(r.StandardVersion, 100);
        EXPECT_EQ(r.VendorExtensionID, 6u);
        EXPECT_EQ(r.VendorExtensionVersion, 0x0100);
        EXPECT_EQ(r.VendorExtensionDesc, u"vendor: 1.0");
        EXPECT_EQ(r.FunctionalMode, 0x8001);
        EXPECT_EQ(r.OperationsSupported.items, (std::vector<uint16_t>{0x1001, 0x1002, 0x1009}));
        EXPECT_EQ(r.OperationsSupported.count, 3u);
        EXPECT_EQ(r.EventsSupported.items, std::vector<uint16_t>{0x4002});
        EXPECT_EQ(r.DevicePropertiesSupported.items, (std::vector<uint16_t>{0x5001, 0x5003}));
        EXPECT_EQ(r.CaptureFormats.items, std::vector<uint16_t>{0x3801});
        EXPECT_EQ(r.ImageFormats.items, (std::vector<uint16_t>{0x3801, 0x3808, 0x3001}));
        EXPECT_EQ(r.Manufacturer, u"Varnel");
        EXPECT_EQ(r.Model, u"Model 9");
        EXPECT_EQ(r.DeviceVersion, u"2.10");
        EXPECT_EQ(r.SerialNumber, u"SN-77");
    }
}

TEST(PtpDeviceInfo, EmptyStringsAndArrays) {
    PtpPacker p;
    p.U16(100).U32(0).U16(0).String(u"").U16(0);
    // Five empty arrays and then four empty strings fill every field after FunctionalMode.
    for (int i = 0; i < 5; ++i) p.Array16({});
    for (int i = 0; i < 4; ++i) p.String(u"");
    PTPDeviceInfo r;
    // Stale values are set first, so the test sees the unpack replace them with nullopt and an
    // empty array.
    r.Model = u"old";
    r.ImageFormats = {1, {7}};
    ASSERT_EQ(unpackDeviceInfo(p.bytes(), &r), static_cast<int64_t>(p.bytes().size()));
    EXPECT_EQ(r.Model, std::nullopt);
    EXPECT_EQ(r.VendorExtensionDesc, std::nullopt);
    EXPECT_EQ(r.SerialNumber, std::nullopt);
    EXPECT_EQ(r.ImageFormats.count, 0u);
    EXPECT_TRUE(r.ImageFormats.items.empty());
}

// Whatever is cut, the record keeps the numbers before the cut and no
// string or code; a cut number is -1, a cut string or array the short
// dataset.
TEST(PtpDeviceInfo, CutDatasets) {
    const Dataset d = Whole();
    struct Case {
        const char* what;
        size_t keep;
        int64_t result;
        uint32_t vendorExtensionID;
        uint16_t functionalMode;
    };
    // Each case keeps the first `keep` bytes. A cut that leaves no byte at all for a string is
    // expected to give -1, while a cut partway into a string or an array count gives the short
    // dataset. SerialNumber takes 13 bytes, a count byte and six UTF-16 units with the NUL, so
    // size - 13 removes it whole.
    const Case kCases[] = {
        {"inside StandardVersion", 1, kPtpErrArgument, 0, 0},
        {"inside VendorExtensionID", 4, kPtpErrArgument, 0, 0},
        {"before VendorExtensionDesc", d.afterVendorExtensionID + 2, kPtpErrArgument, 6, 0},
        {"inside VendorExtensionDesc", d.afterVendorExtensionID + 5, kPtpErrShortDataset, 6, 0},
        {"inside an array's count", d.afterFunctionalMode + 2, kPtpErrShortDataset, 6, 0x8001},
        {"inside DevicePropertiesSupported", d.afterEvents + 6, kPtpErrShortDataset, 6, 0x8001},
        {"inside Manufacturer", d.afterManufacturer - 3, kPtpErrShortDataset, 6, 0x8001},
        {"before SerialNumber", d.bytes.size() - 13, kPtpErrArgument, 6, 0x8001},
        {"inside SerialNumber", d.bytes.size() - 1, kPtpErrShortDataset, 6, 0x8001},
    };
    for (const auto& c : kCases) {
        // The first `keep` bytes of the whole dataset.
        const std::vector<uint8_t> bytes(d.bytes.begin(), d.bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
        PTPDeviceInfo r;
        // Every record starts out default, so a number the unpack never reached stays 0.
        EXPECT_EQ(unpackDeviceInfo(bytes, &r), c.result) << c.what;
        EXPECT_EQ(r.VendorExtensionID, c.vendorExtensionID) << c.what;
        EXPECT_EQ(r.FunctionalMode, c.functionalMode) << c.what;
        // The failure path must also release strings read before the cut, such as
        // VendorExtensionDesc in the later cases.
        for (const PTPString* s : {&r.VendorExtensionDesc, &r.Manufacturer, &r.Model, &r.DeviceVersion, &r.SerialNumber})
            EXPECT_EQ(*s, std::nullopt) << c.what;
        for (const PTPCodeArray* a : {&r.OperationsSupported, &r.EventsSupported, &r.DevicePropertiesSupported,
                                      &r.CaptureFormats, &r.ImageFormats}) {
            EXPECT_EQ(a->count, 0u) << c.what;
            EXPECT_TRUE(a->items.empty()) << c.what;
        }
    }
}

TEST(PtpDeviceInfo, NoDataAndFree) {
    PTPDeviceInfo r;
    // A full record first, so the empty call below has strings and arrays to release.
    ASSERT_GT(unpackDeviceInfo(Whole().bytes, &r), 0);
    // No bytes: -1, and what the record held is released first.
    EXPECT_EQ(unpackDeviceInfo({}, &r), kPtpErrArgument);
    EXPECT_EQ(r.SerialNumber, std::nullopt);
    EXPECT_TRUE(r.OperationsSupported.items.empty());
    // Without a record there is nothing to fill, so the result is -1.
    EXPECT_EQ(unpackDeviceInfo(Whole().bytes, nullptr), kPtpErrArgument);

    ASSERT_GT(unpackDeviceInfo(Whole().bytes, &r), 0);
    EXPECT_EQ(ptpFreeDeviceInfo(&r), 0);
    for (const PTPString* s : {&r.VendorExtensionDesc, &r.Manufacturer, &r.Model, &r.DeviceVersion, &r.SerialNumber})
        EXPECT_EQ(*s, std::nullopt);
    for (const PTPCodeArray* a : {&r.OperationsSupported, &r.EventsSupported, &r.DevicePropertiesSupported,
                                  &r.CaptureFormats, &r.ImageFormats})
        EXPECT_EQ(a->count, 0u);
    // Freeing releases only strings and arrays; the numbers keep their values.
    EXPECT_EQ(r.StandardVersion, 100);
    EXPECT_EQ(ptpFreeDeviceInfo(nullptr), kPtpErrArgument);
}

}  // namespace
