/*
 * Checks the spooler protocol's payload codec. For each message type, EncodePayload followed by
 * DecodePayload must give back an equal message. DecodePayload must also refuse every truncated
 * payload, a payload with one extra byte, a count larger than the bytes that follow, and a boolean
 * byte other than 0 or 1. The cases mix present and absent optionals, empty and filled strings,
 * and empty and filled byte vectors.
 */
#include "Platform/spooler/SpoolerProtocol.h"

#include <gtest/gtest.h>

namespace {

// A record with most fields filled: a non-ASCII character in the comment, an empty share name and
// 220 DEVMODE bytes, so filled strings, empty strings and byte vectors all pass through the codec.
PrinterRecord SamplePrinter() {
    PrinterRecord p;
    p.name = u"Varnel Photo Printer 770";
    p.shareName = u"";
    p.portName = u"USB001";
    p.driverName = u"Varnel 770";
    p.comment = u"desk \u00e9";
    p.location = u"office";
    p.printProcessor = u"WinPrint";
    p.datatype = u"RAW";
    p.attributes = 0x440;
    p.priority = 1;
    p.status = 0x80;
    p.jobs = 2;
    p.devMode = std::vector<uint8_t>(220, 7);
    return p;
}

// Every message survives encode + decode unchanged, and every strict prefix
// of its payload is refused (no decoder reads past the end or accepts half).
template <class M>
void ExpectRoundTripAndPrefixesRefused(const M& m) {
    const auto bytes = EncodePayload(m);
    M back{};
    ASSERT_TRUE(DecodePayload(bytes, back));
    EXPECT_EQ(back, m);
    for (size_t n = 0; n < bytes.size(); ++n) {
        M part{};
        EXPECT_FALSE(DecodePayload(std::span(bytes).first(n), part)) << "prefix of " << n << " bytes";
    }
    // One byte past a valid payload must also be refused, so a decoder has to consume its whole
    // input and not just a prefix.
    auto longer = bytes;
    longer.push_back(0);
    M extra{};
    EXPECT_FALSE(DecodePayload(longer, extra));
}

TEST(SpoolerProtocol, EveryMessageRoundTrips) {
    ExpectRoundTripAndPrefixesRefused(SamplePrinter());
    ExpectRoundTripAndPrefixesRefused(OpenPrinterRequest{u"P", std::nullopt, true});
    ExpectRoundTripAndPrefixesRefused(OpenPrinterRequest{std::nullopt, PrinterDefaults{u"RAW", {1, 2}, 0xF000C}, false});
    ExpectRoundTripAndPrefixesRefused(OpenPrinterRequest{u"", PrinterDefaults{std::nullopt, {}, 8}, false});
    ExpectRoundTripAndPrefixesRefused(HandleReply{5, 0x1122334455667788ull});
    ExpectRoundTripAndPrefixesRefused(PrinterHandleRequest{42});
    ExpectRoundTripAndPrefixesRefused(ErrorReply{122});
    ExpectRoundTripAndPrefixesRefused(GetPrinterRequest{7, 2});
    ExpectRoundTripAndPrefixesRefused(GetPrinterReply{0, SamplePrinter()});
    ExpectRoundTripAndPrefixesRefused(EnumPrintersRequest{2, std::nullopt, 2});
    // A default-constructed record between two filled ones checks that each record ends exactly
    // where the next begins.
    ExpectRoundTripAndPrefixesRefused(EnumPrintersReply{0, {SamplePrinter(), PrinterRecord{}, SamplePrinter()}});
    ExpectRoundTripAndPrefixesRefused(EnumPrintersReply{0, {}});
    ExpectRoundTripAndPrefixesRefused(GetPrinterDataRequest{3, std::nullopt, u"DEVICE_ID", 900});
    ExpectRoundTripAndPrefixesRefused(GetPrinterDataRequest{3, u"PnPData", u"DeviceInstanceId", 2048});
    ExpectRoundTripAndPrefixesRefused(GetPrinterDataReply{122, 1, 1000, {}});
    ExpectRoundTripAndPrefixesRefused(GetPrinterDataReply{0, 4, 4, {1, 0, 0, 0}});
    ExpectRoundTripAndPrefixesRefused(SetPrinterDataRequest{3, std::nullopt, u"SHOW_STATUS", 4, {1, 0, 0, 0}});
    ExpectRoundTripAndPrefixesRefused(DeletePrinterDataRequest{3, u"PnPData", u"x"});
    ExpectRoundTripAndPrefixesRefused(AddPrinterRequest{std::nullopt, 2, SamplePrinter(), false});
}

// An error code of 0, then a record count of 0xFFFFFFFF with no records after it: decoding must
// fail because the bytes end before the first record.
TEST(SpoolerProtocol, APrinterCountBeyondWhatFollowsIsRefused) {
    IpcWriter w;
    w.U32(0);
    w.U32(0xFFFFFFFF);   // four billion printers, none of them present
    EnumPrintersReply reply;
    EXPECT_FALSE(DecodePayload(w.bytes(), reply));
}

TEST(SpoolerProtocol, BooleansAreStrict) {
    auto bytes = EncodePayload(OpenPrinterRequest{std::nullopt, std::nullopt, true});
    // The last byte of this encoding is the standardUser flag, here 1; changing it to 2 must make
    // the whole decode fail.
    ASSERT_EQ(bytes.back(), 1);
    bytes.back() = 2;
    OpenPrinterRequest r;
    EXPECT_FALSE(DecodePayload(bytes, r));
}

}  // namespace
