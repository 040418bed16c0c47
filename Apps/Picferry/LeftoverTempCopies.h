// Temporary copies an earlier wizard left behind when it did not end
// normally (killed, crashed, the session ended). Each running wizard holds
// a named mutex for as long as it lives; a wizard that starts while no other
// holds it removes every temporary copy in its temporary folder: none of
// them can be in use. While another wizard runs, its copies stay.
#pragma once

#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"

// The name every running wizard holds.
inline constexpr char16_t kWizardRunningMutex[] = u"Picferry temporary copies";

// A name MakeTempFileName gives: "KFY", a decimal number, then nothing or an
// extension from its dot on.
bool IsTempCopyName(std::u16string_view name);

class LeftoverTempCopies {
public:
    // Takes the name; when no other wizard held it, removes the temporary
    // copies found in `folder` (a folder with its trailing backslash).
    explicit LeftoverTempCopies(const std::u16string& folder);
    // Lets go of the name.
    ~LeftoverTempCopies();
    LeftoverTempCopies(const LeftoverTempCopies&) = delete;
    LeftoverTempCopies& operator=(const LeftoverTempCopies&) = delete;

private:
    HANDLE m_running;
};
