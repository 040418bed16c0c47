// The wizard's message boxes answered by the test, linked into the wizard's
// tests in place of the boxes the program shows.
#include "Apps/Picferry/WizardMessageBoxTesting.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

namespace {

std::mutex& ResponderMutex() {
    static std::mutex m;
    return m;
}
MessageBoxResponder& Responder() {
    static MessageBoxResponder responder;
    return responder;
}

}  // namespace

void SetMessageBoxResponder(MessageBoxResponder responder) {
    std::lock_guard lock(ResponderMutex());
    Responder() = std::move(responder);
}

int WizardMessageBox(HWND, UINT textId, UINT type, UINT) {
    MessageBoxResponder responder;
    {
        std::lock_guard lock(ResponderMutex());
        responder = Responder();
    }
    if (responder) return responder(textId, type);
    ADD_FAILURE() << "the wizard showed message box " << textId << " with no responder to answer it";
    return IDCANCEL;
}
