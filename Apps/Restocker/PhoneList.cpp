// Reading PhoneNum.txt for display.
#include "Apps/Restocker/PhoneList.h"

#include <cstdint>

#include "Apps/Restocker/TextLines.h"
#include "Platform/base/DefaultLocale.h"
#include "Platform/base/Format.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/FileApi.h"
#include "Platform/module/Module.h"
#include "Platform/shell/LocaleInfo.h"
#include "Platform/shell/UserLocale.h"

namespace {

// Bytes asked of each ReadFile call. A line may span two chunks, because TextLines carries a
// partial line over to the next Take.
constexpr size_t kReadChunk = 4096;
// Buffer size, in wide characters including the terminator, for the abbreviated country name.
constexpr int kCountryCapacity = 80;

// Answers the value of one hexadecimal digit of either case, or -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<PhoneLine> ParsePhoneLine(std::string_view line) {
    // Empty lines, comment lines and lines that IsPhoneLineText refuses give no entry before any
    // parsing happens.
    if (line.empty() || line.front() == ';' || !IsPhoneLineText(line)) return std::nullopt;

    size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    bool negative = false;
    // One sign is taken. A '+' is passed over, while a '-' is read but refuses the line further
    // down.
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) negative = line[at++] == '-';
    // "0x" belongs to the number only when a hexadecimal digit follows it;
    // otherwise the conversion reads the 0 alone.
    if (at + 2 < line.size() && line[at] == '0' && (line[at + 1] == 'x' || line[at + 1] == 'X') &&
        HexDigit(line[at + 2]) >= 0)
        at += 2;
    // For example, "  0x040C 01 99 00" skips the two blanks and the prefix, reads 040C as 0x040C,
    // stops at the blank, and keeps "01 99 00" after it as the number.
    uint64_t value = 0;
    const size_t digits = at;
    for (; at < line.size() && HexDigit(line[at]) >= 0; ++at) {
        // Past 32 bits no locale exists; stop growing, keep reading digits.
        if (value <= 0xFFFFFFFFu) value = value * 16 + static_cast<uint64_t>(HexDigit(line[at]));
    }
    // No digits at all, or digits reading 0 (as in "0000" or "[...]"), give no entry.
    if (at == digits || value == 0) return std::nullopt;
    // A negative or oversized identifier names no locale.
    if (negative || value > 0xFFFFFFFFu) return std::nullopt;

    PhoneLine parsed;
    parsed.locale = static_cast<LCID>(value);
    // Exactly one separator, whatever it is; the number is the rest as it stands.
    if (at < line.size()) parsed.number = std::string(line.substr(at + 1));
    return parsed;
}

// A zero return from GetLocaleInfoW means the system has no country name for the locale, so no
// entry is made. The number is widened from the default code page and passed to FormatW as an
// argument, so a '%' in it is only text.
std::optional<std::u16string> PhoneEntryText(const PhoneLine& line) {
    WCHAR country[kCountryCapacity] = {};
    if (GetLocaleInfoW(line.locale, LOCALE_SABBREVCTRYNAME, country, kCountryCapacity) == 0) return std::nullopt;
    return FormatW(u"%s (%s)", {DefaultLocaleToWide(line.number), WideView(country)});
}

std::u16string PhoneListPath() {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH or more is taken as a cut-off path and gives an empty result. A path
    // without any backslash does the same.
    if (length == 0 || length >= MAX_PATH) return {};
    std::u16string folder(path, length);
    const size_t slash = folder.rfind(u'\\');
    if (slash == std::u16string::npos) return {};
    folder.resize(slash + 1);
    return folder + std::u16string(kPhoneListFileName);
}

// The user's locale is read once, here, so entries keep the order it gave them even if the locale
// later changes.
PhoneList::PhoneList() : m_userLocale(GetUserDefaultLCID()) {
    const std::u16string path = PhoneListPath();
    if (!path.empty()) Read(path.c_str());
}

PhoneList::PhoneList(const WCHAR* path) : m_userLocale(GetUserDefaultLCID()) {
    if (path) Read(path);
}

// A file that cannot be opened leaves the list empty. Lines reach AddLine through TextLines, which
// drops whole any line over kMaxPhoneLineLength. End delivers a last line that has no line end. A
// successful read of 0 bytes marks the end of the file.
void PhoneList::Read(const WCHAR* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    TextLines lines(kMaxPhoneLineLength, [this](std::string_view line) { AddLine(line); });
    char buffer[kReadChunk];
    DWORD read = 0;
    // A read error ends the list; what was read before it stays.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) lines.Take({buffer, read});
    lines.End();
    CloseHandle(file);
}

void PhoneList::AddLine(std::string_view line) {
    const auto parsed = ParsePhoneLine(line);
    if (!parsed) return;
    auto entry = PhoneEntryText(*parsed);
    if (!entry) return;
    // push_front places each later entry of the user's locale above the earlier ones, while
    // push_back keeps file order for all the rest.
    if (parsed->locale == m_userLocale) m_entries.push_front(std::move(*entry));
    else m_entries.push_back(std::move(*entry));
}

// assign replaces whatever target held before; the count answered equals target's new size.
int PhoneList::CopyTo(std::vector<std::u16string>& target) const {
    target.assign(m_entries.begin(), m_entries.end());
    return static_cast<int>(m_entries.size());
}
