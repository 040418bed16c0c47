// Printers, handles, rights and printer data of the machine's spooler.
#include "Machine/spooler/SpoolerService.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "Platform/base/WideString.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/Winspool.h"

namespace {

// Printers live under HKEY_LOCAL_MACHINE as one subkey each, named after the printer (see
// PrinterKey).
constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
// This key is used when a request names no data key. It is also the only key whose reads a
// printer's live hook may answer.
constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";
// AddPrinter fills this in when the print processor is left empty.
constexpr char16_t kDefaultPrintProcessor[] = u"WinPrint";
// AddPrinter fills this in when the datatype is left empty.
constexpr char16_t kDefaultDatatype[] = u"RAW";
// Nesting of data keys the loader follows ("a\b\c" is three).
constexpr int kMaxKeyDepth = 8;

// These are the most a handle may hold at all; OpenPrinter refuses any mapped bit outside them.
constexpr DWORD kPrinterRights = PRINTER_ALL_ACCESS | SYNCHRONIZE;
constexpr DWORD kServerRights = SERVER_ALL_ACCESS | SYNCHRONIZE;
// What a standard user may hold.
constexpr DWORD kStandardPrinterRights = PRINTER_READ | SYNCHRONIZE;
// A standard user's server handle may only read and enumerate.
constexpr DWORD kStandardServerRights = SERVER_READ | SYNCHRONIZE;

// Upper-cases each char16_t with FoldUpper. Printers, data keys and values are all mapped by this
// folded form, so lookups ignore case while each stored name keeps its own spelling.
std::u16string Folded(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = FoldUpper(c);
    return out;
}

// Replaces generic bits with printer- or server-specific rights and keeps every other bit.
// Example: GENERIC_READ on a printer becomes PRINTER_READ, and GENERIC_WRITE on the server becomes
// STANDARD_RIGHTS_WRITE | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE.
DWORD MapGeneric(DWORD access, bool server) {
    DWORD out = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (access & GENERIC_READ) out |= server ? SERVER_READ : PRINTER_READ;
    if (access & GENERIC_WRITE)
        out |= server ? (STANDARD_RIGHTS_WRITE | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE) : PRINTER_WRITE;
    if (access & GENERIC_EXECUTE) out |= server ? (STANDARD_RIGHTS_EXECUTE | SERVER_ACCESS_ENUMERATE) : PRINTER_EXECUTE;
    if (access & GENERIC_ALL) out |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    return out;
}

// A printer name the service accepts: not empty, not too long, and free of
// the characters that separate server, printer and options in a name (a
// name also becomes a registry key, so no backslash).
bool IsValidPrinterName(std::u16string_view name) {
    // Beyond the separators, control characters below 0x20 are refused as well.
    if (name.empty() || name.size() > kMaxPrinterNameChars) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'\\' || c == u',' || c == u'!') return false;
    return true;
}

// A data key path: components separated by single backslashes, none empty.
// Returns the path as given, or nullopt.
std::optional<std::u16string> DataKeyPath(const std::optional<std::u16string>& key) {
    // When no key is given, the driver data key is used.
    if (!key) return std::u16string(kDriverDataKey);
    const std::u16string& k = *key;
    // Example: "a\b" passes, while "\a", "a\" and "a\\b" are refused, as is a path longer than the
    // data-name limit.
    if (k.empty() || k.size() > kMaxPrinterDataNameChars || k.front() == u'\\' || k.back() == u'\\' ||
        k.find(u"\\\\") != std::u16string::npos)
        return std::nullopt;
    for (char16_t c : k)
        if (c < 0x20) return std::nullopt;
    return k;
}

// The comparison ignores case, so "printerdriverdata" also reaches the hook.
bool IsDriverDataKey(std::u16string_view path) { return EqualsNoCase(path, kDriverDataKey); }

std::u16string PrinterKey(std::u16string_view printer) {
    return std::u16string(kPrintersKey) + u"\\" + std::u16string(printer);
}

// The registry is written as the system: the service acts for itself, not
// for the user whose request it serves.
class ActAsSystem {
public:
    // The switch applies only to the current thread and is undone in the destructor, so an
    // ActAsSystem object's scope bounds the registry calls made as the system.
    ActAsSystem() { RegistryActAsSystemOnThisThread(true); }
    ~ActAsSystem() { RegistryActAsSystemOnThisThread(false); }
    ActAsSystem(const ActAsSystem&) = delete;
    ActAsSystem& operator=(const ActAsSystem&) = delete;
};

// Owns one HKEY and closes it on destruction. out() gives the slot that an open or create call
// fills.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() {
        if (m_key) RegCloseKey(m_key);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Opens or creates the key under HKEY_LOCAL_MACHINE with write access, then sets one value. The
// first failing registry status is returned as a DWORD.
DWORD WriteValue(const std::u16string& keyPath, std::u16string_view name, DWORD type, std::span<const uint8_t> data) {
    ActAsSystem system;
    RegKey key;
    const std::u16string n(name);
    // The RegKey closes the key on every return path, including this one.
    if (DWORD e = static_cast<DWORD>(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr,
                                                     REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.out(), nullptr)))
        return e;
    return static_cast<DWORD>(RegSetValueExW(key.get(), n.c_str(), 0, type, data.data(),
                                             static_cast<DWORD>(data.size())));
}

// Example: "RAW" has 3 characters, so 8 bytes are written. The span points into `text`, so `text`
// must outlive it.
std::span<const uint8_t> TextBytes(const std::u16string& text) {
    // With the terminator, as the system's own settings are written.
    return {reinterpret_cast<const uint8_t*>(text.c_str()), (text.size() + 1) * sizeof(char16_t)};
}

// The span points at `v` itself, so `v` must outlive it. Callers pass members of a record that is
// still alive.
std::span<const uint8_t> DwordBytes(const DWORD& v) { return {reinterpret_cast<const uint8_t*>(&v), sizeof v}; }

// Deletes a key with everything below it.
void DeleteTree(HKEY parent, const std::u16string& path) {
    {
        RegKey key;
        // A key that cannot be opened is left alone.
        if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS) return;
        // Child names are collected before any child is deleted, because deleting during an
        // index-based enumeration would shift the indexes.
        std::vector<std::u16string> children;
        WCHAR name[256];
        for (DWORD i = 0; RegEnumKeyW(key.get(), i, name, 256) == ERROR_SUCCESS; ++i)
            children.emplace_back(WideView(name));
        // Recursing depth first means every subkey is gone before RegDeleteKeyW runs on its
        // parent.
        for (const auto& child : children) DeleteTree(parent, path + u"\\" + child);
    }
    // This call runs after the inner scope has closed the parent's RegKey.
    RegDeleteKeyW(parent, path.c_str());
}

// Ties a registry value name to exactly one PrinterRecord member: `text` for a string setting or
// `number` for a DWORD one. The other pointer is null.
struct PrinterSetting {
    const char16_t* name;
    std::u16string PrinterRecord::*text;
    DWORD PrinterRecord::*number;
};

// Load, HasEverySetting and WritePrinterSettings all walk this same table, so a setting added here
// is written, required and read.
const PrinterSetting kSettings[] = {
    {u"Share Name", &PrinterRecord::shareName, nullptr},
    {u"Port", &PrinterRecord::portName, nullptr},
    {u"Printer Driver", &PrinterRecord::driverName, nullptr},
    {u"Description", &PrinterRecord::comment, nullptr},
    {u"Location", &PrinterRecord::location, nullptr},
    {u"Separator File", &PrinterRecord::sepFile, nullptr},
    {u"Print Processor", &PrinterRecord::printProcessor, nullptr},
    {u"Datatype", &PrinterRecord::datatype, nullptr},
    {u"Parameters", &PrinterRecord::parameters, nullptr},
    {u"Attributes", nullptr, &PrinterRecord::attributes},
    {u"Priority", nullptr, &PrinterRecord::priority},
    {u"Default Priority", nullptr, &PrinterRecord::defaultPriority},
    {u"StartTime", nullptr, &PrinterRecord::startTime},
    {u"UntilTime", nullptr, &PrinterRecord::untilTime},
};
constexpr char16_t kDevModeSetting[] = u"Default DevMode";
constexpr char16_t kNameSetting[] = u"Name";

// A printer's settings in one registry write: a spooler killed meanwhile
// leaves the whole printer or none of it.
DWORD WritePrinterSettings(const PrinterRecord& p) {
    // The name comes first, then the table's settings, then the DEVMODE. Every span points into
    // `p`, which outlives the write.
    std::vector<RegValueToWrite> values{{kNameSetting, REG_SZ, TextBytes(p.name)}};
    for (const auto& s : kSettings)
        values.push_back(s.text ? RegValueToWrite{s.name, REG_SZ, TextBytes(p.*(s.text))}
                                : RegValueToWrite{s.name, REG_DWORD, DwordBytes(p.*(s.number))});
    values.push_back({kDevModeSetting, REG_BINARY, p.devMode});
    ActAsSystem system;
    // The RegCreateKeyWithValuesW status is returned as the AddPrinter error.
    return static_cast<DWORD>(RegCreateKeyWithValuesW(HKEY_LOCAL_MACHINE, PrinterKey(p.name).c_str(), values));
}

// Whether a printer's key holds every setting AddPrinter writes. A key
// without them all is what an earlier spooler, killed while it added the
// printer one value at a time, left behind.
bool HasEverySetting(HKEY key) {
    // Only checks that a value exists; neither its type nor its data is read.
    auto has = [&](const char16_t* name) {
        return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    };
    // A key missing the name or the DEVMODE fails at once, before the table is walked.
    if (!has(kNameSetting) || !has(kDevModeSetting)) return false;
    return std::all_of(std::begin(kSettings), std::end(kSettings), [&](const PrinterSetting& s) { return has(s.name); });
}

// Makes two queries. The first learns the size and refuses anything above kMaxDevModeBytes; the
// second reads into a buffer of that size. The final resize keeps the size actually returned.
bool ReadValue(HKEY key, const char16_t* name, DWORD& type, std::vector<uint8_t>& data) {
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size > kMaxDevModeBytes)
        return false;
    data.resize(size);
    if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return false;
    data.resize(size);
    return true;
}

std::u16string BytesToText(const std::vector<uint8_t>& data) {
    // An odd trailing byte is dropped by the division. Trailing NULs, such as the terminator
    // TextBytes writes, are stripped.
    std::u16string text(data.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
    while (!text.empty() && text.back() == 0) text.pop_back();
    return text;
}

// Fills in what a printer's DEVMODE must have, or says it is unusable: the
// size fields must match the bytes, and a public part shorter than ours is
// widened (zeros after what the caller gave), so that every reader finds
// every member at its offset.
std::optional<std::vector<uint8_t>> NormalisedDevMode(const std::vector<uint8_t>& bytes) {
    // This is the part of a DEVMODE that is always read: everything up to and including dmFields.
    constexpr size_t kMinPublic = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
    if (bytes.size() < kMinPublic || bytes.size() > kMaxDevModeBytes) return std::nullopt;
    DEVMODEW head{};
    std::memcpy(&head, bytes.data(), kMinPublic);
    // The size fields must account for every byte. Example: dmSize 200 with dmDriverExtra 16 is
    // accepted only when exactly 216 bytes were given.
    if (head.dmSize < kMinPublic || size_t(head.dmSize) + head.dmDriverExtra != bytes.size()) return std::nullopt;
    // A public part already at full size or larger is returned unchanged.
    if (head.dmSize >= sizeof(DEVMODEW)) return bytes;
    // Builds the widened copy: the given public part, zeros up to sizeof(DEVMODEW), then the
    // driver's private bytes moved to follow it, and dmSize rewritten. With 8 extra bytes, they
    // end up at offset sizeof(DEVMODEW).
    std::vector<uint8_t> out(sizeof(DEVMODEW) + head.dmDriverExtra, 0);
    std::memcpy(out.data(), bytes.data(), head.dmSize);
    std::memcpy(out.data() + sizeof(DEVMODEW), bytes.data() + head.dmSize, head.dmDriverExtra);
    const WORD size = sizeof(DEVMODEW);
    std::memcpy(out.data() + offsetof(DEVMODEW, dmSize), &size, sizeof size);
    return out;
}

// The DEVMODE of a printer installed without one.
std::vector<uint8_t> DefaultDevMode(std::u16string_view printer) {
    // Value-initialised, so every field not set below is zero.
    DEVMODEW dm{};
    // Copies the printer name into dmDeviceName, whose buffer holds CCHDEVICENAME characters.
    CopyWide(dm.dmDeviceName, CCHDEVICENAME, printer);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    // Only the four fields set below are marked as present.
    dm.dmFields = DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_COLOR;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmCopies = 1;
    dm.dmCollate = DMCOLLATE_FALSE;
    dm.dmColor = DMCOLOR_COLOR;
    std::vector<uint8_t> out(sizeof dm);
    std::memcpy(out.data(), &dm, sizeof dm);
    return out;
}

// Checks run in order and the first failure wins: name, then a port, then a driver, then the
// length limits. Load and AddPrinter both use these checks.
DWORD ValidatePrinter(const PrinterRecord& p) {
    if (!IsValidPrinterName(p.name)) return ERROR_INVALID_PRINTER_NAME;
    if (p.portName.empty()) return ERROR_UNKNOWN_PORT;
    if (p.driverName.empty()) return ERROR_UNKNOWN_PRINTER_DRIVER;
    for (const auto* s : {&p.shareName, &p.portName, &p.driverName, &p.sepFile, &p.printProcessor, &p.datatype,
                          &p.parameters})
        if (s->size() > kMaxPrinterFieldChars) return ERROR_INVALID_PARAMETER;
    if (p.comment.size() > kMaxPrinterCommentChars || p.location.size() > kMaxPrinterCommentChars)
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

// A value below MIN_PRIORITY, such as 0, becomes DEF_PRIORITY rather than MIN_PRIORITY; a value
// above MAX_PRIORITY is cut down to it.
DWORD ClampPriority(DWORD p) { return p < MIN_PRIORITY ? DEF_PRIORITY : (p > MAX_PRIORITY ? MAX_PRIORITY : p); }

}  // namespace

SpoolerService::SpoolerService() {
    // Handle numbers start at a random point, so a number a client kept from
    // an earlier run of the service names nothing in this one.
    std::random_device random;
    // Two random draws, one shifted left by 24 bits, are combined. Forcing the low bit makes the
    // starting id odd and never 0, which OpenPrinter and AddPrinter return as "no handle".
    m_nextHandle = ((uint64_t(random()) << 24) ^ random()) | 1;
    // Load runs before the object can be reached from elsewhere, so it fills m_printers without
    // taking m_mutex.
    Load();
}

SpoolerService::~SpoolerService() = default;

void SpoolerService::Load() {
    RegKey printers;
    // With no Printers key, the service starts with no printers.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrintersKey, 0, KEY_READ, printers.out()) != ERROR_SUCCESS) return;
    WCHAR name[256];
    std::vector<uint8_t> buffer(kMaxPrinterDataBytes);
    std::vector<WCHAR> valueName(16384);
    std::vector<std::u16string> incomplete;
    // Stops once kMaxPrinters printers are loaded. Keys beyond that are neither loaded nor
    // deleted.
    for (DWORD i = 0; m_printers.size() < kMaxPrinters && RegEnumKeyW(printers.get(), i, name, 256) == ERROR_SUCCESS;
         ++i) {
        auto printer = std::make_shared<Printer>();
        PrinterRecord& p = printer->info;
        p.name = std::u16string(WideView(name));
        RegKey key;
        if (RegOpenKeyExW(printers.get(), name, 0, KEY_READ, key.out()) != ERROR_SUCCESS) continue;
        // An incomplete key is noted here and deleted only after the enumeration, because deleting
        // now would shift the enumeration indexes.
        if (!HasEverySetting(key.get())) {
            incomplete.push_back(p.name);
            continue;
        }
        DWORD type = 0;
        std::vector<uint8_t> data;
        for (const auto& s : kSettings) {
            // A missing setting keeps the PrinterRecord default. So does a value of the wrong type
            // or, for a number, one that is not exactly 4 bytes.
            if (!ReadValue(key.get(), s.name, type, data)) continue;
            if (s.text && (type == REG_SZ || type == REG_EXPAND_SZ)) p.*(s.text) = BytesToText(data);
            if (s.number && type == REG_DWORD && data.size() == sizeof(DWORD)) std::memcpy(&(p.*(s.number)), data.data(), 4);
        }
        // A stored DEVMODE that fails NormalisedDevMode is replaced by the default below.
        if (ReadValue(key.get(), kDevModeSetting, type, data))
            if (auto dm = NormalisedDevMode(data)) p.devMode = std::move(*dm);
        if (p.devMode.empty()) p.devMode = DefaultDevMode(p.name);
        // A key left behind by hand that is not a usable printer stays unloaded.
        if (ValidatePrinter(p) != ERROR_SUCCESS) continue;

        // The data keys, depth first.
        std::vector<std::pair<std::u16string, int>> pending;
        // `pending` is a stack of (path relative to the printer key, depth) pairs; top-level
        // subkeys start at depth 1.
        WCHAR child[256];
        for (DWORD k = 0; RegEnumKeyW(key.get(), k, child, 256) == ERROR_SUCCESS; ++k)
            pending.emplace_back(std::u16string(WideView(child)), 1);
        while (!pending.empty()) {
            auto [path, depth] = pending.back();
            pending.pop_back();
            RegKey sub;
            if (RegOpenKeyExW(key.get(), path.c_str(), 0, KEY_READ, sub.out()) != ERROR_SUCCESS) continue;
            // Keyed by the folded path, so "Foo\Bar" and "FOO\bar" share one entry, while `name`
            // keeps the registry spelling.
            DataKey& dk = printer->keys[Folded(path)];
            dk.name = path;
            for (DWORD v = 0;; ++v) {
                // Both lengths are reset on every pass, because RegEnumValueW overwrites them with
                // what it found.
                DWORD nameLength = static_cast<DWORD>(valueName.size());
                DWORD size = static_cast<DWORD>(buffer.size());
                const LSTATUS e =
                    RegEnumValueW(sub.get(), v, valueName.data(), &nameLength, nullptr, &type, buffer.data(), &size);
                // A value too big for the buffer is skipped, and enumeration moves on to the next
                // index.
                if (e == ERROR_MORE_DATA) continue;   // larger than any value the service writes
                if (e != ERROR_SUCCESS) break;
                Value value;
                value.name.assign(valueName.data(), nameLength);
                value.type = type;
                // Only the first `size` bytes of the reused buffer belong to this value.
                value.data.assign(buffer.begin(), buffer.begin() + size);
                dk.values[Folded(value.name)] = std::move(value);
            }
            // Example: a key at depth 8 ("a\b\c\d\e\f\g\h") is loaded, but its children are not
            // followed.
            if (depth < kMaxKeyDepth)
                for (DWORD k = 0; RegEnumKeyW(sub.get(), k, child, 256) == ERROR_SUCCESS; ++k)
                    pending.emplace_back(path + u"\\" + std::u16string(WideView(child)), depth + 1);
        }
        // The printer is mapped by its folded key name; the "Name" value in the key is not read.
        m_printers[Folded(p.name)] = std::move(printer);
    }
    // Half-made printers are dropped, so that their names can be added again.
    ActAsSystem system;
    // Keys are deleted as the system, just as they were written.
    for (const auto& printer : incomplete) DeleteTree(HKEY_LOCAL_MACHINE, PrinterKey(printer));
}

// Counts linearly over every handle; callers hold m_mutex.
size_t SpoolerService::SessionHandles(uint64_t session) const {
    size_t n = 0;
    for (const auto& [id, h] : m_handles)
        if (h.session == session) ++n;
    return n;
}

// The caller holds m_mutex. Since m_nextHandle only increases, an id is not reused within a run.
uint64_t SpoolerService::NewHandle(const SpoolerCaller& caller, std::shared_ptr<Printer> printer, DWORD access,
                                   PrinterDefaults defaults) {
    const uint64_t id = m_nextHandle++;
    m_handles[id] = Handle{caller.session, std::move(printer), access, std::move(defaults), caller.standardUser};
    return id;
}

// The caller holds m_mutex. `rights` is any-of: the handle needs at least one of the bits.
// Example: GetPrinter passes USE | ADMINISTER, so a handle with only PRINTER_ACCESS_USE passes,
// while SetPrinterData asks for ADMINISTER alone.
DWORD SpoolerService::Resolve(const SpoolerCaller& caller, uint64_t handle, DWORD rights, Handle*& out) {
    auto it = m_handles.find(handle);
    // Another session's handle is as unknown as a made-up one.
    if (it == m_handles.end() || it->second.session != caller.session) return ERROR_INVALID_HANDLE;
    Handle& h = it->second;
    // A server handle, opened without a name, has no printer and is refused by every printer
    // request.
    if (!h.printer) return ERROR_INVALID_HANDLE;
    // A handle outliving its printer's deletion still holds the Printer through the shared_ptr, so
    // the deleted flag can be seen here.
    if (h.printer->deleted) return ERROR_PRINTER_DELETED;
    if (!(h.access & rights)) return ERROR_ACCESS_DENIED;
    out = &h;
    return ERROR_SUCCESS;
}

DWORD SpoolerService::OpenPrinter(const SpoolerCaller& caller, const std::optional<std::u16string>& name,
                                  const std::optional<PrinterDefaults>& defaults, uint64_t& handle) {
    handle = 0;
    // Without a name, the request opens the print server itself.
    const bool server = !name.has_value();
    DWORD access = MapGeneric(defaults ? defaults->desiredAccess : 0, server);
    // A request for no rights gets the smallest useful one: enumeration on the server, use on a
    // printer.
    if (access == 0) access = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
    if (access & ~(server ? kServerRights : kPrinterRights)) return ERROR_ACCESS_DENIED;
    // Example: a standard user asking GENERIC_ALL on a printer maps to PRINTER_ALL_ACCESS. That
    // includes PRINTER_ACCESS_ADMINISTER, which is outside PRINTER_READ | SYNCHRONIZE, so the open
    // is refused.
    if (caller.standardUser && (access & ~(server ? kStandardServerRights : kStandardPrinterRights)))
        return ERROR_ACCESS_DENIED;

    // Only the datatype and a normalised DEVMODE are kept from the defaults, checked before the
    // lock is taken. desiredAccess is replaced by the mapped rights.
    PrinterDefaults kept;
    if (defaults) {
        if (defaults->datatype && defaults->datatype->size() > kMaxPrinterFieldChars) return ERROR_INVALID_PARAMETER;
        kept.datatype = defaults->datatype;
        if (!defaults->devMode.empty()) {
            auto dm = NormalisedDevMode(defaults->devMode);
            if (!dm) return ERROR_INVALID_PARAMETER;
            kept.devMode = std::move(*dm);
        }
    }
    kept.desiredAccess = access;

    std::lock_guard lock(m_mutex);
    // The per-session cap is checked under the lock, so two concurrent opens cannot both slip past
    // it.
    if (SessionHandles(caller.session) >= kMaxHandlesPerSession) return ERROR_NOT_ENOUGH_MEMORY;
    std::shared_ptr<Printer> printer;
    if (!server) {
        if (!IsValidPrinterName(*name)) return ERROR_INVALID_PRINTER_NAME;
        auto it = m_printers.find(Folded(*name));
        // An unknown name gives the same error as a malformed one.
        if (it == m_printers.end()) return ERROR_INVALID_PRINTER_NAME;
        printer = it->second;
    }
    handle = NewHandle(caller, std::move(printer), access, std::move(kept));
    return ERROR_SUCCESS;
}

DWORD SpoolerService::ClosePrinter(const SpoolerCaller& caller, uint64_t handle) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handles.find(handle);
        // Only the session that owns a handle can close it.
        if (it == m_handles.end() || it->second.session != caller.session) return ERROR_INVALID_HANDLE;
        m_handles.erase(it);
    }
    // The hook runs after the lock is released, so it may call back into the service.
    if (m_handleClosed) m_handleClosed(handle);
    return ERROR_SUCCESS;
}

// Closes every handle of a session. The watches are closed after m_mutex is released, and the
// close hook is then called once per removed handle.
void SpoolerService::CloseSession(uint64_t session) {
    std::vector<uint64_t> closed;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_handles.begin(); it != m_handles.end();) {
            if (it->second.session == session) {
                closed.push_back(it->first);
                it = m_handles.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The session's watches are closed after its handles are gone from m_handles.
    m_watches.CloseSession(session);
    if (m_handleClosed)
        for (uint64_t h : closed) m_handleClosed(h);
}

size_t SpoolerService::OpenHandles() const {
    std::lock_guard lock(m_mutex);
    return m_handles.size();
}

DWORD SpoolerService::GetPrinter(const SpoolerCaller& caller, uint64_t handle, DWORD level, PrinterRecord& printer) {
    // Levels 1, 2 and 8 all return the whole record; choosing fields is left to the caller.
    if (level != 1 && level != 2 && level != 8) return ERROR_INVALID_LEVEL;
    std::lock_guard lock(m_mutex);
    Handle* h = nullptr;
    if (DWORD e = Resolve(caller, handle, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER, h)) return e;
    printer = h->printer->info;
    return ERROR_SUCCESS;
}

DWORD SpoolerService::EnumPrinters(const SpoolerCaller& /*caller*/, DWORD flags,
                                   const std::optional<std::u16string>& name, DWORD level,
                                   std::vector<PrinterRecord>& printers) {
    printers.clear();
    if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
    // Only this machine is a print server here; there is no other to name.
    if (name && !name->empty()) return ERROR_INVALID_NAME;
    // At least one of the three enumeration flags must be set.
    if (!(flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME | PRINTER_ENUM_CONNECTIONS))) return ERROR_INVALID_FLAGS;
    // Asking only for connections is valid but lists nothing, since none are kept.
    if (!(flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME))) return ERROR_SUCCESS;
    std::lock_guard lock(m_mutex);
    // Printers come in m_printers order, each copied under the lock.
    for (const auto& [key, p] : m_printers) printers.push_back(p->info);
    return ERROR_SUCCESS;
}

DWORD SpoolerService::GetPrinterData(const SpoolerCaller& caller, uint64_t handle,
                                     const std::optional<std::u16string>& key, std::u16string_view value,
                                     DWORD capacity, GetPrinterDataReply& reply) {
    // Reset so that nothing from a previous answer survives an early return.
    reply = {};
    const auto path = DataKeyPath(key);
    if (!path || value.size() > kMaxPrinterDataNameChars) return ERROR_INVALID_PARAMETER;

    std::shared_ptr<const PrinterDataHook> hook;
    {
        std::lock_guard lock(m_mutex);
        Handle* h = nullptr;
        if (DWORD e = Resolve(caller, handle, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER, h)) return e;
        // The hook is copied out under the lock and called without it, so a slow hook blocks no
        // other request. The shared_ptr keeps the hook alive even if DeletePrinter resets the
        // printer's hook meanwhile.
        if (IsDriverDataKey(*path)) hook = h->printer->hook;
    }

    bool answered = false;
    if (hook) {
        // The monitor answers into a buffer of ours, whatever the caller's
        // size: what it writes is bounded by us, and the size query below
        // works for live values as for stored ones.
        std::vector<BYTE> live(kLiveAnswerBytes);
        DWORD returned = 0;
        try {
            // A hook that throws is treated as not answering, and the stored value is used
            // instead.
            answered = (*hook)(value, live, returned);
        } catch (...) {
            answered = false;
        }
        if (answered) {
            // `returned` is capped at the buffer size, so a hook reporting more than it could
            // write cannot enlarge the reply.
            live.resize(std::min<DWORD>(returned, kLiveAnswerBytes));
            // A live answer is always typed REG_SZ.
            reply.type = REG_SZ;
            reply.data = std::move(live);
        }
    }
    if (!answered) {
        std::lock_guard lock(m_mutex);
        Handle* h = nullptr;
        // The handle is resolved again because the lock was dropped while the hook ran; the handle
        // may have been closed or its printer deleted meanwhile.
        if (DWORD e = Resolve(caller, handle, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER, h)) return e;
        auto k = h->printer->keys.find(Folded(*path));
        if (k == h->printer->keys.end()) return ERROR_FILE_NOT_FOUND;
        auto v = k->second.values.find(Folded(value));
        if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
        reply.type = v->second.type;
        reply.data = v->second.data;
    }
    // `needed` holds the full size and is kept even when the data is cleared below.
    reply.needed = static_cast<DWORD>(reply.data.size());
    // Example: a 40-byte value with capacity 16 returns no data, needed 40 and
    // ERROR_INSUFFICIENT_BUFFER; with capacity 40 it returns all 40 bytes.
    if (reply.data.size() > capacity) {
        // A short buffer is ERROR_INSUFFICIENT_BUFFER here, as the spooler's
        // other size queries answer: the driver-data readers of the system
        // key their registry fallback on exactly this code.
        reply.data.clear();
        reply.error = ERROR_INSUFFICIENT_BUFFER;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    return ERROR_SUCCESS;
}

DWORD SpoolerService::SetPrinterData(const SpoolerCaller& caller, uint64_t handle,
                                     const std::optional<std::u16string>& key, std::u16string_view value, DWORD type,
                                     std::span<const uint8_t> data) {
    const auto path = DataKeyPath(key);
    if (!path || value.size() > kMaxPrinterDataNameChars || data.size() > kMaxPrinterDataBytes)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(m_mutex);
    Handle* h = nullptr;
    // Writing needs the administer right, which a standard user's handle (PRINTER_READ |
    // SYNCHRONIZE at most) never holds.
    if (DWORD e = Resolve(caller, handle, PRINTER_ACCESS_ADMINISTER, h)) return e;
    Printer& p = *h->printer;
    auto existing = p.keys.find(Folded(*path));
    if (existing != p.keys.end()) {
        // The same value written again (a monitor saves its settings on every
        // poll) changes nothing: no registry write, no change to report.
        auto same = existing->second.values.find(Folded(value));
        if (same != existing->second.values.end() && same->second.type == type &&
            std::equal(same->second.data.begin(), same->second.data.end(), data.begin(), data.end()))
            return ERROR_SUCCESS;
    }
    // When the key already exists, its stored spelling is reused, so the registry path stays the
    // one first written.
    const std::u16string keyName = existing != p.keys.end() ? existing->second.name : *path;
    // The registry is written first; the in-memory copy changes only after that succeeds.
    if (DWORD e = WriteValue(PrinterKey(p.info.name) + u"\\" + keyName, value, type, data)) return e;
    DataKey& dk = p.keys[Folded(*path)];
    // Names are set only when the entry is new, so the first spelling of a key or value is kept.
    if (dk.name.empty()) dk.name = keyName;
    Value& v = dk.values[Folded(value)];
    if (v.name.empty()) v.name = std::u16string(value);
    v.type = type;
    v.data.assign(data.begin(), data.end());
    // Watchers learn of the change as PRINTER_CHANGE_SET_PRINTER.
    m_watches.Post(Folded(p.info.name), p.info, PRINTER_CHANGE_SET_PRINTER);
    return ERROR_SUCCESS;
}

DWORD SpoolerService::DeletePrinterData(const SpoolerCaller& caller, uint64_t handle,
                                        const std::optional<std::u16string>& key, std::u16string_view value) {
    const auto path = DataKeyPath(key);
    if (!path || value.size() > kMaxPrinterDataNameChars) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(m_mutex);
    Handle* h = nullptr;
    // Deleting data needs the same administer right as writing it.
    if (DWORD e = Resolve(caller, handle, PRINTER_ACCESS_ADMINISTER, h)) return e;
    Printer& p = *h->printer;
    auto k = p.keys.find(Folded(*path));
    if (k == p.keys.end()) return ERROR_FILE_NOT_FOUND;
    auto v = k->second.values.find(Folded(value));
    if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
    {
        ActAsSystem system;
        RegKey reg;
        const std::u16string regPath = PrinterKey(p.info.name) + u"\\" + k->second.name;
        // A registry key that cannot be opened is not an error; the value is still dropped from
        // memory.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, regPath.c_str(), 0, KEY_SET_VALUE, reg.out()) == ERROR_SUCCESS) {
            const DWORD e = static_cast<DWORD>(RegDeleteValueW(reg.get(), v->second.name.c_str()));
            // A value already missing from the registry is accepted, so memory and registry agree
            // afterwards.
            if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return e;
        }
    }
    k->second.values.erase(v);
    m_watches.Post(Folded(p.info.name), p.info, PRINTER_CHANGE_SET_PRINTER);
    return ERROR_SUCCESS;
}

DWORD SpoolerService::AddPrinter(const SpoolerCaller& caller, const std::optional<std::u16string>& server, DWORD level,
                                 const PrinterRecord& printer, uint64_t& handle) {
    handle = 0;
    // Checked first, so a standard caller learns nothing about the printer or its name.
    if (caller.standardUser) return ERROR_ACCESS_DENIED;
    if (level != 2) return ERROR_INVALID_LEVEL;
    // As in EnumPrinters, only an empty or absent server name means this machine.
    if (server && !server->empty()) return ERROR_INVALID_NAME;
    if (DWORD e = ValidatePrinter(printer)) return e;

    auto p = std::make_shared<Printer>();
    PrinterRecord& info = p->info;
    info = printer;
    if (info.printProcessor.empty()) info.printProcessor = kDefaultPrintProcessor;
    if (info.datatype.empty()) info.datatype = kDefaultDatatype;
    // The added printer is always marked local and never network.
    info.attributes = (info.attributes | PRINTER_ATTRIBUTE_LOCAL) & ~PRINTER_ATTRIBUTE_NETWORK;
    info.priority = ClampPriority(info.priority);
    // defaultPriority is only capped from above, so 0 stays 0.
    info.defaultPriority = info.defaultPriority > MAX_PRIORITY ? MAX_PRIORITY : info.defaultPriority;
    // What the spooler itself keeps track of is not the installer's to set.
    info.status = 0;
    info.jobs = 0;
    info.averagePpm = 0;
    if (info.devMode.empty()) {
        info.devMode = DefaultDevMode(info.name);
    } else {
        auto dm = NormalisedDevMode(info.devMode);
        if (!dm) return ERROR_INVALID_PARAMETER;
        info.devMode = std::move(*dm);
    }

    // Copied before `p` moves into the handle, for the hook that runs after the lock is released.
    const std::u16string name = info.name, port = info.portName;
    {
        std::lock_guard lock(m_mutex);
        // A duplicate name, ignoring case, is refused before anything is written.
        if (m_printers.contains(Folded(info.name))) return ERROR_PRINTER_ALREADY_EXISTS;
        if (m_printers.size() >= kMaxPrinters) return ERROR_NOT_ENOUGH_MEMORY;
        if (SessionHandles(caller.session) >= kMaxHandlesPerSession) return ERROR_NOT_ENOUGH_MEMORY;
        // The registry comes first. If it fails, nothing changes in memory and no handle is made.
        if (DWORD e = WritePrinterSettings(info)) return e;
        m_printers[Folded(info.name)] = p;
        m_watches.Post(Folded(info.name), info, PRINTER_CHANGE_ADD_PRINTER);
        // The adding caller gets a full-rights handle, whatever defaults it sent.
        handle = NewHandle(caller, std::move(p), PRINTER_ALL_ACCESS, PrinterDefaults{std::nullopt, {}, PRINTER_ALL_ACCESS});
    }
    // The hook runs without m_mutex, so it may call back into the service.
    if (m_printerAdded) m_printerAdded(name, port);
    return ERROR_SUCCESS;
}

DWORD SpoolerService::DeletePrinter(const SpoolerCaller& caller, uint64_t handle) {
    std::u16string name;
    {
        std::lock_guard lock(m_mutex);
        Handle* h = nullptr;
        // Deleting a printer needs the DELETE right on the handle.
        if (DWORD e = Resolve(caller, handle, DELETE, h)) return e;
        Printer& p = *h->printer;
        {
            ActAsSystem system;
            DeleteTree(HKEY_LOCAL_MACHINE, PrinterKey(p.info.name));
        }
        // Other handles that still share this Printer now get ERROR_PRINTER_DELETED from Resolve.
        p.deleted = true;
        // A GetPrinterData that already copied the hook finishes with its own copy.
        p.hook.reset();
        name = p.info.name;
        // Once erased, the name is free for AddPrinter again. `p` stays valid because the handle
        // still holds the Printer.
        m_printers.erase(Folded(p.info.name));
        m_watches.Post(Folded(p.info.name), p.info, PRINTER_CHANGE_DELETE_PRINTER);
    }
    // The port's job thread may be calling the service: it is stopped
    // with no lock of ours held.
    if (m_printerDeleted) m_printerDeleted(name);
    return ERROR_SUCCESS;
}

// An empty hook clears any hook already set. Returns false for an unknown printer.
bool SpoolerService::SetPrinterDataHook(std::u16string_view printer, PrinterDataHook hook) {
    std::lock_guard lock(m_mutex);
    auto it = m_printers.find(Folded(printer));
    if (it == m_printers.end()) return false;
    it->second->hook = hook ? std::make_shared<const PrinterDataHook>(std::move(hook)) : nullptr;
    return true;
}

bool SpoolerService::SetPrinterStatus(std::u16string_view printer, DWORD status) {
    std::lock_guard lock(m_mutex);
    auto it = m_printers.find(Folded(printer));
    if (it == m_printers.end()) return false;
    // A change is posted only when the status actually differs, so setting the same status again
    // stays silent.
    const bool changed = it->second->info.status != status;
    it->second->info.status = status;
    if (changed) m_watches.Post(it->first, it->second->info, PRINTER_CHANGE_SET_PRINTER);
    return true;
}

void SpoolerService::PostPrinterChange(std::u16string_view printer, DWORD change) {
    std::lock_guard lock(m_mutex);
    auto it = m_printers.find(Folded(printer));
    if (it == m_printers.end()) return;
    // Only the job bits of `change` are passed on; any other bit is dropped.
    m_watches.Post(it->first, it->second->info, change & PRINTER_CHANGE_JOB);
}

DWORD SpoolerService::FindFirstChange(const SpoolerCaller& caller, uint64_t handle, DWORD filter,
                                      std::vector<uint16_t> fields, uint64_t& watch) {
    watch = 0;
    std::optional<std::u16string> printer;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handles.find(handle);
        // Unlike Resolve, no access right is checked, only that the handle belongs to the session.
        if (it == m_handles.end() || it->second.session != caller.session) return ERROR_INVALID_HANDLE;
        // A server handle leaves `printer` empty, so the watch covers the whole server rather than
        // one printer.
        if (const auto& p = it->second.printer) {
            if (p->deleted) return ERROR_PRINTER_DELETED;
            printer = Folded(p->info.name);
        }
    }
    // The watch is added outside m_mutex.
    return m_watches.Add(caller.session, std::move(printer), filter, std::move(fields), watch);
}

DWORD SpoolerService::WaitChange(const SpoolerCaller& caller, uint64_t watch) {
    return m_watches.Wait(caller.session, watch);
}

DWORD SpoolerService::FindNextChange(const SpoolerCaller& caller, uint64_t watch, FindNextChangeReply& reply) {
    return m_watches.Take(caller.session, watch, reply);
}

DWORD SpoolerService::FindCloseChange(const SpoolerCaller& caller, uint64_t watch) {
    return m_watches.Close(caller.session, watch);
}

void SpoolerService::CancelWaits(uint64_t session) { m_watches.CancelWaits(session); }

bool SpoolerService::SetPrinterAttributes(std::u16string_view printer, DWORD attributes) {
    std::lock_guard lock(m_mutex);
    auto it = m_printers.find(Folded(printer));
    if (it == m_printers.end()) return false;
    // The local attribute is always kept set, whatever the caller passes.
    it->second->info.attributes = attributes | PRINTER_ATTRIBUTE_LOCAL;
    return true;
}

// Requires a printer handle and fills `out` with copies of the printer record, the rights, the
// defaults and the standard-user flag.
DWORD SpoolerService::DescribeHandle(const SpoolerCaller& caller, uint64_t handle, HandleDescription& out) {
    std::lock_guard lock(m_mutex);
    Handle* h = nullptr;
    if (DWORD e = Resolve(caller, handle, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER, h)) return e;
    out.printer = h->printer->info;
    out.access = h->access;
    out.defaults = h->defaults;
    out.standardUser = h->standardUser;
    return ERROR_SUCCESS;
}

// Stored without taking m_mutex; the hook is called once per printer AddPrinter adds, with its
// name and port.
void SpoolerService::SetPrinterAddedHook(std::function<void(const std::u16string&, const std::u16string&)> hook) {
    m_printerAdded = std::move(hook);
}

void SpoolerService::SetPrinterDeletedHook(std::function<void(const std::u16string&)> hook) {
    m_printerDeleted = std::move(hook);
}

void SpoolerService::SetHandleClosedHook(std::function<void(uint64_t handle)> hook) {
    m_handleClosed = std::move(hook);
}
