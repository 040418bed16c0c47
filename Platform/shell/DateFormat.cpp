// Dates in the user's short-date picture.
#include "Platform/shell/DateFormat.h"

#include <chrono>
#include <ctime>
#include <mutex>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/shell/UserLocale.h"

namespace {

// Guards both overrides below; the setters, GetLocalTime and the picture choice in GetDateFormatW
// take it before touching them.
std::mutex g_lock;
std::optional<std::u16string> g_pattern;
// While set, GetLocalTime answers this instead of the host clock, and so does GetDateFormatW for a
// null date.
std::optional<SYSTEMTIME> g_now;

std::u16string LocalePattern(LCID lcid) {
    // The low ten bits are the primary language, so 0x0C0A gives 0x0A and dd/MM/yyyy, while 0x0409
    // gives 0x09 and falls to the default.
    switch (lcid & 0x3FF) {  // the primary language
    case 0x07: return u"dd.MM.yyyy";
    case 0x0A:
    case 0x0C:
    case 0x10: return u"dd/MM/yyyy";
    default: return u"M/d/yyyy";
    }
}

// Digits are built lowest first, then zero-padded to `digits`; a longer value is never cut, so
// Number(7, 2) is 07 and Number(12, 1) is 12.
std::u16string Number(unsigned value, size_t digits) {
    std::u16string text;
    do {
        text.insert(text.begin(), char16_t(u'0' + value % 10));
        value /= 10;
    } while (value);
    while (text.size() < digits) text.insert(text.begin(), u'0');
    return text;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(const SYSTEMTIME& d) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays; the day limit then rejects the 30th of month 2
    // in any year.
    if (d.wYear < 1601 || d.wYear > 30827 || d.wMonth < 1 || d.wMonth > 12 || d.wDay < 1) return false;
    const unsigned days = kDays[d.wMonth - 1] + (d.wMonth == 2 && IsLeap(d.wYear) ? 1 : 0);
    return d.wDay <= days;
}

std::u16string Format(std::u16string_view picture, const SYSTEMTIME& d) {
    std::u16string out;
    for (size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        // The run counted above is not used for quotes; an unclosed quote takes the rest of the
        // picture as text.
        if (c == u'\'') {
            // Quoted text; '' inside or outside is a quote itself.
            size_t j = i + 1;
            while (j < picture.size()) {
                if (picture[j] == u'\'') {
                    if (j + 1 < picture.size() && picture[j + 1] == u'\'') {
                        out += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                out += picture[j++];
            }
            i = j + 1;
            continue;
        }
        // More than two d or M fall to the last branch and are copied as they stand; one or two y
        // give two digits, three or more give four.
        if (c == u'd' && run <= 2) out += Number(d.wDay, run);
        else if (c == u'M' && run <= 2) out += Number(d.wMonth, run);
        else if (c == u'y') out += run <= 2 ? Number(d.wYear % 100, 2) : Number(d.wYear, 4);
        else out.append(run, c);
        i += run;
    }
    return out;
}

}  // namespace

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    {
        std::lock_guard lock(g_lock);
        // The override is copied while the lock is held; the clock path below runs without it.
        if (g_now) {
            *time = *g_now;
            return;
        }
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Milliseconds within the current second; tm_wday counts from Sunday as 0, as wDayOfWeek does.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    *time = SYSTEMTIME{WORD(local.tm_year + 1900), WORD(local.tm_mon + 1), WORD(local.tm_wday), WORD(local.tm_mday),
                       WORD(local.tm_hour), WORD(local.tm_min), WORD(local.tm_sec), WORD(ms)};
}

int WINAPI GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int size) {
    // Only DATE_SHORTDATE is accepted, and only without a picture: DATE_LONGDATE (2) still leaves
    // 2 after masking and fails.
    if ((flags & ~DATE_SHORTDATE) != 0 || (format && flags != 0)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // With size 0 the output may be null, since only the needed count is answered.
    if (size < 0 || (size > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME day{};
    if (date) day = *date;
    else GetLocalTime(&day);
    if (!ValidDate(day)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string picture;
    if (format) {
        picture = format;
    } else {
        std::lock_guard lock(g_lock);
        // The user's own picture applies only to the user's locale; LOCALE_SYSTEM_DEFAULT resolves
        // to the user's LCID only when choosing the locale's picture.
        const bool user = locale == LOCALE_USER_DEFAULT || locale == GetUserDefaultLCID();
        picture = user && g_pattern ? *g_pattern
                                    : LocalePattern(locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT
                                                        ? GetUserDefaultLCID()
                                                        : locale);
    }
    const std::u16string text = Format(picture, day);
    // The count includes the terminator: yyyy gives four characters and answers 5.
    const int needed = static_cast<int>(text.size() + 1);
    if (size == 0) return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    text.copy(out, text.size());
    out[text.size()] = 0;
    return needed;
}

void SetUserShortDatePattern(std::optional<std::u16string> pattern) {
    std::lock_guard lock(g_lock);
    g_pattern = std::move(pattern);
}

void SetLocalTimeOverride(std::optional<SYSTEMTIME> now) {
    std::lock_guard lock(g_lock);
    g_now = now;
}
