// GetLocaleInfoW for the locale facts the system shows: a locale's
// abbreviated country name ("USA" for 0x0409, "DEU" for 0x0407) and its
// default ANSI code page ("1252" for both). The
// machine knows the locales of a fixed table; any other identifier is
// unknown, as an identifier the platform has no data for is.
#pragma once

#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"

using LCTYPE = DWORD;

constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x00000007;
// The locale's default ANSI code page, as decimal digits ("1252").
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;

// Copies the value with its terminator into `data` and answers the number of
// characters copied; with `capacity` 0 answers the number needed and copies
// nothing. 0 on failure, with the last error ERROR_INVALID_PARAMETER (an
// unknown locale, or a null buffer with a capacity), ERROR_INVALID_FLAGS (a
// kind of value the machine does not hold) or ERROR_INSUFFICIENT_BUFFER.
int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int capacity);
