// The wizard's message boxes.
#include "Apps/Picferry/WizardMessageBox.h"

#include <mutex>

#include "Common/Headers/StResourceString.h"

namespace {

std::mutex& ResponderMutex() {
    static std::mutex m;
    return m;
}
MessageBoxResponder& Responder() {
    static MessageBoxResponder responder;
    return responder;
}

constexpr UINT kWizardCaption = 759;

}  // namespace

void SetMessageBoxResponder(MessageBoxResponder responder) {
    std::lock_guard lock(ResponderMutex());
    Responder() = std::move(responder);
}

int WizardMessageBox(HWND owner, UINT textId, UINT type, UINT captionId) {
    MessageBoxResponder responder;
    {
        std::lock_guard lock(ResponderMutex());
        responder = Responder();
    }
    if (responder) return responder(textId, type);
    return MessageBoxW(owner, StResourceString(textId), StResourceString(captionId ? captionId : kWizardCaption), type);
}
