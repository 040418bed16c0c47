// Faults a test can inject into the file calls, so that the callers' failure
// paths run: a full disk, a refused path, a chosen amount of free space.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "Platform/base/WinError.h"

// The next `count` writes to files (WriteFile, and each CopyFileW) fail with
// `error` (ERROR_DISK_FULL by default) and write nothing.
void FailNextWrites(unsigned count, DWORD error = ERROR_DISK_FULL);

// Every call that opens, creates, lists, moves or deletes this path or
// anything under it fails with ERROR_ACCESS_DENIED. The path is a Windows
// path, matched without regard to case.
void DenyAccess(std::u16string_view windowsPath);

// What GetDiskFreeSpaceExW answers for every volume; nullopt measures the host.
void SetFreeSpaceOverride(std::optional<uint64_t> bytes);

// The volume holding `windowsFolder` is full after `bytes` more bytes: file
// writes under that folder take from the budget, and one that does not fit
// writes what does and fails with ERROR_DISK_FULL (a CopyFileW that does not
// fit fails whole and leaves no target). GetDiskFreeSpaceExW there answers
// what is left. nullopt lifts the limit.
void SetDiskSpaceLeft(std::u16string_view windowsFolder, std::optional<uint64_t> bytes);

// Removes every injected fault.
void ClearFileFaults();

// Used by the file calls.
std::optional<DWORD> TakeWriteFault();
bool IsAccessDenied(std::u16string_view fullWindowsPath);
std::optional<uint64_t> FreeSpaceOverride();
// For a write of `bytes` to the host file `host`: how many of them fit on its
// volume (all when it has no budget); takes them from the budget.
uint64_t TakeDiskSpace(const std::filesystem::path& host, uint64_t bytes);
// The budget of the volume holding the host path, if it has one.
std::optional<uint64_t> DiskSpaceLeft(const std::filesystem::path& host);
