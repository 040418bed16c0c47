// The wizard's message boxes.
#include "Apps/Picferry/WizardMessageBox.h"

#include "Common/Headers/StResourceString.h"

namespace {

// Caption string number used whenever a caller passes captionId 0.
constexpr UINT kWizardCaption = 759;

}  // namespace

int WizardMessageBox(HWND owner, UINT textId, UINT type, UINT captionId) {
    // Text and caption are both looked up by number, and the id of the button the user pressed is
    // returned as the answer.
    return MessageBoxW(owner, StResourceString(textId), StResourceString(captionId ? captionId : kWizardCaption), type);
}
