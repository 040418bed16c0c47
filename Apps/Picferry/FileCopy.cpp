// Copying with a digest, and digesting a file.
#include "Apps/Picferry/FileCopy.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <memory>
#include <stdexcept>

#include "Apps/Picferry/Image.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"

namespace {

// Large enough that the calls cost nothing beside the bytes, small enough
// to stay in the processor's cache between the read, the digest and the write.
constexpr DWORD kChunk = 1 << 16;

// Owns a file handle, with INVALID_HANDLE_VALUE meaning closed, which is also what a failed
// CreateFileW returns.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    // False when the file did not close cleanly (it may not hold what was written).
    bool Close() {
        // A second Close, such as the destructor's after an explicit one, does nothing and reports
        // success.
        if (!IsOpen()) return true;
        const bool closed = CloseHandle(m_handle) != FALSE;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

HANDLE OpenToRead(const std::u16string& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Streams bytes into an XXH3 128-bit digest; throws std::bad_alloc when the state cannot be made
// or reset.
class Digester {
public:
    Digester() : m_state(XXH3_createState()) {
        if (!m_state || XXH3_128bits_reset(m_state.get()) != XXH_OK) throw std::bad_alloc();
    }
    void Add(const void* bytes, size_t size) { XXH3_128bits_update(m_state.get(), bytes, size); }
    ContentDigest Result() const {
        const XXH128_hash_t hash = XXH3_128bits_digest(m_state.get());
        return ContentDigest{hash.high64, hash.low64};
    }

private:
    struct Free {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    std::unique_ptr<XXH3_state_t, Free> m_state;
};

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace

// Opens the source shared for reading and creates the destination with CREATE_NEW, so an existing
// file is never overwritten and makes the call throw; each chunk read is digested and then
// written, and the digest of every byte written is returned.
ContentDigest CopyToNewFile(const std::u16string& source, const std::u16string& destination) {
    static constexpr char kFailed[] = "Failed to copy image in MassStorageImage::CopyTo";
    Handle in(OpenToRead(source));
    if (!in.IsOpen()) throw std::runtime_error(kFailed);
    Handle out(CreateFileW(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.IsOpen()) throw std::runtime_error(kFailed);
    const auto buffer = std::make_unique<uint8_t[]>(kChunk);
    Digester digest;
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.Get(), buffer.get(), kChunk, &got, nullptr)) {
            error = GetLastError();
            break;
        }
        if (got == 0) break;
        digest.Add(buffer.get(), got);
        DWORD put = 0;
        if (!WriteFile(out.Get(), buffer.get(), got, &put, nullptr) || put != got) {
            error = GetLastError();
            // A short write that sets no error code is counted as a full disk.
            if (error == ERROR_SUCCESS) error = ERROR_DISK_FULL;
            break;
        }
    }
    // The close is checked as well, since a failure there can leave the file without what was
    // written.
    if (!out.Close() && error == ERROR_SUCCESS) error = GetLastError();
    if (error != ERROR_SUCCESS) {
        // The partial copy goes before the throw; disk-full codes throw DiskFullError, all others
        // std::runtime_error.
        DeleteFileW(destination.c_str());
        if (IsDiskFull(error)) throw DiskFullError(kFailed);
        throw std::runtime_error(kFailed);
    }
    return digest.Result();
}

// Empty when the file cannot be opened or any read fails; an empty file gives the digest of no
// bytes.
std::optional<ContentDigest> DigestOfFile(const std::u16string& path) {
    Handle in(OpenToRead(path));
    if (!in.IsOpen()) return std::nullopt;
    const auto buffer = std::make_unique<uint8_t[]>(kChunk);
    Digester digest;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.Get(), buffer.get(), kChunk, &got, nullptr)) return std::nullopt;
        if (got == 0) return digest.Result();
        digest.Add(buffer.get(), got);
    }
}
