// The photo editors the wizard knows: a fixed table of programs with the
// ways to find each one (a registry value holding its path or its folder,
// the shell's App Paths, its usual installation folder), its title and how
// to start it; and the list of those found on this computer, in table order.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "Apps/Picferry/Application.h"
#include "Platform/registry/Registry.h"

// Where a registry value is read: a root (none: the way is not used), a key
// path beginning with a backslash, in which the component "<version>" stands
// for the subkey with the highest version number that leads on, and a value
// name ("" for the key's default value).
struct RegistryValueRef {
    HKEY root = nullptr;
    const char16_t* keyPath = u"";
    const char16_t* valueName = u"";
};

struct ApplicationEntry {
    bool autodetect;  // the title may come from the program's version resource
    UINT title;       // the title's number in the program's own string table
    const char16_t* program;
    RegistryValueRef pathValue;    // a value holding the program's full path
    RegistryValueRef folderValue;  // a value holding the program's folder
    const char16_t* defaultFolder;  // the usual installation folder; may hold %variables%
    int launchMode;                 // Application::LaunchMode
    bool quote;
    const char16_t* parameterFormat;  // one %s
    const INPUT* keystrokes;
    size_t keystrokeCount;
    int delayMs;  // between the start and the keystrokes
};

extern const ApplicationEntry kApplicationEntries[11];

class AppDatabase {
public:
    // None found yet: the wizard looks when the destination page first shows.
    AppDatabase() = default;
    // Looks for every program of `entries`, in order; the first way that
    // names a path decides the row, and a row whose path holds no file is
    // left out. A failed expansion of a default folder ends the look.
    explicit AppDatabase(std::span<const ApplicationEntry> entries);

    static std::u16string DoRegistryPathDiscovery(const ApplicationEntry& row);
    static std::u16string DoRegistryDirectoryDiscovery(const ApplicationEntry& row);
    static std::u16string DoAppPathsDiscovery(const ApplicationEntry& row);
    // Throws std::runtime_error when the default folder cannot be expanded.
    static std::u16string DoHardPathDiscovery(const ApplicationEntry& row);

    size_t size() const { return m_applications.size(); }
    bool empty() const { return m_applications.empty(); }
    const Application& operator[](size_t i) const { return m_applications.at(i); }

private:
    std::vector<Application> m_applications;
};

// Reads the value `ref` names into `out`; false when any key on the way or
// the value is missing, refused, or longer than 259 characters. Keys are
// opened for reading only, so a standard user finds the editors too.
bool ReadRegistryString(const RegistryValueRef& ref, std::u16string& out);
// Walks `path` below the key `holder` holds, leaving the final key there
// (and the one it held closed); false leaves the holder as it was.
bool OpenRegistryPath(std::u16string_view path, HKEY& holder);
// The numeric values of two subkey names, as their leading decimal digits
// read them (blanks and a sign first; 0 without digits): a < b.
bool VersionKeyLess(const std::u16string& a, const std::u16string& b);
