// The machine's well-known folders, temporary names and the current directory.
#include <sys/stat.h>

#include <cerrno>

#include "Platform/base/Clock.h"
#include "Platform/base/Format.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/HostPath.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/fs/WinPath.h"

namespace {

// The text part of a temporary name: at most three characters of the prefix,
// four hexadecimal digits, ".TMP".
constexpr size_t kTempNameLength = 3 + 4 + 4;

// Adds a backslash unless the folder already ends in a separator, keeps at most three characters
// of the prefix, and writes the number's low 16 bits as four uppercase hex digits. For example,
// "C:\Temp", "ab" and 0x1F give "C:\Temp\ab001F.TMP".
std::u16string TempName(std::u16string_view folder, std::u16string_view prefix, UINT number) {
    std::u16string name(folder);
    if (!name.empty() && name.back() != u'\\' && name.back() != u'/') name += u'\\';
    name += prefix.substr(0, 3);
    name += FormatW(u"%.4X.TMP", {number & 0xFFFFu});
    return name;
}

}  // namespace

UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    SetLastError(ERROR_SUCCESS);
    return CopyOutText(kSystemDirectory, buffer, size);
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    SetLastError(ERROR_SUCCESS);
    return CopyOutText(kWindowsDirectory, buffer, size);
}

DWORD WINAPI GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    SetLastError(ERROR_SUCCESS);
    // kTempDirectory has no trailing separator, and callers get one added here.
    return CopyOutText(std::u16string(kTempDirectory) + u'\\', buffer, bufferLength);
}

UINT WINAPI GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string_view folder = WideView(pathName);
    const std::u16string_view prefix = WideView(prefixString);
    // The folder, a separator, the 11-character name and a terminator must all fit in MAX_PATH. A
    // 253-character folder needs 253 + 1 + 11 = 265, which is at least 260, so the call fails.
    if (folder.size() + 1 + kTempNameLength >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // Nothing is created and nothing is checked for existence. The caller's value is returned
    // unmasked, so 0x10001 returns 0x10001 but the name ends in "0001.TMP".
    if (unique != 0) {
        // The caller chose the number: only the name is made.
        CopyWide(tempFileName, MAX_PATH, TempName(folder, prefix, unique));
        SetLastError(ERROR_SUCCESS);
        return unique;
    }
    // Start from the clock, as Windows does, and take the first free number.
    UINT number = GetTickCount() & 0xFFFFu;
    // Zero is skipped because it is the value that asks for a new file. With 0xFFFF tries, each
    // nonzero 16-bit number is tried once, wrapping from 0xFFFF back to 1.
    for (UINT tries = 0; tries < 0xFFFFu; ++tries, number = (number + 1) & 0xFFFFu) {
        if (number == 0) number = 1;
        const std::u16string name = TempName(folder, prefix, number);
        // CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name, so a success means this call
        // made the file. The handle is closed at once, leaving an empty file.
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            CopyWide(tempFileName, MAX_PATH, name);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS) continue;
        // A missing folder is reported as ERROR_DIRECTORY. Other errors, such as access denied,
        // pass through unchanged.
        SetLastError(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ERROR_DIRECTORY : error);
        return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    SetLastError(ERROR_SUCCESS);
    return CopyOutText(CurrentWindowsDirectory(), buffer, bufferLength);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR pathName) {
    auto path = ResolveHostPath(pathName);
    if (!path) return FALSE;
    struct stat st {};
    // stat follows links, so a link to a folder is accepted. The host errno is mapped to a Windows
    // error, and a missing folder gives ERROR_FILE_NOT_FOUND.
    if (::stat(path->host.c_str(), &st) != 0) return FailFromErrno(errno, path->host);
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    // The Windows spelling from the resolved path is kept, so "sub" stays lowercase when later
    // read back.
    SetCurrentWindowsDirectory(path->windows);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
    if (filePart) *filePart = nullptr;
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto full = FullWindowsPath(WideView(fileName));
    if (!full) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const DWORD n = CopyOutText(*full, buffer, bufferLength);
    // filePart is set only when the whole path fit in the buffer, and never for a bare root such
    // as "C:\". For example, in "C:\Work\file.txt" the last backslash is at index 7, so filePart
    // points at "file.txt".
    if (buffer && n == full->size() && filePart && full->size() > 3) *filePart = buffer + full->rfind(u'\\') + 1;
    SetLastError(ERROR_SUCCESS);
    return n;
}
