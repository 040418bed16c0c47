// Dates as the user's locale writes them. The short-date picture comes from
// the user's locale (M/d/yyyy for US English, dd.MM.yyyy for German,
// dd/MM/yyyy for French, Italian and Spanish), unless the user set one of
// their own; today is the host's local date, unless a test set another.
#pragma once

#include <optional>
#include <string>

#include "Platform/base/SystemTime.h"
#include "Platform/base/WinTypes.h"

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;

// Today's date and the time of day.
void WINAPI GetLocalTime(LPSYSTEMTIME time);

// Writes `date` (null: today) in the picture `format` (null: the locale's
// short date; DATE_LONGDATE is not offered and fails). Pictures: d, dd,
// M, MM, yy, yyyy; text in single quotes stands as it is ('' is one quote);
// other characters are copied. Answers the characters written with the
// terminator, or with `size` 0 those needed; 0 on failure, with
// ERROR_INSUFFICIENT_BUFFER (too small), ERROR_INVALID_PARAMETER (a date
// that is not one, null output with a size) or ERROR_INVALID_FLAGS.
int WINAPI GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int size);

// The user's own short-date picture; nullopt restores the locale's.
void SetUserShortDatePattern(std::optional<std::u16string> pattern);
// Today for this process (tests); nullopt restores the host's date.
void SetLocalTimeOverride(std::optional<SYSTEMTIME> now);
