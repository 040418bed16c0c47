// The status monitor's supplies order address: its fixed pieces come from
// language strings 726 to 730 (the address up to its query, then the texts
// that introduce LC, ST, MD and CRU), between them the user's locale, the
// printer's unit code, the model 770 and the print pack data.
#pragma once

#include <string>
#include <string_view>

// The unit code comes from the printer, so it is percent-encoded: nothing it
// holds can add a query key or end the query.
std::u16string BuildMonitorOrderAddress(std::string_view unitCode, unsigned capacity, unsigned remaining);

// What may be opened is the order dialog's rule (MayOpenOrderAddress): a web
// address on the configured supplies host. A language pack whose pieces make
// anything else (no scheme, another host) opens nothing.
