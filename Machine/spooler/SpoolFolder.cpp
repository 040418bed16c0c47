// Spool files of the machine's spooler.
#include "Machine/spooler/SpoolFolder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/base/UniqueHandle.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"

namespace {

// ParseName accepts only these four suffixes, each four characters with its dot.
constexpr char kDocument[] = ".SPL";
constexpr char kShadow[] = ".SHD";
// Written beside the file they replace, then renamed over it.
constexpr char kNewDocument[] = ".SPT";
constexpr char kNewShadow[] = ".SHT";
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;
// Larger than any shadow the service writes (a record of bounded texts and DEVMODE).
constexpr off_t kMaxShadowBytes = 1 << 20;

// No space, no disk quota, or past the file size limit gives ERROR_DISK_FULL; any other write
// error gives ERROR_WRITE_FAULT.
DWORD WriteError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
}

// Writes all of `data` at `offset`; 0 or the errno that stopped it.
int WriteAll(int fd, std::span<const uint8_t> data, off_t offset) {
    // pwrite may write fewer bytes than asked, so the rest goes from the advanced offset until
    // nothing is left.
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would loop forever, so it ends the loop as ENOSPC.
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        data = data.subspan(size_t(n));
        offset += n;
    }
    return 0;
}

// A new file of our own, 0600 from the start; a leftover of that name is replaced.
int CreateFile(const std::filesystem::path& path) {
    // O_EXCL with O_NOFOLLOW never opens a file or link already there, so the descriptor is always
    // of a file this call made.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags, kFileMode);
    // A leftover of that name is unlinked and the open tried once more; unlinking a link removes
    // the link, not its target, and a second failure returns -1 with its errno.
    if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0) fd = ::open(path.c_str(), kFlags, kFileMode);
    return fd;
}

// Writes `data` to a new file at `temporary` and renames it to `path`.
DWORD WriteWhole(const std::filesystem::path& temporary, const std::filesystem::path& path,
                 std::span<const uint8_t> data) {
    {
        // The descriptor closes at the end of this block, before the rename, so the file is
        // complete when it appears under its real name.
        UniqueFd fd(CreateFile(temporary));
        if (!fd.valid()) return WriteError(errno);
        if (int e = WriteAll(fd.get(), data, 0)) {
            ::unlink(temporary.c_str());
            return WriteError(e);
        }
    }
    // The rename replaces `path` in one step, so a reader sees the old file or the new one, never
    // part of either; on failure the temporary goes and the old file stays.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, since unlink can overwrite errno.
        const int e = errno;
        ::unlink(temporary.c_str());
        return WriteError(e);
    }
    return ERROR_SUCCESS;
}

// Makes each missing folder of `path` 0700.
bool MakeFolders(const std::filesystem::path& path) {
    std::filesystem::path at;
    // Walks the path from its first part, making each prefix in turn; a prefix that exists gives
    // EEXIST and is passed over.
    for (const auto& part : path) {
        at /= part;
        if (::mkdir(at.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes from a file in the way, so the final check confirms `path` is a directory.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "00042.SPL" -> 42 with the suffix; nullopt for any other name.
std::optional<std::pair<DWORD, std::string>> ParseName(const std::string& name) {
    // 5 to 10 digits before the first dot and exactly four characters from it: "00042.SPL" has its
    // dot at 5 and 9 - 5 = 4 left, while "042.SPL" and "00042.SPLX" are refused.
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot < 5 || dot > 10 || name.size() - dot != 4) return std::nullopt;
    uint64_t id = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        id = id * 10 + uint64_t(name[i] - '0');
    }
    // Ten digits can pass 32 bits (9999999999), so larger ids are refused, as is 0.
    if (id == 0 || id > 0xFFFFFFFFu) return std::nullopt;
    const std::string suffix = name.substr(dot);
    for (const char* known : {kDocument, kShadow, kNewDocument, kNewShadow})
        if (suffix == known) return std::pair{DWORD(id), suffix};
    return std::nullopt;
}

// Up to `max` bytes from `offset` (fewer at the end of the file); false on a read error.
bool ReadAt(int fd, uint64_t offset, size_t max, std::vector<uint8_t>& out) {
    // pread may return fewer bytes, so it reads until `max` or the end of the file, then cuts the
    // buffer to what was read.
    out.resize(max);
    size_t got = 0;
    while (got < max) {
        const ssize_t n = ::pread(fd, out.data() + got, max - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.clear();
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(got);
    return true;
}

// Refused unless, opened without following links, it is a regular file of at most kMaxShadowBytes
// that reads back at its full size.
std::optional<std::vector<uint8_t>> ReadShadow(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxShadowBytes)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!ReadAt(fd.get(), 0, size_t(st.st_size), bytes) || bytes.size() != size_t(st.st_size)) return std::nullopt;
    return bytes;
}

}  // namespace

std::filesystem::path SpoolFolder::MachineFolder() {
    return MachineRoot() / "C" / "WINDOWS" / "system32" / "spool" / "PRINTERS";
}

SpoolFolder::SpoolFolder(std::filesystem::path folder, uint64_t quotaBytes)
    : m_folder(std::move(folder)), m_quota(quotaBytes) {}

std::filesystem::path SpoolFolder::File(DWORD jobId, const char* suffix) const {
    char name[24];
    // Pads to five digits as ParseName requires, so 42 becomes "00042.SPL"; ids past 99999 take up
    // to ten digits, which the 24-byte buffer holds with the suffix.
    std::snprintf(name, sizeof name, "%05u%s", unsigned(jobId), suffix);
    return m_folder / name;
}

std::vector<SpoolFolder::Kept> SpoolFolder::Recover() {
    std::vector<Kept> kept;
    // Without the folder nothing is recovered and no file is touched.
    if (!MakeFolders(m_folder)) return kept;
    // Each job's files by suffix; only regular files count, a link is never followed.
    std::map<DWORD, std::map<std::string, uint64_t>> found;
    std::vector<std::filesystem::path> stray;
    std::error_code ec;
    // If the folder cannot be opened, ec is set and the loop finds nothing.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
        const auto parsed = ParseName(entry.path().filename().string());
        if (!parsed) continue;
        struct stat st {};
        // lstat looks at the entry itself, so a link named like a spool file is not regular and is
        // removed, leaving its target alone.
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) {
            stray.push_back(entry.path());
            continue;
        }
        found[parsed->first][parsed->second] = uint64_t(st.st_size);
    }
    // Removed after the scan, not while the folder is being iterated.
    for (const auto& path : stray) ::unlink(path.c_str());
    std::lock_guard lock(m_mutex);
    // Jobs come in ascending id, so when the quota runs short the lower ids win: with a quota of
    // 1000 and three 400-byte documents, two are kept (800) and the third (1200) is removed.
    for (const auto& [id, files] : found) {
        std::optional<JobShadow> shadow;
        if (files.contains(kDocument) && files.contains(kShadow))
            if (auto bytes = ReadShadow(File(id, kShadow))) shadow = DecodeJobShadow(*bytes);
        // Kept only with a document and a shadow that decodes, names this same id and is not
        // printed, and with a document within kMaxDocumentBytes and the room left in the quota.
        const bool whole = shadow && shadow->info.jobId == id && !shadow->printed &&
                           files.at(kDocument) <= kMaxDocumentBytes && m_used + files.at(kDocument) <= m_quota;
        if (!whole) {
            // Every file of a job not kept is removed, its half-written replacements included.
            for (const auto& [suffix, size] : files) ::unlink(File(id, suffix.c_str()).c_str());
            continue;
        }
        // A kept job's .SPT or .SHT is a replacement whose rename never happened, so the .SPL and
        // .SHD in place are the ones kept.
        for (const char* leftover : {kNewDocument, kNewShadow})
            if (files.contains(leftover)) ::unlink(File(id, leftover).c_str());
        m_sizes[id] = files.at(kDocument);
        m_used += files.at(kDocument);
        kept.push_back(Kept{std::move(*shadow), files.at(kDocument)});
    }
    return kept;
}

bool SpoolFolder::Reserve(DWORD jobId, uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    // Written as a subtraction so m_used + bytes cannot wrap; Recover and this check keep m_used
    // within m_quota.
    if (bytes > m_quota - m_used) return false;
    m_used += bytes;
    m_sizes[jobId] += bytes;
    return true;
}

void SpoolFolder::Release(DWORD jobId, uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    auto it = m_sizes.find(jobId);
    if (it == m_sizes.end()) return;
    // Never gives back more than the job holds, so m_used cannot drop below what other jobs hold;
    // an unknown job is ignored.
    bytes = std::min(bytes, it->second);
    it->second -= bytes;
    m_used -= bytes;
}

DWORD SpoolFolder::Create(DWORD jobId) {
    // A leftover document of this id is replaced by an empty one, and the job's count starts at 0.
    UniqueFd fd(CreateFile(File(jobId, kDocument)));
    if (!fd.valid()) return WriteError(errno);
    std::lock_guard lock(m_mutex);
    m_sizes[jobId] = 0;
    return ERROR_SUCCESS;
}

std::optional<uint64_t> SpoolFolder::Size(DWORD jobId) const {
    std::lock_guard lock(m_mutex);
    auto it = m_sizes.find(jobId);
    if (it == m_sizes.end()) return std::nullopt;
    return it->second;
}

DWORD SpoolFolder::Append(DWORD jobId, std::span<const uint8_t> data) {
    const auto size = Size(jobId);
    if (!size) return ERROR_INVALID_PARAMETER;
    // Writes at the counted end of the document, so the count and the file length stay equal.
    const uint64_t before = *size;
    // Room is reserved before writing; when it is refused, the file is not touched.
    if (!Reserve(jobId, data.size())) return ERROR_NOT_ENOUGH_QUOTA;
    UniqueFd fd(::open(File(jobId, kDocument).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    const int e = fd.valid() ? WriteAll(fd.get(), data, off_t(before)) : errno;
    if (e != 0) {
        // A write cut short leaves nothing of itself.
        if (fd.valid()) (void)!::ftruncate(fd.get(), off_t(before));
        Release(jobId, data.size());
        return WriteError(e);
    }
    return ERROR_SUCCESS;
}

DWORD SpoolFolder::Read(DWORD jobId, uint64_t offset, size_t max, std::vector<uint8_t>& out) const {
    out.clear();
    UniqueFd fd(::open(File(jobId, kDocument).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // A missing document is ERROR_READ_FAULT too; reading past the end is success with nothing
    // read.
    return fd.valid() && ReadAt(fd.get(), offset, max, out) ? ERROR_SUCCESS : ERROR_READ_FAULT;
}

DWORD SpoolFolder::Replace(DWORD jobId, std::span<const uint8_t> data) {
    const auto before = Size(jobId);
    if (!before) return ERROR_INVALID_PARAMETER;
    // Both are on disk until the rename: the new bytes need room of their own.
    if (!Reserve(jobId, data.size())) return ERROR_NOT_ENOUGH_QUOTA;
    if (DWORD e = WriteWhole(File(jobId, kNewDocument), File(jobId, kDocument), data)) {
        Release(jobId, data.size());
        return e;
    }
    // For a 400-byte document replaced by 150 bytes, the job holds 550 after the reserve, and
    // releasing the old 400 leaves 150.
    Release(jobId, *before);
    return ERROR_SUCCESS;
}

DWORD SpoolFolder::WriteShadow(const JobShadow& shadow) {
    const DWORD id = shadow.info.jobId;
    // The shadow is written whole through .SHT and is not counted against the quota.
    return WriteWhole(File(id, kNewShadow), File(id, kShadow), EncodeJobShadow(shadow));
}

void SpoolFolder::Remove(DWORD jobId) {
    // The shadow first: a job whose shadow is gone is never queued again,
    // whatever else a crash leaves of it.
    for (const char* suffix : {kShadow, kNewShadow, kDocument, kNewDocument}) ::unlink(File(jobId, suffix).c_str());
    std::lock_guard lock(m_mutex);
    auto it = m_sizes.find(jobId);
    if (it == m_sizes.end()) return;
    m_used -= it->second;
    m_sizes.erase(it);
}

SpoolFolder::Mapping::~Mapping() {
    // An empty Mapping has a null m_at and unmaps nothing.
    if (m_at) ::munmap(const_cast<void*>(m_at), m_size);
}

SpoolFolder::Mapping::Mapping(Mapping&& other) noexcept : m_at(other.m_at), m_size(other.m_size) {
    // The moved-from object is emptied so only one of the two unmaps.
    other.m_at = nullptr;
    other.m_size = 0;
}

std::optional<SpoolFolder::Mapping> SpoolFolder::Map(DWORD jobId) const {
    UniqueFd fd(::open(File(jobId, kDocument).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return std::nullopt;
    // mmap refuses a length of zero, so an empty document gives an empty Mapping instead of a
    // failure.
    if (st.st_size == 0) return Mapping();
    // A mapping stays valid after its descriptor closes; PROT_READ with MAP_PRIVATE gives this
    // process a read-only view.
    void* at = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (at == MAP_FAILED) return std::nullopt;
    return Mapping(at, size_t(st.st_size));
}

uint64_t SpoolFolder::BytesUsed() const {
    std::lock_guard lock(m_mutex);
    return m_used;
}
