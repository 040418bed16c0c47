// The phone numbers under which print packs are ordered, as the order dialog
// lists them: one entry "<number> (<country>)" per usable line of
// PhoneNum.txt, the file installed beside the programs, with the entries of
// the user's own country first.
//
// A line of the file is a Windows locale identifier in hexadecimal (read as
// a base-16 text-to-long conversion reads it: leading blanks, an optional
// sign, an optional "0x", the digits), exactly one separator character of
// any kind, and the number text, which is the rest of the line as it stands.
// Empty lines, lines starting with ';' and lines whose identifier reads as 0
// (section lines such as "[...]" among them) are skipped. So is any line the
// list cannot show: one longer than 1,023 characters, one holding control
// characters other than tabs (not text), and one whose locale the system
// has no country name for. A missing or unreadable file gives an empty
// list; nothing about the file is ever fatal.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Headers/PhoneLineText.h"
#include "Platform/base/WinTypes.h"

inline constexpr std::u16string_view kPhoneListFileName = u"PhoneNum.txt";

struct PhoneLine {
    LCID locale = 0;
    std::string number;  // 8-bit text in the system's code page
};

// The locale and number of one line (without its line end); nullopt for a
// line that gives no entry.
std::optional<PhoneLine> ParsePhoneLine(std::string_view line);

// "<number> (<abbreviated country name>)"; nullopt when the system has no
// country name for the locale.
std::optional<std::u16string> PhoneEntryText(const PhoneLine& line);

// The Windows path of PhoneNum.txt in the running program's folder (its own
// path up to and including the last backslash); empty when the program's
// path cannot be had.
std::u16string PhoneListPath();

class PhoneList {
public:
    // Reads PhoneNum.txt beside the running program.
    PhoneList();
    // Reads the file at a Windows path.
    explicit PhoneList(const WCHAR* path);
    virtual ~PhoneList() = default;

    // Empties `target`, then appends every entry in display order; answers
    // the number of entries.
    int CopyTo(std::vector<std::u16string>& target) const;

    // Takes one line of the file: an entry of the user's locale goes in
    // front, any other at the end, so the user's own entries come first (the
    // one read last in front) and the others follow in file order.
    void AddLine(std::string_view line);

private:
    void Read(const WCHAR* path);

    LCID m_userLocale;
    std::deque<std::u16string> m_entries;
};
