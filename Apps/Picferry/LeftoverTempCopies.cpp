// Removing the temporary copies of a wizard that ended abnormally.
#include "Apps/Picferry/LeftoverTempCopies.h"

#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/sync/Mutex.h"

// Accepts "KFY", at least one digit, then either the end or a single dot starting an extension
// with no further dot. So KFY12.JPG and KFY7 match, while KFY.JPG, KFY1.tar.gz and KFY1x do not.
bool IsTempCopyName(std::u16string_view name) {
    if (!name.starts_with(u"KFY")) return false;
    size_t i = 3;
    while (i < name.size() && name[i] >= u'0' && name[i] <= u'9') ++i;
    if (i == 3) return false;
    return i == name.size() || (name[i] == u'.' && name.find(u'.', i + 1) == std::u16string_view::npos);
}

// Only the first instance to create the named mutex cleans up: ERROR_ALREADY_EXISTS means another
// running wizard may still be using its copies. The handle is kept until destruction, so later
// instances see it. The folder must end in a backslash, because names are appended to it.
LeftoverTempCopies::LeftoverTempCopies(const std::u16string& folder)
    : m_running(CreateMutexW(nullptr, FALSE, kWizardRunningMutex)) {
    if (!m_running || GetLastError() == ERROR_ALREADY_EXISTS || folder.empty()) return;
    // Names are gathered first and deleted only after FindClose, so the search never runs over a
    // folder it is changing.
    std::vector<std::u16string> leftovers;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + u"KFY*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // The pattern KFY* also matches directories and names such as KFYabc; only files passing
        // IsTempCopyName are removed.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsTempCopyName(data.cFileName))
            leftovers.push_back(folder + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    for (const std::u16string& path : leftovers) DeleteFileW(path.c_str());
}

LeftoverTempCopies::~LeftoverTempCopies() {
    if (m_running) CloseHandle(m_running);
}
