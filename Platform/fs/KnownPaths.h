// The fixed folders of the simulated machine, as Windows paths. The machine
// tool creates them; the file and shell calls answer with them.
#pragma once

#include <string_view>

inline constexpr std::u16string_view kWindowsDirectory = u"C:\\WINDOWS";
inline constexpr std::u16string_view kSystemDirectory = u"C:\\WINDOWS\\system32";
inline constexpr std::u16string_view kProgramFilesDirectory = u"C:\\Program Files";
inline constexpr std::u16string_view kUserName = u"User";
inline constexpr std::u16string_view kUserProfileDirectory = u"C:\\Documents and Settings\\User";
inline constexpr std::u16string_view kMyDocumentsDirectory = u"C:\\Documents and Settings\\User\\My Documents";
inline constexpr std::u16string_view kMyPicturesDirectory =
    u"C:\\Documents and Settings\\User\\My Documents\\My Pictures";
// The user's temporary folder; GetTempPathW answers it with a trailing backslash.
inline constexpr std::u16string_view kTempDirectory = u"C:\\Documents and Settings\\User\\Local Settings\\Temp";
