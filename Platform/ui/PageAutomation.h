// Automation for property sheets and the controls of their pages, acting as
// a user would (Platform/ui/Automation.h): what is posted is handled by the
// sheet's own message loop, and a hidden or disabled control refuses.
#pragma once

#include "Platform/ui/UiTypes.h"

namespace Automation {

// Clicks tab `index` of a tab control (a property sheet's tabs: the sheet's
// PSM_GETTABCONTROL, or control IDC_SHEET_TABS).
BOOL ClickTab(HWND tabControl, int index);
BOOL ClickSheetTab(HWND sheet, int index);

// Opens a combo box's list and picks item `index`.
BOOL SelectComboItem(HWND combo, int index);

// List views: a click on item `index` (with Ctrl held: it is toggled and the
// others keep their state), a selection change made with the keyboard
// alone, and a label edit of item `index` ended with `text` (null: cancelled).
BOOL ClickListItem(HWND list, int index, bool withCtrl = false);
BOOL SelectListItemByKeyboard(HWND list, int index, bool selected);
BOOL EndListLabelEdit(HWND list, int index, const char16_t* text);

// The window of page `index` of a sheet; null while it was never shown.
HWND SheetPage(HWND sheet, int index);
// The sheet's page being shown.
HWND CurrentSheetPage(HWND sheet);

// Moves the pointer onto the middle of a control (it hears WM_SETCURSOR and
// WM_MOUSEMOVE), or off it to a point left of and above it: the move goes to
// the window holding the mouse capture of the control's thread, if any.
BOOL MoveMouseOnto(HWND control);
BOOL MoveMouseOff(HWND control);

}  // namespace Automation
