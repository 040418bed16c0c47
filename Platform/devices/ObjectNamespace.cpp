// The DOS device directories of the object namespace, read from the tree.
#include "Platform/devices/ObjectNamespace.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"

namespace {

constexpr char16_t kGlobalDirectory[] = u"\\GLOBAL??";
constexpr char16_t kCallerDirectory[] = u"\\??";
constexpr char16_t kLinkType[] = u"SymbolicLink";
constexpr char16_t kDirectoryType[] = u"Directory";
// Four characters long; ReadLinks erases exactly four when a path starts with it.
constexpr char16_t kDevicePathPrefix[] = u"\\\\?\\";

struct Entry {
    std::u16string name;
    std::u16string type;
    std::u16string target;  // links only
};

// The mutex guards `faults`, which SetObjectNamespaceFaults replaces and CurrentFaults copies out.
struct FaultState {
    std::mutex mutex;
    ObjectNamespaceFaults faults;
};

// A function-local static, created on first use.
FaultState& Faults() {
    static NoDestructor<FaultState> state;
    return *state;
}

// Returns a copy taken under the lock, so callers work on a snapshot without holding the mutex.
ObjectNamespaceFaults CurrentFaults() {
    auto& f = Faults();
    std::lock_guard lock(f.mutex);
    return f.faults;
}

// The links of the DOS device namespace, or nullopt when the tree cannot be read.
std::optional<std::vector<Entry>> ReadLinks() {
    std::vector<DeviceNodeRecord> nodes;
    // A nonzero result from ReadDeviceTree counts as failure, and no links are made then.
    if (ReadDeviceTree(nodes)) return std::nullopt;
    std::vector<Entry> links;
    links.push_back({u"Global", kLinkType, kGlobalDirectory});
    for (const auto& node : nodes) {
        // A node without a device object yields no links, whatever interfaces it has.
        if (node.deviceObject.empty()) continue;
        for (const auto& i : node.interfaces) {
            std::u16string name = i.path;
            // `rfind(prefix, 0) == 0` is a starts-with test: "\\?\STORAGE#..." becomes
            // "STORAGE#..."; a path without the prefix is kept whole.
            if (name.rfind(kDevicePathPrefix, 0) == 0) name.erase(0, 4);
            links.push_back({std::move(name), kLinkType, node.deviceObject});
        }
        for (const auto& dosName : node.dosNames) links.push_back({dosName, kLinkType, node.deviceObject});
    }
    return links;
}

// Length is in bytes, so it is halved into characters; a null string or null buffer gives an empty
// view.
std::u16string_view View(PCUNICODE_STRING s) {
    if (!s || !s->Buffer) return {};
    return {s->Buffer, s->Length / sizeof(WCHAR)};
}

// Which directory a name is, when it is one: with OBJ_CASE_INSENSITIVE the
// letter case does not count.
bool IsDirectoryName(std::u16string_view name, std::u16string_view directory, bool caseInsensitive) {
    return caseInsensitive ? EqualsNoCase(name, directory) : name == directory;
}

bool OpensDirectory(std::u16string_view name, bool caseInsensitive, const ObjectNamespaceFaults& faults) {
    if (IsDirectoryName(name, kCallerDirectory, caseInsensitive)) return true;
    return !faults.noGlobalDirectory && IsDirectoryName(name, kGlobalDirectory, caseInsensitive);
}

class ObjectDirectory final : public KernelObject {
public:
    std::vector<Entry> entries;
    // The largest size_t, so by default no read ever reaches it.
    size_t failReadAt = static_cast<size_t>(-1);
};

class SymbolicLink final : public KernelObject {
public:
    std::u16string target;
};

// On success *handle is cleared and 0 returned, which lets callers write `if (NTSTATUS s = ...)
// return s;`; RootDirectory is not consulted.
NTSTATUS OpenAttributes(PHANDLE handle, POBJECT_ATTRIBUTES attributes, std::u16string_view& name, bool& caseInsensitive) {
    if (!handle || !attributes || attributes->Length != sizeof(OBJECT_ATTRIBUTES) || !attributes->ObjectName)
        return STATUS_INVALID_PARAMETER;
    *handle = nullptr;
    name = View(attributes->ObjectName);
    caseInsensitive = (attributes->Attributes & OBJ_CASE_INSENSITIVE) != 0;
    return STATUS_SUCCESS;
}

// Room for one entry: the record, the terminating record, both strings with
// their terminators.
size_t EntryBytes(const Entry& e) { return sizeof(OBJECT_DIRECTORY_INFORMATION) + (e.name.size() + e.type.size() + 2) * sizeof(WCHAR); }

}  // namespace

void WINAPI RtlInitUnicodeString(PUNICODE_STRING destination, const WCHAR* source) {
    const size_t length = source ? std::char_traits<char16_t>::length(source) : 0;
    destination->Buffer = const_cast<WCHAR*>(source);
    destination->Length = static_cast<USHORT>(length * sizeof(WCHAR));
    destination->MaximumLength = static_cast<USHORT>(source ? destination->Length + sizeof(WCHAR) : 0);
}

// The first differing character decides, case folded only when asked; when one string is a prefix
// of the other, the shorter sorts first ("E" against "E:" gives -1).
LONG WINAPI RtlCompareUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive) {
    const auto x = View(a);
    const auto y = View(b);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const char16_t c = caseInsensitive ? FoldUpper(x[i]) : x[i];
        const char16_t d = caseInsensitive ? FoldUpper(y[i]) : y[i];
        if (c != d) return static_cast<LONG>(c) - static_cast<LONG>(d);
    }
    return static_cast<LONG>(x.size()) - static_cast<LONG>(y.size());
}

// Checks run in order: attributes, the query right, the directory name, then the tree read; the
// entries and failReadAt are copied in at open, so later fault or tree changes leave an open
// handle as it was.
NTSTATUS WINAPI NtOpenDirectoryObject(PHANDLE directory, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes) {
    std::u16string_view name;
    bool caseInsensitive = false;
    if (NTSTATUS s = OpenAttributes(directory, attributes, name, caseInsensitive)) return s;
    // READ_CONTROL alone is refused; the query bit must be set.
    if (!(access & DIRECTORY_QUERY)) return STATUS_INVALID_PARAMETER;
    const auto faults = CurrentFaults();
    if (!OpensDirectory(name, caseInsensitive, faults)) return STATUS_OBJECT_NAME_NOT_FOUND;
    auto links = ReadLinks();
    if (!links) return STATUS_UNSUCCESSFUL;
    auto object = std::make_shared<ObjectDirectory>();
    // Injected non-link entries go before the links, typed "Directory" with no target.
    for (const auto& other : faults.otherEntries) object->entries.push_back({other, kDirectoryType, {}});
    object->entries.insert(object->entries.end(), links->begin(), links->end());
    object->failReadAt = faults.failReadAt;
    *directory = RegisterHandle(std::move(object));
    return STATUS_SUCCESS;
}

NTSTATUS WINAPI NtQueryDirectoryObject(HANDLE directory, PVOID buffer, ULONG length, BOOLEAN returnSingleEntry,
                                       BOOLEAN restartScan, ULONG* context, ULONG* returnLength) {
    auto object = LookupHandleAs<ObjectDirectory>(directory);
    if (!object) return STATUS_INVALID_HANDLE;
    if (!buffer || !context) return STATUS_INVALID_PARAMETER;
    // With restartScan, *context is ignored and reading starts at entry 0.
    const size_t first = restartScan ? 0 : *context;
    // The end is checked before failReadAt, so a failReadAt at or past the last entry never fires.
    if (first >= object->entries.size()) return STATUS_NO_MORE_ENTRIES;
    if (first >= object->failReadAt) return STATUS_UNSUCCESSFUL;
    // How many entries fit, each with its strings, behind one closing record.
    size_t count = 0;
    // The count starts from the closing record's size, so every fit test includes it.
    size_t bytes = sizeof(OBJECT_DIRECTORY_INFORMATION);
    // The loop also stops at failReadAt: with failReadAt 3 and 5 entries, a multi-entry read
    // returns entries 0 to 2 with STATUS_MORE_ENTRIES, and the next read fails.
    for (size_t i = first; i < object->entries.size() && i < object->failReadAt; ++i) {
        if (bytes + EntryBytes(object->entries[i]) > length) break;
        bytes += EntryBytes(object->entries[i]);
        ++count;
        if (returnSingleEntry) break;
    }
    // No entry fit, so the first alone is too big; the reported length is the closing record plus
    // that entry, and *context is left unchanged.
    if (count == 0) {
        if (returnLength) *returnLength = static_cast<ULONG>(bytes + EntryBytes(object->entries[first]));
        return STATUS_BUFFER_TOO_SMALL;
    }
    auto* records = static_cast<OBJECT_DIRECTORY_INFORMATION*>(buffer);
    // The strings are packed after all count+1 records, the closing record included.
    auto* text = reinterpret_cast<WCHAR*>(records + count + 1);
    // Copies the characters and a terminator; Length excludes it, MaximumLength includes it, and
    // `text` then moves past both.
    auto place = [&](UNICODE_STRING& out, const std::u16string& s) {
        std::memcpy(text, s.data(), s.size() * sizeof(WCHAR));
        text[s.size()] = u'\0';
        out = {static_cast<USHORT>(s.size() * sizeof(WCHAR)), static_cast<USHORT>((s.size() + 1) * sizeof(WCHAR)), text};
        text += s.size() + 1;
    };
    for (size_t i = 0; i < count; ++i) {
        place(records[i].Name, object->entries[first + i].name);
        place(records[i].TypeName, object->entries[first + i].type);
    }
    // The closing record has zero lengths and null buffers.
    records[count] = {};
    *context = static_cast<ULONG>(first + count);
    if (returnLength) *returnLength = static_cast<ULONG>(bytes);
    // Single-entry reads return STATUS_SUCCESS even when entries remain; a reader then stops at
    // STATUS_NO_MORE_ENTRIES on the next call.
    return first + count < object->entries.size() && !returnSingleEntry ? STATUS_MORE_ENTRIES : STATUS_SUCCESS;
}

NTSTATUS WINAPI NtOpenSymbolicLinkObject(PHANDLE link, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes) {
    std::u16string_view name;
    bool caseInsensitive = false;
    if (NTSTATUS s = OpenAttributes(link, attributes, name, caseInsensitive)) return s;
    if (!(access & SYMBOLIC_LINK_QUERY)) return STATUS_INVALID_PARAMETER;
    const size_t cut = name.rfind(u'\\');
    if (cut == std::u16string_view::npos || !OpensDirectory(name.substr(0, cut), caseInsensitive, CurrentFaults()))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    const auto entryName = name.substr(cut + 1);
    // Only links are searched, so an injected "Directory" entry cannot be opened as a link.
    auto links = ReadLinks();
    if (!links) return STATUS_UNSUCCESSFUL;
    // Link names are matched without regard to case, as the object manager
    // matches the names of this directory.
    auto found = std::find_if(links->begin(), links->end(), [&](const Entry& e) { return EqualsNoCase(e.name, entryName); });
    if (found == links->end()) return STATUS_OBJECT_NAME_NOT_FOUND;
    auto object = std::make_shared<SymbolicLink>();
    object->target = found->target;
    *link = RegisterHandle(std::move(object));
    return STATUS_SUCCESS;
}

NTSTATUS WINAPI NtQuerySymbolicLinkObject(HANDLE link, PUNICODE_STRING target, ULONG* returnedLength) {
    auto object = LookupHandleAs<SymbolicLink>(link);
    // A handle that exists but is not a link, such as a directory handle, gives a type mismatch
    // rather than an invalid handle.
    if (!object) return LookupHandle(link) ? STATUS_OBJECT_TYPE_MISMATCH : STATUS_INVALID_HANDLE;
    if (!target) return STATUS_INVALID_PARAMETER;
    // Byte length without a terminator, reported even when the copy fails:
    // "\Device\HarddiskVolume3" is 23 characters, 46 bytes.
    const size_t bytes = object->target.size() * sizeof(WCHAR);
    if (returnedLength) *returnedLength = static_cast<ULONG>(bytes);
    if (!target->Buffer || bytes > target->MaximumLength) return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(target->Buffer, object->target.data(), bytes);
    // The terminator is written only when two spare bytes remain; Length never counts it.
    if (bytes + sizeof(WCHAR) <= target->MaximumLength) target->Buffer[object->target.size()] = u'\0';
    target->Length = static_cast<USHORT>(bytes);
    return STATUS_SUCCESS;
}

// Maps CloseHandle's boolean result onto NT status codes.
NTSTATUS WINAPI NtClose(HANDLE handle) { return CloseHandle(handle) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE; }

DWORD WINAPI QueryDosDeviceW(LPCWSTR deviceName, LPWSTR targetPath, DWORD ucchMax) {
    // The comma expression sets the last error, then returns 0; on every failure targetPath is
    // left untouched.
    if (!targetPath) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    auto links = ReadLinks();
    if (!links) return SetLastError(ERROR_FILE_NOT_FOUND), 0;
    std::u16string out;
    if (deviceName) {
        const std::u16string_view name(deviceName);
        // Names match without regard to case, so "e:" finds "E:", and "Global" is found as well.
        auto found = std::find_if(links->begin(), links->end(), [&](const Entry& e) { return EqualsNoCase(e.name, name); });
        if (found == links->end()) return SetLastError(ERROR_FILE_NOT_FOUND), 0;
        out = found->target;
        out.push_back(u'\0');
    } else {
        for (const auto& e : *links) {
            out += e.name;
            out.push_back(u'\0');
        }
    }
    // The extra terminator ends the list: a target of 23 characters returns 25.
    out.push_back(u'\0');
    // ucchMax counts characters, not bytes.
    if (out.size() > ucchMax) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
    std::memcpy(targetPath, out.data(), out.size() * sizeof(WCHAR));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(out.size());
}

// Replaces the whole fault set; an open directory keeps the failReadAt it copied when it was
// opened.
void SetObjectNamespaceFaults(ObjectNamespaceFaults faults) {
    auto& f = Faults();
    std::lock_guard lock(f.mutex);
    f.faults = std::move(faults);
}
