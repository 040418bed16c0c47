// The ordering phone list to the printer being installed: the phone file
// read with the co-installer's line rules, sent as the phone-list vendor
// command to that printer's USB printing interface.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Windows/CoInstaller/DeviceClasses.h"
#include "Windows/CoInstaller/VendorCommand.h"

namespace CoInstaller {

// 'ReadLine()' - the next line of `file` from its position: the bytes up to
// the next CR LF (only CR LF ends a line; a bare LF is an ordinary byte),
// read 256 bytes at a time however long the line is; the position moves
// behind the CR LF. The last line of a file needs none. False at the end of
// the file or on a read error.
bool ReadLine(HANDLE file, std::string& line);

// 'ReadPhoneNumbers()' - the kept lines of the phone file in file order: an
// empty line, a line holding ';' or '[' anywhere (comments, sections, and
// entries written with ';' between locale and number) is skipped, and so is
// one the order dialogs would show no entry for as it is not text
// (IsPhoneLineText: a control character, a NUL, a bare CR or LF, more than
// 1,023 bytes); the others are kept without the blanks and tabs at either
// end. Throws
// WindowsException (the open's error, "Unable to open phone numbers file.").
std::vector<std::string> ReadPhoneNumbers(const std::u16string& path);

// 'BuildPhoneListCommand()' - the phone-list vendor command: each line
// followed by ';'. Lines that would take the command past 65,535 bytes are
// left off, so the printer gets whole entries only.
VendorCommand BuildPhoneListCommand(const std::vector<std::string>& lines);

// 'SendPhoneListToPrinter()' - reads the phone file and sends the command to
// the USB printing interface of the printer being installed: the interface
// of the installed device or of its parent device whose path names this
// printer model's vendor and product ids, never any other printer's. Once
// the file is read and the printer open, `claimTheSend` is asked whether the
// command may go; false leaves the printer without it. 0, the code of a
// WindowsException on the way (the claim not asked), or ERROR_DEV_NOT_EXIST
// when the printer has no such interface (nothing is sent then, nor
// claimed). A refused command throws the integer -1 past it.
DWORD SendPhoneListToPrinter(const InstalledDevice& device, const std::u16string& phoneFile,
                             const std::function<bool()>& claimTheSend);

}  // namespace CoInstaller
