// The status monitor's supplies order address.
#include "Apps/Vigilo/OrderAddress.h"

#include "Apps/Vigilo/MonitorStrings.h"
#include "Platform/base/Format.h"
#include "Platform/shell/UserLocale.h"
#include "Common/Headers/WebAddresses.h"

namespace {

// Printed after the MD key with at least three digits, so 770 gives "770".
constexpr int kModelNumber = 770;
// Printed straight after the CRU key with at least two digits, so 5 gives "05".
constexpr int kPackDataTag = 5;

}  // namespace

std::u16string BuildMonitorOrderAddress(std::string_view unitCode, unsigned capacity, unsigned remaining) {
    std::u16string address = LanguageText(kAddressStartString).Str() + LanguageText(kLocaleKeyString).Str();
    // The locale is the user's LCID as eight uppercase hex digits, so 0x0409 gives "00000409".
    address += FormatW(u"%.8X", {FormatArg(static_cast<unsigned>(GetUserDefaultLCID()))});
    address += LanguageText(kUnitCodeKeyString).Str() + PercentEncode(unitCode);
    address += LanguageText(kModelKeyString).Str() + FormatW(u"%.3d", {FormatArg(kModelNumber)});
    address += LanguageText(kPackKeyString).Str() + FormatW(u"%.2d", {FormatArg(kPackDataTag)});
    // A capacity of zero adds nothing after the tag. Otherwise capacity, 1 and remaining follow,
    // each with at least two digits: 40 and 33 give ",40,01,33", and a remaining of 120 stays
    // "120".
    if (capacity != 0)
        address += FormatW(u",%.2d,%.2d,%.2d", {FormatArg(static_cast<int>(capacity)), FormatArg(1),
                                                  FormatArg(static_cast<int>(remaining))});
    return address;
}
