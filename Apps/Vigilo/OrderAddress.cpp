// The status monitor's supplies order address.
#include "Apps/Vigilo/OrderAddress.h"

#include "Common/Headers/StResourceString.h"
#include "Platform/base/Format.h"
#include "Platform/shell/UserLocale.h"
#include "Windows/UIPlugin/WebAddresses.h"

namespace {

constexpr UINT kAddressStart = 726;
constexpr UINT kLocaleKey = 727;
constexpr UINT kUnitCodeKey = 728;
constexpr UINT kModelKey = 729;
constexpr UINT kPackKey = 730;
constexpr int kModelNumber = 770;
constexpr int kPackDataTag = 5;

std::u16string Text(UINT id) { return std::u16string(StResourceString(id).Text()); }

}  // namespace

std::u16string BuildMonitorOrderAddress(std::string_view unitCode, unsigned capacity, unsigned remaining) {
    std::u16string address = Text(kAddressStart) + Text(kLocaleKey);
    address += FormatW(u"%.8X", {FormatArg(static_cast<unsigned>(GetUserDefaultLCID()))});
    address += Text(kUnitCodeKey) + PercentEncode(unitCode);
    address += Text(kModelKey) + FormatW(u"%.3d", {FormatArg(kModelNumber)});
    address += Text(kPackKey) + FormatW(u"%.2d", {FormatArg(kPackDataTag)});
    if (capacity != 0)
        address += FormatW(u",%.2d,%.2d,%.2d", {FormatArg(static_cast<int>(capacity)), FormatArg(1),
                                                  FormatArg(static_cast<int>(remaining))});
    return address;
}
