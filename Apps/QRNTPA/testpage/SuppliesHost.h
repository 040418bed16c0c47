// The host name of the supplies web site: a setting of the installation,
// HKEY_LOCAL_MACHINE\SOFTWARE\Varnel\Varnel Photo Printer 770, value
// SUPPLIES_HOST (REG_SZ), written by setup; the product's own site when the
// value is missing, not a text, empty, or not a plain host name.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::u16string_view kSuppliesHostValue = u"SUPPLIES_HOST";
inline constexpr std::u16string_view kDefaultSuppliesHost = u"www.varnel.com";

std::u16string SuppliesHost();
