// The status monitor's language strings.
#include "Apps/Vigilo/MonitorStrings.h"

#include "Common/Headers/StResourceString.h"

CString LanguageText(UINT id) { return CString(StResourceString(id).Text()); }
