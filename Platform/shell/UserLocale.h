// The user's language and locale. The simulated user's locale identifier
// comes from the environment variable QRN_USER_LCID ("0x040C" in hex, or a
// decimal number), else it is US English (0x0409); tests set it directly.
#pragma once

#include "Platform/base/WinTypes.h"

LCID WINAPI GetUserDefaultLCID();
// The language identifier of the user's locale (its low 16 bits).
LANGID WINAPI GetUserDefaultLangID();
// The language of the user's interface; the same language here.
LANGID WINAPI GetUserDefaultUILanguage();

// Overrides the user's locale for this process; 0 restores the environment's.
void SetUserDefaultLCID(LCID lcid);

constexpr LANGID LANGIDFROMLCID(LCID lcid) { return static_cast<LANGID>(lcid & 0xFFFF); }
