// A camera's file name made safe to name a file on this machine. The name is
// what the device says, so it may hold folders, "..", characters no file
// name may hold, or a device name; the wizard later creates the copy under
// it in the destination folder and must never land anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The last component of `name` (after the last \, / or :), with every
// character a Windows file name may not hold (< > : " / \ | ? * and control
// characters) replaced by '_' and trailing dots and blanks dropped. A name
// that is left empty, or is "." or "..", becomes "Photo" and the object's
// handle in 8 hex digits; a device name (CON, NUL, COM1...,
// with or without an extension) gets a leading '_'.
std::u16string SafeCameraFileName(std::u16string_view name, uint32_t handle);
