// The spooler's own folder of spooled documents, as the spooler of Windows
// spools to C:\WINDOWS\system32\spool\PRINTERS: each job's document in
// <id>.SPL, written as it is spooled, and once it is whole its shadow in
// <id>.SHD (JobShadow.h), which lets the job be queued again after the
// service restarts. Files are created 0600, folders 0700. The documents of
// all jobs together stay within a stated total, the quota: a write that
// would pass it is refused whole with ERROR_NOT_ENOUGH_QUOTA, one the disk
// cannot take with ERROR_DISK_FULL, and in both cases nothing of it stays.
// Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "Machine/spooler/JobShadow.h"
#include "Platform/base/WinTypes.h"

class SpoolFolder {
public:
    // What spooled documents may take together unless the machine says
    // otherwise: room for two of the largest documents.
    static constexpr uint64_t kDefaultQuotaBytes = 2 * kMaxDocumentBytes;
    // <MachineRoot()>/C/WINDOWS/system32/spool/PRINTERS.
    static std::filesystem::path MachineFolder();

    SpoolFolder(std::filesystem::path folder, uint64_t quotaBytes);
    SpoolFolder(const SpoolFolder&) = delete;
    SpoolFolder& operator=(const SpoolFolder&) = delete;

    // Makes the folder where it is missing, then answers the jobs a
    // service before this one left whole (shadow and document), with each
    // document's size, and removes the rest of what it left: documents it
    // never finished spooling, shadows without a document, half-written
    // replacements, and documents past the quota (a quota lowered since).
    // Files of other names are left alone.
    struct Kept {
        JobShadow shadow;
        uint64_t bytes = 0;
    };
    std::vector<Kept> Recover();

    // A new, empty document for the job.
    DWORD Create(DWORD jobId);
    DWORD Append(DWORD jobId, std::span<const uint8_t> data);
    // Up to `max` bytes from `offset`; fewer (none) at the end.
    DWORD Read(DWORD jobId, uint64_t offset, size_t max, std::vector<uint8_t>& out) const;
    // The job's document in place of what was spooled (the bytes a print
    // processor made of it), counted against the quota like a write.
    DWORD Replace(DWORD jobId, std::span<const uint8_t> data);
    // Writes (or rewrites) the job's shadow, whole or not at all.
    DWORD WriteShadow(const JobShadow& shadow);
    // The job's files go, and their bytes leave the quota.
    void Remove(DWORD jobId);

    // The job's document mapped for reading, for as long as this lives.
    class Mapping {
    public:
        Mapping() = default;
        Mapping(const void* at, size_t size) : m_at(at), m_size(size) {}
        ~Mapping();
        Mapping(Mapping&& other) noexcept;
        Mapping& operator=(Mapping&&) = delete;
        std::span<const uint8_t> bytes() const { return {static_cast<const uint8_t*>(m_at), m_size}; }

    private:
        const void* m_at = nullptr;
        size_t m_size = 0;
    };
    std::optional<Mapping> Map(DWORD jobId) const;

    uint64_t BytesUsed() const;
    uint64_t Quota() const { return m_quota; }
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::filesystem::path File(DWORD jobId, const char* suffix) const;
    // Bytes of the job's document; nullopt for a job without one.
    std::optional<uint64_t> Size(DWORD jobId) const;
    // Takes `bytes` more of the quota for the job: false when that would pass it.
    bool Reserve(DWORD jobId, uint64_t bytes);
    void Release(DWORD jobId, uint64_t bytes);

    const std::filesystem::path m_folder;
    const uint64_t m_quota;
    mutable std::mutex m_mutex;
    std::map<DWORD, uint64_t> m_sizes;   // bytes of each job's document
    uint64_t m_used = 0;
};
