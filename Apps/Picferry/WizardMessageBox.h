// The wizard's message boxes: a language text by number with a caption of
// the language pack (the wizard's own, 759, unless another is named), the
// buttons and icon of `type`, and the button the user pressed as the answer.
// A responder, when one is installed (tests that answer by number), answers
// in place of the box.
#pragma once

#include <functional>

#include "Platform/ui/MessageBox.h"
#include "Platform/ui/UiTypes.h"

// Answers a box: the text's number and the box's type.
using MessageBoxResponder = std::function<int(UINT textId, UINT type)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

// Shows text `textId` with caption `captionId` (0: the wizard's caption).
int WizardMessageBox(HWND owner, UINT textId, UINT type, UINT captionId = 0);
