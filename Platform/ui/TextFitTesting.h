// Checks for tests that every text a window shows fits the control that
// shows it: each text is measured in the control's own font against the room
// the control leaves for it (a button's edges, a check box's box, a group
// box's frame, a combo box's drop-down button).
#pragma once

#include <string>
#include <vector>

#include "Platform/ui/UiTypes.h"

// A text that does not fit its control.
struct TextMisfit {
    int controlId = 0;
    std::u16string text;
    SIZE needed{0, 0};
    SIZE room{0, 0};
};

// The texts of `control` that do not fit it: its own text, or each entry of
// a combo box. A control that shows no text of its own (pictures, icons,
// gauges) has none.
std::vector<TextMisfit> TextMisfits(HWND control);

// Fails the running test for each text of `control` that does not fit it.
void ExpectTextFits(HWND control);
// The same for every control of `window`; answers how many texts were
// measured, so that a caller can tell a window that showed none.
int ExpectTextsFit(HWND window);
