// The web order address of the supplies ordering program:
//   http://<supplies host>/sna/PrinterSeg.aspx?LC=<locale>&ST=<unit code>&MD=770&CRU=05[,<capacity>,01,<remaining>]
// with the user's locale as eight upper-case hexadecimal digits, the model
// as "%.3d" and the pack data as "%.2d" numbers joined by commas; the
// capacity, 01 and the prints remaining follow only for a known capacity.
// The unit code and counts come from the printer, so every value is
// percent-encoded: nothing the printer reports can add a query key, end the
// query or change the host.
#pragma once

#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"

// With the configured supplies host and the user's locale. The texts are
// the "%.2d" forms of the counts; an empty capacity text, like "00", is a
// capacity of 0.
void BuildOrderUrl(std::string_view unitCode, std::string_view remainingText, std::string_view capacityText,
                   std::u16string& address);

// The same for a given host and locale.
std::u16string BuildOrderUrlFor(std::u16string_view host, LCID locale, std::string_view unitCode,
                                std::string_view remainingText, std::string_view capacityText);
