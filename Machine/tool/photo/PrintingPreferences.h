// The printing preferences a program shows before it prints: the driver's
// UI core (QRNUI.dll loaded from the system folder) shows the document sheet
// for the queue, and a simulated user makes the choice on the colour page.
//   QRN_SIMULATED_USER="table <n> full|shrink": picks list entry n of the
//   colour tables and the full-page or shrunk picture, then presses OK.
// The user says each table the list offers and the choice it made, and
// takes pictures of the page (UserScript's pictures folder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 'ChoosePreferences()' - `document` is the DEVMODE the program starts with;
// answers the document's DEVMODE after OK. Empty, with `error` saying why,
// when the sheet cannot be shown or the plan cannot be followed.
std::vector<uint8_t> ChoosePreferences(const std::u16string& queue, const std::vector<uint8_t>& document,
                                       std::string& error);
