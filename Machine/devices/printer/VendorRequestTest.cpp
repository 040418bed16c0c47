// The printer's reading of vendor SET requests: what it stores, and every
// request it refuses.
#include "Machine/devices/printer/VendorRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace Printer {
namespace {

// The request a host makes of `command` handed over with `inputLength` bytes.
std::optional<VendorRequest> Decode(const std::vector<uint8_t>& command, size_t inputLength) {
    // Only the first inputLength bytes are handed over, so a case can cut a command short. When
    // the header reader yields nothing, the result is nullopt before DecodeVendorRequest sees the
    // request.
    const auto request = ReadUsbVendorSetRequest(std::span(command.data(), inputLength));
    if (!request) return std::nullopt;
    return DecodeVendorRequest(*request);
}

// Builds a request-0 command whose stated length is 4 plus the payload size plus lengthSkew,
// written low byte first. With no skew, the length equals the whole vector's size: Command(1,
// "0409;") gives 9 bytes that state 9.
std::vector<uint8_t> Command(uint8_t sub, std::string_view payload, int lengthSkew = 0) {
    const size_t length = 4 + payload.size() + static_cast<size_t>(lengthSkew);
    std::vector<uint8_t> c = {0x00, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8), sub};
    c.insert(c.end(), payload.begin(), payload.end());
    return c;
}

TEST(VendorRequest, StoresWhatWellFormedCommandsCarry) {
    struct Case {
        std::vector<uint8_t> command;
        VendorRequest::Kind kind;
        std::vector<std::string> phoneList;
        bool reminderOff;
    };
    const Case kCases[] = {
        {Command(1, ""), VendorRequest::Kind::ePhoneList, {}, false},
        {Command(1, ";"), VendorRequest::Kind::ePhoneList, {""}, false},
        {Command(1, "0409 555 0100;0407 555 0200;"), VendorRequest::Kind::ePhoneList,
         {"0409 555 0100", "0407 555 0200"}, false},
        {Command(2, "\x01"), VendorRequest::Kind::eReminderFlag, {}, true},
        {Command(2, ""), VendorRequest::Kind::eReminderFlag, {}, false},
    };
    for (const auto& c : kCases) {
        // Each well-formed case is handed over whole, so only its content decides the result.
        const auto decoded = Decode(c.command, c.command.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->kind, c.kind);
        EXPECT_EQ(decoded->phoneList, c.phoneList);
        EXPECT_EQ(decoded->reminderOff, c.reminderOff);
    }
}

TEST(VendorRequest, RefusesMalformedRequests) {
    auto otherRequest = Command(2, "\x01");
    // Changing byte 0 turns an otherwise well-formed reminder command into request 1, which the
    // decoder does not know.
    otherRequest[0] = 0x01;
    // This command states length 3, which is exactly its own size, so only the missing sub-command
    // can make it fail.
    const std::vector<uint8_t> headerOnly = {0x00, 0x03, 0x00};
    struct Case {
        const char* what;
        std::vector<uint8_t> command;
        size_t inputLength;
    };
    const std::vector<uint8_t> phone = Command(1, "0409 555 0100;");
    // The skewed cases have 9 bytes each, but one states 10 and the other states 8.
    const Case kCases[] = {
        {"fewer than three bytes", phone, 2},
        {"input three bytes short of L", phone, phone.size() - 3},
        {"L larger than the data", Command(1, "0409;", 1), 9},
        {"L smaller than the data", Command(1, "0409;", -1), 9},
        {"no sub-command", headerOnly, 3},
        {"unknown request code", otherRequest, otherRequest.size()},
        {"unknown sub-command", Command(3, ""), 4},
        {"phone list not ended by ';'", Command(1, "0409 555 0100"), 17},
        {"reminder flag other than 1", Command(2, "\x02"), 5},
        {"reminder flag of two bytes", Command(2, "\x01\x01"), 6},
    };
    // The streamed text names the case that decoded when it should have been refused.
    for (const auto& c : kCases) EXPECT_FALSE(Decode(c.command, c.inputLength)) << c.what;
}

}  // namespace
}  // namespace Printer
