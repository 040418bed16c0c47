// A photo's name made safe to name a file on this machine. The name comes
// from outside (what a camera says, a card's file name, the title the user
// typed), so it may hold folders, "..", characters no file name may hold, or
// a device name; the wizard creates each copy under it in the destination
// folder (or the temporary folder) and must never land anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The last component of `name` (after the last \, / or :), with every
// character a Windows file name may not hold (< > : " / \ | ? * and control
// characters) replaced by '_' and trailing dots and blanks dropped. A name
// that is left empty, or is "." or "..", becomes "Photo" and `number` (the
// camera object's handle, the card photo's place in the list) in 8 hex
// digits; a device name (CON, NUL, COM1..., with or without an extension)
// gets a leading '_'.
std::u16string SafeFileName(std::u16string_view name, uint32_t number);
