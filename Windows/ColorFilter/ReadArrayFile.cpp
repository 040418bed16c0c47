// ReadArrayFile on the platform's file calls.
#include "Windows/ColorFilter/ReadArrayFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Common/Headers/TSException.h"
#include "Platform/base/DefaultLocale.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"

namespace {

class OpenFile {
public:
    explicit OpenFile(HANDLE handle) : m_handle(handle) {}
    ~OpenFile() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    HANDLE get() const { return m_handle; }
    // A null handle is refused as well as INVALID_HANDLE_VALUE, which is what CreateFileW answers
    // on failure.
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }

private:
    HANDLE m_handle;
};

// The file name is empty and the line zero, which the tests check.
[[noreturn]] void Fail(const char* message) { throw Tessary::TSException(message, "", 0); }

// Moves the file pointer; the position, or nothing when the move failed.
bool Seek(HANDLE file, DWORD method, uint64_t& position) {
    LONG high = 0;
    // INVALID_SET_FILE_POINTER can also be the low half of a real position, so the last error is
    // cleared first, and only an error set by the call counts as failure.
    SetLastError(ERROR_SUCCESS);
    const DWORD low = SetFilePointer(file, 0, &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
    // The halves combine: high 1 and low 0x10 give 0x100000010.
    position = (static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low;
    return true;
}

}  // namespace

size_t ReadArrayFile(const char* path, std::unique_ptr<uint8_t[]>& out, size_t maxBytes) {
    // These checks throw before any file is opened.
    if (out) Fail("Output array is non-null!");
    if (!path) Fail("Could not open source file for array data");
    std::u16string widePath = DefaultLocaleToWide(path);
    OpenFile file(CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) Fail("Could not open source file for array data");
    uint64_t size = 0;
    if (!Seek(file.get(), FILE_END, size)) Fail("Error in seeking to end of array source file");
    uint64_t start = 0;
    if (!Seek(file.get(), FILE_BEGIN, start)) Fail("Error in seeking to start of array source file");

    // The read is clamped to maxBytes: a 20000-byte file with a limit of 14739 reads 14739 bytes.
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(size, maxBytes));
    // At least one byte is allocated, so an empty file still yields a non-null array.
    std::unique_ptr<uint8_t[]> array(new (std::nothrow) uint8_t[std::max<size_t>(bytes, 1)]);
    if (!array) Fail("Memory allocation failure");
    // Any bytes left unread by an early stop stay zero.
    std::memset(array.get(), 0, bytes);
    // ReadFile moves at most a DWORD at a time.
    size_t done = 0;
    while (done < bytes) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes - done, 0x7FFFFFFF));
        DWORD got = 0;
        // A failed or zero-byte read ends the loop. The array still goes to `out`, and the count
        // answered covers only the bytes actually read.
        if (!ReadFile(file.get(), array.get() + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    out = std::move(array);
    return done;
}
