// The phone number the user chose last in an order dialog's list:
// PHONELIST_SELECTION (REG_DWORD) under the product key of
// HKEY_LOCAL_MACHINE, the entry's index, -1 when none was chosen. The
// supplies ordering program and the status monitor share it.
#pragma once

#include <string_view>

inline constexpr std::u16string_view kPhoneListSelectionValue = u"PHONELIST_SELECTION";

// The stored index's low 16 bits (a stored -1 reads as 65535, which selects
// nothing); 0 when the key or the value cannot be read.
int ReadPhoneListSelection();

// Stores the index, creating the key when needed. A user without the right
// to write under HKEY_LOCAL_MACHINE cannot store it; that is let go.
void WritePhoneListSelection(int index);
