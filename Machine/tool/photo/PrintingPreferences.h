// The printing preferences a program shows before it prints: the driver's
// UI core (QRNUI.dll loaded from the system folder) shows the document sheet
// for the queue ("<queue> Printing Preferences"), where the person at the
// screen makes the document's choices and presses OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 'ChoosePreferences()' - `document` is the DEVMODE the program starts with;
// answers the document's DEVMODE after OK. Empty, with `error` saying why,
// when the sheet cannot be shown or was cancelled.
std::vector<uint8_t> ChoosePreferences(const std::u16string& queue, const std::vector<uint8_t>& document,
                                       std::string& error);
