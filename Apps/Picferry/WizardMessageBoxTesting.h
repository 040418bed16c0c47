// The wizard's message boxes in its tests (WizardMessageBox.h): no box is
// shown; the responder a test installs answers each by its text's number.
#pragma once

#include <functional>

#include "Apps/Picferry/WizardMessageBox.h"

// Answers a box: the text's number and the box's type.
using MessageBoxResponder = std::function<int(UINT textId, UINT type)>;
// Null takes the responder away: a box the wizard shows then is a test
// failure, answered IDCANCEL.
void SetMessageBoxResponder(MessageBoxResponder responder);
