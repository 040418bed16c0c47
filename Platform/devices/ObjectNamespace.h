// The NT object namespace's DOS device directories over the process's
// device tree: "\GLOBAL??" (and the caller's view of it, "\??") holds a
// symbolic link for every device interface of a node with a device object,
// named as the interface's path without its "\\?\" prefix, and one for each
// further DOS name of the node (a volume's drive letter "E:" and its
// "Volume{...}" name), each pointing to the node's device object
// ("\Device\HarddiskVolume3"). QueryDosDeviceW reads the same links.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"

using NTSTATUS = LONG;
using ACCESS_MASK = DWORD;

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_MORE_ENTRIES = 0x00000105;
constexpr NTSTATUS STATUS_NO_MORE_ENTRIES = static_cast<NTSTATUS>(0x8000001A);
constexpr NTSTATUS STATUS_UNSUCCESSFUL = static_cast<NTSTATUS>(0xC0000001);
constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = static_cast<NTSTATUS>(0xC0000023);
constexpr NTSTATUS STATUS_OBJECT_TYPE_MISMATCH = static_cast<NTSTATUS>(0xC0000024);
constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = static_cast<NTSTATUS>(0xC0000034);
constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }

constexpr ACCESS_MASK DIRECTORY_QUERY = 0x0001;
constexpr ACCESS_MASK SYMBOLIC_LINK_QUERY = 0x0001;
constexpr ACCESS_MASK READ_CONTROL = 0x00020000;
constexpr ULONG OBJ_CASE_INSENSITIVE = 0x00000040;

// Lengths in bytes, without a terminator.
struct UNICODE_STRING {
    USHORT Length;
    USHORT MaximumLength;
    WCHAR* Buffer;
};
using PUNICODE_STRING = UNICODE_STRING*;
using PCUNICODE_STRING = const UNICODE_STRING*;

struct OBJECT_ATTRIBUTES {
    ULONG Length;
    HANDLE RootDirectory;
    PUNICODE_STRING ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor;
    PVOID SecurityQualityOfService;
};
using POBJECT_ATTRIBUTES = OBJECT_ATTRIBUTES*;

inline void InitializeObjectAttributes(POBJECT_ATTRIBUTES attributes, PUNICODE_STRING name, ULONG flags,
                                       HANDLE root, PVOID security) {
    attributes->Length = sizeof(OBJECT_ATTRIBUTES);
    attributes->RootDirectory = root;
    attributes->ObjectName = name;
    attributes->Attributes = flags;
    attributes->SecurityDescriptor = security;
    attributes->SecurityQualityOfService = nullptr;
}

// One directory entry; the strings lie in the caller's buffer behind the
// entries, which end with an entry of empty strings.
struct OBJECT_DIRECTORY_INFORMATION {
    UNICODE_STRING Name;
    UNICODE_STRING TypeName;
};

void WINAPI RtlInitUnicodeString(PUNICODE_STRING destination, const WCHAR* source);
// Below, equal or above zero as `a` sorts before, with or after `b`.
LONG WINAPI RtlCompareUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive);

// Opens "\GLOBAL??" or "\??". STATUS_OBJECT_NAME_NOT_FOUND for another name,
// STATUS_UNSUCCESSFUL when the device tree cannot be read. The directory's
// entries are those of the moment it was opened.
NTSTATUS WINAPI NtOpenDirectoryObject(PHANDLE directory, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes);
// Entries from *context on (from the first with `restartScan`): one with
// `returnSingleEntry`, else as many as fit; *context moves past them.
// STATUS_NO_MORE_ENTRIES behind the last, STATUS_BUFFER_TOO_SMALL (with the
// length needed) when not even one fits, STATUS_MORE_ENTRIES when some are left.
NTSTATUS WINAPI NtQueryDirectoryObject(HANDLE directory, PVOID buffer, ULONG length, BOOLEAN returnSingleEntry,
                                       BOOLEAN restartScan, ULONG* context, ULONG* returnLength);
// Opens a link by its full name ("\GLOBAL??\E:").
NTSTATUS WINAPI NtOpenSymbolicLinkObject(PHANDLE link, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes);
// The link's target into target->Buffer (MaximumLength bytes);
// STATUS_BUFFER_TOO_SMALL, with the length needed, when it does not fit.
NTSTATUS WINAPI NtQuerySymbolicLinkObject(HANDLE link, PUNICODE_STRING target, ULONG* returnedLength);
NTSTATUS WINAPI NtClose(HANDLE handle);

// The target of the DOS device `deviceName` ("E:", an interface path without
// "\\?\"), as a list of strings ending with an empty one; with a null name,
// every DOS device name. The characters stored, both terminators included;
// 0 and the last error (ERROR_FILE_NOT_FOUND, ERROR_INSUFFICIENT_BUFFER) on failure.
DWORD WINAPI QueryDosDeviceW(LPCWSTR deviceName, LPWSTR targetPath, DWORD ucchMax);

// What a test makes the namespace do: no "\GLOBAL??" directory (as on an
// older system), entries that are not links put first in each directory,
// and a directory read that fails at entry `failReadAt` (counted from 0).
struct ObjectNamespaceFaults {
    bool noGlobalDirectory = false;
    std::vector<std::u16string> otherEntries;  // of type "Directory"
    size_t failReadAt = static_cast<size_t>(-1);
};
void SetObjectNamespaceFaults(ObjectNamespaceFaults faults);
