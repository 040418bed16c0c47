// Telling the printers whether the user wants to be reminded of a low print
// pack: the reminder-flag vendor command goes to every attached printer
// interface of the model, whichever printer's alert the user answered.
#pragma once

#include <string>
#include <vector>

// The most printer interfaces looked at; further ones are left out.
inline constexpr size_t kMaxReminderPaths = 10;
// The longest interface path kept; a longer one is left out, never cut.
inline constexpr size_t kMaxReminderPathLength = 259;

// Whether an interface path names a printer of the model (its USB vendor
// and product ids, as the platform writes them: "vid_7a51" and "pid_6c02").
bool IsModelPrinterPath(std::u16string_view path);

// Lists the printer interfaces (each path also goes to the debugger output),
// then sends the command to those of the model in order. An interface that
// cannot be opened (its printer busy or gone) is passed over, so that the
// printers after it are still told; a failed enumeration or interface
// detail sends nothing at all. Nothing is reported: the printer's device ID
// tells what it stored.
void SendReminderFlag(bool dontRemind);
