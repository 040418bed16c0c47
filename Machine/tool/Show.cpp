// Listing a machine's files and registry.
#include "Machine/tool/Show.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/base/Format.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/registry/Registry.h"

namespace {

// Registry values shown as hex show at most this many bytes; longer data ends with " ...".
constexpr size_t kBinaryShown = 32;

// Two spaces per level of depth, so depth 2 gives four spaces.
std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

// A folder's entries in the order a Windows volume lists them.
std::vector<std::filesystem::directory_entry> Entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code ec;
    // An error opening or advancing the iterator ends the listing quietly and keeps the entries
    // read so far. The sort then orders them by name without regard to case, comparing their
    // UTF-16 forms.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return CompareNoCase(Utf8ToUtf16(a.path().filename().string()), Utf8ToUtf16(b.path().filename().string())) < 0;
    });
    return entries;
}

// Prints each entry of `folder` at `depth` and recurses into folders. A folder's name ends with a
// backslash, and its contents are listed one level deeper.
void ShowTree(std::ostream& out, const std::filesystem::path& folder, int depth) {
    for (const auto& entry : Entries(folder)) {
        std::error_code ec;
        const std::string name = entry.path().filename().string();
        // An entry whose type cannot be read is not a directory here, so it is listed as a file.
        if (entry.is_directory(ec)) {
            out << Indent(depth) << name << "\\\n";
            ShowTree(out, entry.path(), depth + 1);
        } else {
            // A size that cannot be read prints as 0 bytes.
            const auto size = entry.file_size(ec);
            out << Indent(depth) << name << "  (" << (ec ? 0 : size) << " bytes)\n";
        }
    }
}

// Names the known value types; any other type number prints as REG_UNKNOWN.
const char* TypeName(DWORD type) {
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_UNKNOWN";
    }
}

// Reinterprets the bytes as UTF-16 units in the machine's byte order. An odd last byte would be
// dropped, though callers pass only even lengths.
std::u16string WideFrom(const std::vector<uint8_t>& data) {
    std::u16string text(data.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
    return text;
}

// The text as it stands; only control characters are escaped.
std::string Plain(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        // Each unit under 0x20 becomes \x with two uppercase hex digits, so a tab prints as \x09.
        // Every other unit is converted to UTF-8 one unit at a time.
        if (c < 0x20) out += FormatA("\\x%.2X", {static_cast<unsigned>(c)});
        else out += Utf16ToUtf8(std::u16string_view(&c, 1));
    }
    return out;
}

std::string Hex(const std::vector<uint8_t>& data) {
    std::string out;
    // Each byte is two uppercase hex digits, separated by single spaces with no leading space, so
    // 0x00 0xAB 0x10 prints 00 AB 10.
    for (size_t i = 0; i < data.size() && i < kBinaryShown; ++i) out += FormatA(i ? " %.2X" : "%.2X", {data[i]});
    if (data.size() > kBinaryShown) out += " ...";
    return out;
}

// Chooses the form from the type and the data's length. Strings of odd length, DWORDs not exactly
// 4 bytes long and all other types fall through to hex.
std::string Rendered(DWORD type, const std::vector<uint8_t>& data) {
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.size() % 2 == 0) {
        std::u16string text = WideFrom(data);
        // Only one trailing NUL is removed, so the 8 bytes of "a b\0" print as a b. Data without a
        // trailing NUL prints with "(no terminator)" after it.
        const bool terminated = !text.empty() && text.back() == u'\0';
        if (terminated) text.pop_back();
        return (text.empty() ? "(empty)" : Plain(text)) + (terminated ? "" : "  (no terminator)");
    }
    if (type == REG_MULTI_SZ && data.size() % 2 == 0) {
        std::string out = "{";
        const std::u16string all = WideFrom(data);
        size_t start = 0;
        bool first = true;
        while (start < all.size()) {
            // A missing final NUL makes find return npos, which min turns into the end, so the
            // last piece still prints. For "one\0two\0\0" the pieces are one and two, printed {one
            // | two}; an empty piece ends the list.
            const size_t end = std::min(all.find(u'\0', start), all.size());
            if (end == start) break;  // the closing empty string
            out += (first ? "" : " | ") + Plain(std::u16string_view(all).substr(start, end - start));
            first = false;
            start = end + 1;
        }
        return out + "}";
    }
    if (type == REG_DWORD && data.size() == 4) {
        uint32_t v = 0;
        std::memcpy(&v, data.data(), 4);
        // Printed in decimal and as eight hex digits, so 0x1E gives 30 (0x0000001E).
        return FormatA("%u (0x%.8X)", {v, v});
    }
    return Hex(data);
}

void ShowValues(std::ostream& out, HKEY key, int depth) {
    // 16384 units hold the longest value name the registry allows plus its NUL.
    std::vector<WCHAR> name(16384);
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0, size = 0;
        // This first call asks only for the type and the data size; the second call fetches the
        // data into a buffer of that size. A failure of either call, including running past the
        // last value, ends the enumeration.
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::vector<uint8_t> data(size);
        // The name length is an in/out count, so it is reset to the buffer size before the second
        // call.
        nameLength = static_cast<DWORD>(name.size());
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
        // Trims the buffer to the byte count the second call reports, since that call may report
        // fewer bytes than the first.
        data.resize(size);
        // An empty value name is the key's default value and prints as (default).
        const std::u16string valueName(name.data(), nameLength);
        out << Indent(depth) << (valueName.empty() ? "(default)" : Utf16ToUtf8(valueName)) << "  " << TypeName(type)
            << "  [" << size << " bytes]  " << Rendered(type, data) << "\n";
    }
}

// Prints a key's values at `depth`. It then prints each subkey's name with a trailing backslash
// and, one level deeper, that subkey's contents.
void ShowKey(std::ostream& out, HKEY key, int depth) {
    ShowValues(out, key, depth);
    // 256 units fit the longest key name plus its NUL.
    WCHAR name[256];
    for (DWORD i = 0; RegEnumKeyW(key, i, name, 256) == ERROR_SUCCESS; ++i) {
        out << Indent(depth) << Utf16ToUtf8(name) << "\\\n";
        HKEY child = nullptr;
        // A subkey that cannot be opened keeps its name line but lists nothing under it.
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        ShowKey(out, child, depth + 1);
        RegCloseKey(child);
    }
}

}  // namespace

void ShowFiles(std::ostream& out) {
    const auto root = MachineRoot();
    for (const auto& entry : Entries(root)) {
        const std::string name = entry.path().filename().string();
        // The database's log and index belong to registry.db.
        if (name.rfind("registry.db-", 0) == 0) continue;
        std::error_code ec;
        const bool drive = name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])) && entry.is_directory(ec);
        if (drive) {
            out << "  " << name << ":\\\n";
            ShowTree(out, entry.path(), 2);
        } else {
            // Only regular files show a size; other entries show 0 bytes.
            const auto size = entry.is_regular_file(ec) ? entry.file_size(ec) : 0;
            out << "  " << name << "  (" << size << " bytes, outside the drives)\n";
        }
    }
}

void ShowRegistry(std::ostream& out) {
    struct Hive {
        HKEY key;
        const char* name;
    };
    std::error_code ec;
    // Without registry.db in the machine root, no hive is opened and only the hint prints.
    if (!std::filesystem::exists(MachineRoot() / "registry.db", ec)) {
        out << "  (no registry: run machine create)\n";
        return;
    }
    for (const Hive& hive : {Hive{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}, Hive{HKEY_CURRENT_USER, "HKEY_CURRENT_USER"}}) {
        out << "  " << hive.name << "\\\n";
        HKEY key = nullptr;
        // An empty subkey name opens the hive's own root, which ShowKey then walks from two levels
        // in.
        const LONG rc = RegOpenKeyExW(hive.key, u"", 0, KEY_READ, &key);
        // A hive that cannot be opened prints its error code, and the next hive is still tried.
        if (rc != ERROR_SUCCESS) {
            out << "    (cannot be read: error " << rc << ")\n";
            continue;
        }
        ShowKey(out, key, 2);
        RegCloseKey(key);
    }
}

void ShowMachine(std::ostream& out) {
    // A blank line separates the heading and each of the two sections.
    out << "Machine root: " << MachineRoot().string() << "\n\nFiles\n";
    ShowFiles(out);
    out << "\nRegistry\n";
    ShowRegistry(out);
}
