// The web addresses of the status page: the supplies order address, which
// carries the user's locale and the printer's unit code and print pack, and
// the support address. Both hosts are settings: the values SUPPLIES_HOST and
// SUPPORT_HOST (REG_SZ) of the product key under HKEY_LOCAL_MACHINE, each a
// plain host name with an optional port; a missing or malformed value gives
// the default.
//
// The unit code and counts come from the printer, so every query value is
// percent-encoded: nothing the printer reports can add a query key, end the
// query or change the address's host.
#pragma once

#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"

inline constexpr std::u16string_view kSuppliesHostValue = u"SUPPLIES_HOST";
inline constexpr std::u16string_view kSupportHostValue = u"SUPPORT_HOST";
inline constexpr std::u16string_view kDefaultSuppliesHost = u"supplies.varnel.example";
inline constexpr std::u16string_view kDefaultSupportHost = u"support.varnel.example";

// The longest address a page keeps (its 260-character buffers less the
// terminator); a longer one is not built.
inline constexpr size_t kMaxWebAddressLength = 259;

struct WebHosts {
    std::u16string supplies;
    std::u16string support;
};

// The two hosts as configured, or their defaults.
WebHosts ReadWebHosts();

// A host name setting: labels of letters, digits and '-' joined by dots, at
// most 253 characters, optionally followed by ":" and a port number.
bool IsValidHostSetting(std::u16string_view host);

// Every byte but the unreserved ones (letters, digits, "-._~") as %XX.
std::u16string PercentEncode(std::string_view value);

// "http://<host>/sna/PrinterSeg.aspx?LC=0x<locale>&ST=<unit code>&MD=770&CRU=05"
// and, when the capacity is known, ",<capacity>,01,<remaining>" after the 05.
// Empty when the address would be longer than kMaxWebAddressLength.
std::u16string BuildStatusOrderAddress(std::u16string_view host, LCID locale, std::string_view unitCode,
                                       unsigned capacity, unsigned remaining);

// "http://<host>"; empty when too long.
std::u16string BuildSupportAddress(std::u16string_view host);

// Whether `address` is a web address on `host`: "http://" and the host (in
// any case), then the end, a path or a query.
bool IsAddressOnHost(std::u16string_view address, std::u16string_view host);
