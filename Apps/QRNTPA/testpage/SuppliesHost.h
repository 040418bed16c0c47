// The host name of the supplies web site: a setting of the installation,
// HKEY_LOCAL_MACHINE\SOFTWARE\Varnel\Varnel Photo Printer 770, value
// SUPPLIES_HOST (REG_SZ), the setting the driver's status page reads too;
// the product's supplies site when the value is missing, not a text, empty,
// or not a plain host name.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::u16string_view kSuppliesHostValue = u"SUPPLIES_HOST";
inline constexpr std::u16string_view kDefaultSuppliesHost = u"supplies.varnel.example";

std::u16string SuppliesHost();
