/*
 * Checks that CreateFileW hands device namespace paths to the registered opener, and that the
 * handle it returns passes ReadFile, WriteFile and DeviceIoControl on to the DeviceFile, failures
 * and last error included. EchoDevice keeps written bytes for later reads and answers one control
 * code with its input reversed. The fixture clears the process-wide opener after each test. The
 * second test relies on that reset to find no opener registered.
 */
#include "Platform/fs/DeviceFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"

namespace {

// A device that echoes: writes are kept, reads give them back, a control
// code returns its input reversed.
class EchoDevice : public DeviceFile {
public:
    // Hands back at most `size` of the stored bytes and erases them, so a later read gets only
    // what remains; an empty store yields zero bytes with success.
    BOOL Read(void* buffer, DWORD size, DWORD* got) override {
        const DWORD n = std::min<DWORD>(size, static_cast<DWORD>(m_data.size()));
        std::memcpy(buffer, m_data.data(), n);
        m_data.erase(0, n);
        *got = n;
        return TRUE;
    }
    BOOL Write(const void* buffer, DWORD size, DWORD* put) override {
        // A zero-length write fails so the test can see a device's own error reach the WriteFile
        // caller.
        if (size == 0) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        m_data.append(static_cast<const char*>(buffer), size);
        *put = size;
        return TRUE;
    }
    BOOL IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override {
        // Only this one code is accepted, and the output must hold the whole input; anything else
        // fails with ERROR_INVALID_PARAMETER, which the test checks after passing a different
        // code.
        if (code != 0x220038 || outSize < inSize) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::string s(static_cast<const char*>(in), inSize);
        std::reverse(s.begin(), s.end());
        std::memcpy(out, s.data(), inSize);
        *returned = inSize;
        return TRUE;
    }
    std::string m_data;
};

class DeviceFileTest : public ::testing::Test {
protected:
    // The opener slot is process-wide, so registering an empty function here keeps one test's
    // opener from leaking into the next.
    void TearDown() override { RegisterDeviceOpener({}); }
};

constexpr const char16_t* kPrinterPath = u"\\\\?\\usb#vid_7a51&pid_6c02#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

TEST_F(DeviceFileTest, CreateFileHandsDevicePathsToTheOpener) {
    std::u16string seenPath;
    DWORD seenAccess = 0;
    // Captures by reference to record the path and access it was given, and refuses any path
    // lacking the substring it looks for.
    RegisterDeviceOpener([&](std::u16string_view path, DWORD access, DWORD& error) -> std::shared_ptr<DeviceFile> {
        seenPath = path;
        seenAccess = access;
        if (path.find(u"vid_7a51") == std::u16string_view::npos) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        return std::make_shared<EchoDevice>();
    });
    HANDLE h = CreateFileW(kPrinterPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(seenPath, kPrinterPath);
    EXPECT_EQ(seenAccess, GENERIC_READ | GENERIC_WRITE);

    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "ping", 4, &n, nullptr));
    EXPECT_EQ(n, 4u);
    char buf[8] = {};
    // The buffer holds 8 bytes, but only the 4 written are there to read.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "ping");
    char out[8] = {};
    ASSERT_TRUE(DeviceIoControl(h, 0x220038, const_cast<char*>("abc"), 3, out, sizeof out, &n, nullptr));
    EXPECT_EQ(std::string(out, n), "cba");
    // The device's own failure and its last error come through.
    EXPECT_FALSE(DeviceIoControl(h, 0x1234, nullptr, 0, out, sizeof out, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(WriteFile(h, "", 0, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_TRUE(CloseHandle(h));

    // The opener does see this path but refuses it, so CreateFileW fails with the error the opener
    // set.
    HANDLE other = CreateFileW(u"\\\\.\\COM1", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// With no opener registered, OpenDeviceFile reports ERROR_FILE_NOT_FOUND.
TEST_F(DeviceFileTest, WithoutAnOpenerDevicesAreAbsent) {
    HANDLE h = CreateFileW(kPrinterPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
