// CreateFileW / ReadFile / WriteFile / DeviceIoControl on device paths, as
// they reach the endpoint registered for the path.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/DeviceTable.h"
#include "Platform/devices/PipeControl.h"
#include "Platform/fs/DeviceFile.h"
#include "Platform/fs/FileApi.h"

namespace {

// Records what the host does and answers from a script.
class RecordingEndpoint : public DeviceEndpoint {
public:
    // Counts every attempt and records its access before deciding. A scripted openError wins;
    // otherwise a second Open while one is admitted gets ERROR_SHARING_VIOLATION, whatever its
    // access.
    DWORD Open(DWORD access) override {
        ++opens;
        lastAccess = access;
        if (openError != ERROR_SUCCESS) return openError;
        if (open) return ERROR_SHARING_VIOLATION;
        open = true;
        return ERROR_SUCCESS;
    }
    // Clearing open lets the next Open succeed; the access is kept so tests can compare it with
    // the one opened.
    void Close(DWORD access) override {
        ++closes;
        lastCloseAccess = access;
        open = false;
    }
    // Data is recorded even when the transfer fails; put is 0 on failure and the whole size
    // otherwise.
    DWORD BulkOut(const uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& put) override {
        written.insert(written.end(), data, data + size);
        writeTimeouts.push_back(timeoutMs);
        put = transferError ? 0 : size;
        return transferError;
    }
    // Hands out queued bytes up to size and only then returns transferError, so a failing read
    // still reports what moved: with {1, 2} queued and 4 asked, got is 2.
    DWORD BulkIn(uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got) override {
        readTimeouts.push_back(timeoutMs);
        got = 0;
        while (got < size && !toRead.empty()) {
            data[got++] = toRead.front();
            toRead.pop_front();
        }
        return transferError;
    }
    // Records the code and, when there is any out space, writes 0x5A into its first byte and
    // reports 1 byte.
    DWORD Control(DWORD code, const void*, DWORD, void* out, DWORD outSize, DWORD& returned) override {
        lastControl = code;
        returned = outSize > 0 ? 1 : 0;
        if (outSize > 0) static_cast<uint8_t*>(out)[0] = 0x5A;
        return ERROR_SUCCESS;
    }
    DWORD MaxPacketSize() const override { return packetSize; }

    int opens = 0, closes = 0;
    // 1024 differs from DeviceEndpoint's 512, so reading 1024 proves the pipe asked this endpoint.
    DWORD packetSize = 1024;
    bool open = false;
    DWORD lastAccess = 0, lastCloseAccess = 0, openError = ERROR_SUCCESS, transferError = ERROR_SUCCESS, lastControl = 0;
    std::vector<uint8_t> written;
    std::deque<uint8_t> toRead;
    std::vector<DWORD> readTimeouts, writeTimeouts;
};

// Built from an unbraced GUID; SetUp registers the endpoint under this exact text.
const std::u16string kPath = MakeDeviceInterfacePath(0x1234, 0x5678, u"7&1&0", u"6bdd1fc6-810f-11d0-bec7-08002be2092f");

class DevicePipeTest : public testing::Test {
protected:
    // Each test gets a fresh RecordingEndpoint under kPath and drops it afterwards, so counters
    // and scripts never carry over between tests.
    void SetUp() override { RegisterDeviceEndpoint(kPath, endpoint); }
    void TearDown() override { UnregisterDeviceEndpoint(kPath); }

    // Always asks for GENERIC_READ | GENERIC_WRITE, the access the tests expect the endpoint to
    // receive.
    HANDLE Open(const std::u16string& path = kPath) {
        return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    }

    std::shared_ptr<RecordingEndpoint> endpoint = std::make_shared<RecordingEndpoint>();
};

TEST_F(DevicePipeTest, UnregisteredDevicePathsDoNotOpen) {
    // A different pid, a path with no GUID part and a non-USB device path: each fails with
    // ERROR_FILE_NOT_FOUND, and opens staying 0 shows none of them reached the endpoint.
    const std::u16string kPaths[] = {
        MakeDeviceInterfacePath(0x1234, 0x5679, u"7&1&0", u"6bdd1fc6-810f-11d0-bec7-08002be2092f"),
        u"\\\\?\\usb#vid_1234&pid_5678#7&1&0",
        u"\\\\.\\PhysicalDrive0",
    };
    for (const auto& path : kPaths) {
        // Cleared first so the check proves the failed open set the error.
        SetLastError(0);
        EXPECT_EQ(Open(path), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(endpoint->opens, 0);
}

TEST_F(DevicePipeTest, OpensByPathWhateverTheLetterCase) {
    std::u16string upper = kPath;
    // Upper-cases ASCII letters by subtracting 32 ('a' is 97, 'A' is 65); digits and punctuation
    // stay.
    for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    HANDLE h = Open(upper);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(endpoint->lastAccess, GENERIC_READ | GENERIC_WRITE);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(endpoint->closes, 1);
    EXPECT_EQ(endpoint->lastCloseAccess, GENERIC_READ | GENERIC_WRITE);
}

TEST_F(DevicePipeTest, EndpointRefusalIsTheOpenError) {
    HANDLE first = Open();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // The first handle is still open, so the endpoint refuses, and its error becomes the last
    // error of CreateFileW.
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(first);

    // With the first handle closed, the scripted error is the only reason left for the refusal.
    endpoint->openError = ERROR_DEVICE_NOT_CONNECTED;
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(DevicePipeTest, ReadAndWriteReachTheEndpointUnderTheHandlesTimeouts) {
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const uint8_t out[] = {1, 2, 3};
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(h, out, sizeof out, &put, nullptr));
    EXPECT_EQ(put, 3u);
    EXPECT_EQ(endpoint->written, std::vector<uint8_t>(out, out + 3));

    // Read time-out 5000, write time-out 50000.
    PIPE_TIMEOUTS timeouts{5000, 50000};
    DWORD returned = 0;
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_PIPE_SET_TIMEOUTS, &timeouts, sizeof timeouts, nullptr, 0, &returned, nullptr));
    endpoint->toRead = {9, 8, 7, 6};
    uint8_t in[3] = {};
    DWORD got = 0;
    // Four bytes are queued and the buffer holds 3, so got is 3 and the byte 6 stays queued.
    EXPECT_TRUE(ReadFile(h, in, sizeof in, &got, nullptr));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(in[0], 9);
    EXPECT_TRUE(WriteFile(h, out, 1, &put, nullptr));

    // A fresh handle waits without limit until told otherwise.
    EXPECT_EQ(endpoint->writeTimeouts, (std::vector<DWORD>{INFINITE, 50000}));
    // The only read ran after the time-outs were set, so it carried 5000.
    EXPECT_EQ(endpoint->readTimeouts, (std::vector<DWORD>{5000}));
    CloseHandle(h);
}

TEST_F(DevicePipeTest, TransferErrorsAreTheLastError) {
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    endpoint->transferError = kPipeErrorStalled;
    endpoint->toRead = {1, 2};
    uint8_t in[4];
    // got and put start at 99 so the checks show the calls overwrite them.
    DWORD got = 99;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(h, in, sizeof in, &got, nullptr));
    EXPECT_EQ(GetLastError(), kPipeErrorStalled);
    EXPECT_EQ(got, 2u);  // what moved before the failure is reported
    DWORD put = 99;
    EXPECT_FALSE(WriteFile(h, in, 1, &put, nullptr));
    EXPECT_EQ(GetLastError(), kPipeErrorStalled);
    // BulkOut reports nothing accepted when it fails, unlike the partial read above.
    EXPECT_EQ(put, 0u);
    CloseHandle(h);
}

TEST_F(DevicePipeTest, ControlCodes) {
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD returned = 7;
    PIPE_TIMEOUTS timeouts{1, 2};
    // 4 bytes is less than a PIPE_TIMEOUTS, so the set is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_PIPE_SET_TIMEOUTS, &timeouts, 4, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A null input is refused the same way.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_PIPE_SET_TIMEOUTS, nullptr, sizeof timeouts, nullptr, 0, &returned, nullptr));

    // The packet size is the endpoint's, answered by the pipe itself.
    DWORD packetSize = 0;
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_PIPE_GET_PACKET_SIZE, nullptr, 0, &packetSize, sizeof packetSize, &returned,
                                nullptr));
    EXPECT_EQ(packetSize, 1024u);
    EXPECT_EQ(returned, sizeof packetSize);
    // 2 bytes cannot hold the DWORD answer.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_PIPE_GET_PACKET_SIZE, nullptr, 0, &packetSize, 2, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Still 0: neither the time-outs nor the packet size reached the endpoint's Control.
    EXPECT_EQ(endpoint->lastControl, 0u);

    // Other codes are the device's.
    uint8_t out[2] = {};
    // Any code the pipe does not handle itself goes to the endpoint.
    EXPECT_TRUE(DeviceIoControl(h, 0x00220040, nullptr, 0, out, sizeof out, &returned, nullptr));
    EXPECT_EQ(endpoint->lastControl, 0x00220040u);
    // 1, since the recording endpoint writes one byte whenever there is out space.
    EXPECT_EQ(returned, 1u);
    EXPECT_EQ(out[0], 0x5A);
    CloseHandle(h);
}

TEST_F(DevicePipeTest, UnregisteringStopsOpensButNotOpenHandles) {
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Unregistering affects only later opens; the open handle keeps its own reference to the
    // endpoint.
    UnregisterDeviceEndpoint(kPath);
    EXPECT_EQ(FindDeviceEndpoint(kPath), nullptr);
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    const uint8_t b = 1;
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(h, &b, 1, &put, nullptr));
    CloseHandle(h);
    // One close, made when the handle closed, although the endpoint was no longer registered.
    EXPECT_EQ(endpoint->closes, 1);
}

TEST_F(DevicePipeTest, RegisteringAgainReinstallsTheOpener) {
    // With an empty opener installed no open succeeds; the test expects RegisterDeviceEndpoint to
    // put the opener back.
    RegisterDeviceOpener({});
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    RegisterDeviceEndpoint(kPath, endpoint);
    HANDLE h = Open();
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

}  // namespace
