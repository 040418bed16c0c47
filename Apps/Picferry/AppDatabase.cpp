// AppDatabase: the editor table and the discovery over it.
#include "Apps/Picferry/AppDatabase.h"

#include <set>
#include <stdexcept>

#include "Platform/base/WinError.h"
#include "Platform/fs/PathApi.h"
#include "Platform/res/Resources.h"
#include "Platform/shell/Environment.h"

namespace {

// The slide show's key press: F11, pressed and let go again, so the key is
// not left held down for whatever window has the keyboard next.
const INPUT kSlideshowKeys[] = {
    {INPUT_KEYBOARD, {VK_F11, 0, 0, 0, 0}},
    {INPUT_KEYBOARD, {VK_F11, 0, KEYEVENTF_KEYUP, 0, 0}},
};

// A row whose root is null has that way skipped, since ReadRegistryString returns false at once
// for a null root.
constexpr RegistryValueRef kNone{};
// Shortens the table rows below and is undefined right after the table.
#define HKLM HKEY_LOCAL_MACHINE
// Shared by both Photoshop rows; "<version>" is resolved by OpenRegistryPath to the
// highest-numbered subkey that has the rest of the path.
constexpr char16_t kPhotoshopKey[] = u"\\SOFTWARE\\Adobe\\Photoshop\\<version>\\ApplicationPath";
// Ends in a backslash so the program's file name can be appended directly as the last key
// component.
constexpr char16_t kAppPathsKey[] = u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// The buffer size in bytes that RegQueryValueExW is told about, matching the MAX_PATH-character
// buffer in ReadRegistryString.
constexpr size_t kMaxValueBytes = MAX_PATH * sizeof(WCHAR);

// Closes whatever key it holds on scope exit, so every early return in ReadRegistryString releases
// the key the walk left behind.
struct KeyHolder {
    HKEY key = nullptr;
    ~KeyHolder() {
        if (key) RegCloseKey(key);
    }
};

std::u16string TitleString(UINT id) {
    // Titles longer than 1023 characters are cut short; the zeroed buffer gives "" when no string
    // with that id loads.
    WCHAR text[1024] = {};
    LoadStringW(nullptr, id, text, 1024);
    return text;
}

// `folder` with `name` appended as its last component; "" when it won't fit.
std::u16string Append(const std::u16string& folder, const std::u16string& name) {
    // A folder of MAX_PATH characters or more leaves no room for the terminator, so it is rejected
    // before the copy.
    if (folder.size() >= MAX_PATH) return u"";
    WCHAR buffer[MAX_PATH] = {};
    // copy writes no terminator; the zero-initialised buffer supplies it.
    folder.copy(buffer, folder.size());
    // PathAppendW adds a backslash between the parts when needed and fails when the result would
    // not fit in MAX_PATH.
    return PathAppendW(buffer, name.c_str()) ? std::u16string(buffer) : std::u16string();
}

}  // namespace

// Rows are tried in this order, and found programs keep it.
const ApplicationEntry kApplicationEntries[11] = {
    {true, 781, u"Paint Shop Pro.exe", kNone,
     {HKLM, u"\\SOFTWARE\\Jasc\\Paint Shop Pro 8\\Installer", u"InstallDirectory"},
     u"%ProgramFiles%\\Jasc Software Inc\\Paint Shop Pro 8\\", Application::eOpenFolder, true, u"%s", nullptr, 0, 0},
    {true, 779, u"pspa.exe", kNone,
     {HKLM, u"\\SOFTWARE\\Jasc\\Paint Shop Photo Album Varnel Edition\\<version>\\Install", u"Directory"},
     u"%ProgramFiles%\\Jasc Software Inc\\Paint Shop Photo Album\\", Application::eOpenFolder, false, u"%s", nullptr, 0,
     0},
    {false, 780, u"explorer.exe", kNone, kNone, u"%systemroot%\\", Application::eOpenFolder, true, u"%s", nullptr, 0, 0},
    {false, 791, u"rundll32.exe", kNone, kNone, u"%systemroot%\\system32", Application::eOpenFolder, false,
     u"%%systemroot%%\\system32\\shimgvw.dll,ImageView_Fullscreen %s", kSlideshowKeys, std::size(kSlideshowKeys), 500},
    {false, 782, u"mspaint.exe", kNone, kNone, u"%systemroot%\\system32\\", Application::eOpenFirstFile, true, u"%s",
     nullptr, 0, 0},
    {true, 783, u"Photoshp.exe", kNone, {HKLM, kPhotoshopKey, u""}, u"%ProgramFiles%\\Adobe\\Photoshop 6.0\\",
     Application::eOpenEachFile, true, u"%s", nullptr, 0, 0},
    {true, 783, u"Photoshop.exe", kNone, {HKLM, kPhotoshopKey, u""}, u"%ProgramFiles%\\Adobe\\Photoshop 7.0\\",
     Application::eOpenEachFile, true, u"%s", nullptr, 0, 0},
    {true, 786, u"PhotoshopAlbum.exe", kNone,
     {HKLM, u"\\SOFTWARE\\Adobe\\Photoshop Album\\<version>\\ApplicationPath", u""},
     u"%ProgramFiles%\\Adobe\\Photoshop Album\\2.0\\Apps", Application::eOpenFolder, true, u"%s", nullptr, 0, 0},
    {true, 787, u"ACDSee6.exe", kNone, kNone, u"%ProgramFiles%\\ACD Systems\\ACDSee\\6.0a", Application::eOpenFolder,
     true, u"%s", nullptr, 0, 0},
    {true, 788, u"hijaak.exe", kNone, kNone, u"%ProgramFiles%\\IMSI\\Hijaak 5.0\\bin", Application::eOpenFirstFile,
     true, u"%s", nullptr, 0, 0},
    {true, 789, u"CorelPP.exe", {HKLM, u"\\SOFTWARE\\Corel\\AppLauncher", u"Corel PHOTO-PAINT"}, kNone,
     u"%ProgramFiles%\\Corel\\Corel Graphics 12\\Programs", Application::eOpenFirstFile, true, u"%s", nullptr, 0, 0},
};
#undef HKLM

// Names compare by the number their leading digits give, so "8.0" and "8.1" both read as 8, "10"
// sorts above "9", and "beta" reads as 0.
bool VersionKeyLess(const std::u16string& a, const std::u16string& b) {
    auto value = [](const std::u16string& s) {
        size_t i = 0;
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
        long long v = 0;
        for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
            if (v < 1'000'000'000'000LL) v = v * 10 + (s[i] - u'0');
        return negative ? -v : v;
    };
    return value(a) < value(b);
}

// Each call takes one component from the front: "\\SOFTWARE\\Adobe" gives "SOFTWARE" and the rest
// "\\Adobe". An empty path ends the walk with the current key held.
bool OpenRegistryPath(std::u16string_view path, HKEY& holder) {
    if (path.empty()) return true;
    if (path.front() != u'\\') return false;
    const size_t end = path.find(u'\\', 1);
    const std::u16string component(path.substr(1, end == std::u16string_view::npos ? path.npos : end - 1));
    const std::u16string_view rest = end == std::u16string_view::npos ? std::u16string_view() : path.substr(end);
    if (component != u"<version>") {
        HKEY next = nullptr;
        // The key being left is closed only after the next one opens, so holder always owns
        // exactly one open key.
        if (RegOpenKeyExW(holder, component.c_str(), 0, KEY_READ, &next) != ERROR_SUCCESS) return false;
        RegCloseKey(holder);
        holder = next;
        return OpenRegistryPath(rest, holder);
    }
    // Names of the same number count as one: the first one read stays.
    std::set<std::u16string, decltype(&VersionKeyLess)> versions(&VersionKeyLess);
    WCHAR name[MAX_PATH + 1] = {};
    // The loop stops at the first enumeration error, normally the end of the subkeys. Inserting
    // into the set drops any later name whose number equals one already kept.
    for (DWORD i = 0; RegEnumKeyW(holder, i, name, MAX_PATH + 1) == ERROR_SUCCESS; ++i) versions.insert(name);
    // Reverse order tries the highest number first: with subkeys "beta" and "2", "2" is tried and
    // then "beta".
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        HKEY candidate = nullptr;
        if (RegOpenKeyExW(holder, it->c_str(), 0, KEY_READ, &candidate) != ERROR_SUCCESS) continue;
        // The candidate becomes the holder for the rest of the walk; only a full match replaces
        // and closes the version's parent.
        if (OpenRegistryPath(rest, candidate)) {
            RegCloseKey(holder);
            holder = candidate;
            return true;
        }
        // Closes whatever key the failed walk left in candidate, which may be deeper than the
        // version subkey.
        RegCloseKey(candidate);
    }
    return false;
}

bool ReadRegistryString(const RegistryValueRef& ref, std::u16string& out) {
    if (!ref.root) return false;
    KeyHolder holder;
    // A fresh handle to the root is opened so OpenRegistryPath can close it along the way without
    // closing the predefined root key.
    if (RegOpenKeyExW(ref.root, u"", 0, KEY_READ, &holder.key) != ERROR_SUCCESS) return false;
    if (!OpenRegistryPath(ref.keyPath, holder.key)) return false;
    WCHAR buffer[MAX_PATH] = {};
    // In and out: RegQueryValueExW takes the buffer size and returns the number of bytes it wrote.
    DWORD bytes = kMaxValueBytes;
    if (RegQueryValueExW(holder.key, ref.valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &bytes) !=
        ERROR_SUCCESS)
        return false;
    // A value that fills the buffer has no terminator inside it.
    const size_t length = std::u16string_view(buffer, bytes / sizeof(WCHAR)).find(u'\0');
    // A MAX_PATH-character value with no terminator inside the buffer is refused, as is any value
    // too long for it.
    if (length == std::u16string_view::npos) return false;
    out.assign(buffer, length);
    return true;
}

std::u16string AppDatabase::DoRegistryPathDiscovery(const ApplicationEntry& row) {
    std::u16string path;
    return ReadRegistryString(row.pathValue, path) ? path : u"";
}

std::u16string AppDatabase::DoRegistryDirectoryDiscovery(const ApplicationEntry& row) {
    std::u16string folder;
    // The folder value is joined with the program's file name; an over-long folder gives "".
    if (!ReadRegistryString(row.folderValue, folder)) return u"";
    return Append(folder, row.program);
}

std::u16string AppDatabase::DoAppPathsDiscovery(const ApplicationEntry& row) {
    // For example, "...\\App Paths\\ACDSee6.exe"; the key's default value holds the full path.
    const std::u16string key = std::u16string(kAppPathsKey) + row.program;
    std::u16string path;
    return ReadRegistryString({HKEY_LOCAL_MACHINE, key.c_str(), u""}, path) ? path : u"";
}

std::u16string AppDatabase::DoHardPathDiscovery(const ApplicationEntry& row) {
    // Rows with a null or empty default folder have no hard path.
    if (!row.defaultFolder || !*row.defaultFolder) return u"";
    const std::u16string path = Append(row.defaultFolder, row.program);
    WCHAR expanded[MAX_PATH] = {};
    // The returned count includes the terminator, so a count above MAX_PATH means the expanded
    // text did not fit. An empty path means Append could not fit the folder and name.
    const DWORD n = ExpandEnvironmentStringsW(path.c_str(), expanded, MAX_PATH);
    // This exception is not caught per row: the constructor's outer catch stops the whole search.
    if (path.empty() || n == 0 || n > MAX_PATH)
        throw std::runtime_error("Failed when expanding environment vars in AppDatabase::DoHardPathDiscovery");
    return expanded;
}

namespace {

// The title from the program's version resource; false (the string table's
// title is used) when it has none or none that can be read.
bool AutodetectTitleOf(Application& found) {
    try {
        return found.AutodetectTitle();
    } catch (const std::runtime_error&) {
        // Turns a version resource that cannot be read into a plain false, so it never reaches the
        // constructor's outer catch.
        return false;
    }
}

}  // namespace

AppDatabase::AppDatabase(std::span<const ApplicationEntry> entries) {
    try {
        for (const ApplicationEntry& row : entries) {
            // Each way runs only while the path is still empty, so the first non-empty result wins
            // even if no file exists there.
            std::u16string path = DoRegistryPathDiscovery(row);
            if (path.empty()) path = DoRegistryDirectoryDiscovery(row);
            if (path.empty()) path = DoAppPathsDiscovery(row);
            if (path.empty()) path = DoHardPathDiscovery(row);
            if (path.empty()) continue;
            try {
                Application found(path);
                // The string-table title is used when the row does not autodetect or when
                // autodetection gives nothing.
                if (!row.autodetect || !AutodetectTitleOf(found)) found.m_title = TitleString(row.title);
                found.m_launchMode = row.launchMode;
                found.m_quotePaths = row.quote;
                found.m_parameterFormat = row.parameterFormat;
                // A row with a null keystroke pointer and a count of zero gives an empty range.
                found.m_keystrokes.assign(row.keystrokes, row.keystrokes + row.keystrokeCount);
                found.m_keystrokeDelayMs = row.delayMs;
                m_applications.push_back(std::move(found));
            } catch (const std::invalid_argument&) {
                // No file there: the row is left out.
            }
        }
    } catch (const std::runtime_error&) {
        // A default folder that cannot be expanded ends the look; what was found stays.
    }
}
