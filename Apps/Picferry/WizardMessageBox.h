// The wizard's message boxes: a language text by number with a caption of
// the language pack (the wizard's own, 759, unless another is named), the
// buttons and icon of `type`, and the button the user pressed as the answer.
// WizardMessageBox.cpp, which the program links, shows the box; the wizard's
// tests link their own in its place, which answers by number as the test
// says.
#pragma once

#include "Platform/ui/MessageBox.h"
#include "Platform/ui/UiTypes.h"

// Shows text `textId` with caption `captionId` (0: the wizard's caption).
int WizardMessageBox(HWND owner, UINT textId, UINT type, UINT captionId = 0);
