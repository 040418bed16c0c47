// The supplies ordering program's web order address.
#include "Apps/Restocker/OrderUrl.h"

#include "Platform/base/Format.h"
#include "Platform/shell/UserLocale.h"
#include "Common/Headers/WebAddresses.h"

namespace {

constexpr int kModelNumber = 770;
constexpr int kPackDataKind = 5;
constexpr int kPackDataVersion = 1;

}  // namespace

// Each value is percent-encoded on its own. The locale is written as eight upper-case hex digits,
// so 0x0409 gives 00000409. The model is written as 770 and the pack kind as 05.
std::u16string BuildOrderUrlFor(std::u16string_view host, LCID locale, std::string_view unitCode,
                                std::string_view remainingText, std::string_view capacityText) {
    std::u16string address = u"http://";
    address += host;
    address += u"/sna/PrinterSeg.aspx?";
    address += u"LC=" + PercentEncode(FormatA("%.8X", {locale}));
    address += u"&ST=" + PercentEncode(unitCode);
    address += u"&MD=" + PercentEncode(FormatA("%.3d", {kModelNumber}));
    // The commas are the address's own; each number is a value of its own.
    address += u"&CRU=" + PercentEncode(FormatA("%.2d", {kPackDataKind}));
    // The capacity, 01 and the remaining count follow only for a capacity text that is neither
    // empty nor 00. For example, capacity 40 with remaining 07 gives CRU=05,40,01,07, while
    // capacity 00 leaves just CRU=05.
    if (!capacityText.empty() && capacityText != "00") {
        address += u',' + PercentEncode(capacityText);
        address += u',' + PercentEncode(FormatA("%.2d", {kPackDataVersion}));
        address += u',' + PercentEncode(remainingText);
    }
    return address;
}

void BuildOrderUrl(std::string_view unitCode, std::string_view remainingText, std::string_view capacityText,
                   std::u16string& address) {
    // The host and the user's locale are read again on every call, so a host changed in the
    // registry shows up on the next call.
    address = BuildOrderUrlFor(ReadWebHosts().supplies, GetUserDefaultLCID(), unitCode, remainingText, capacityText);
}
