// The debugger output of the process, kept in memory.
#include "Platform/base/DebugOutput.h"

#include <deque>
#include <mutex>

#include "Platform/base/NoDestructor.h"

namespace {

// The mutex guards texts. Writers and readers on any thread take it before touching the deque.
struct Kept {
    std::mutex mutex;
    std::deque<std::u16string> texts;
};

Kept& TheOutput() {
    static NoDestructor<Kept> kept;
    return *kept;
}

}  // namespace

void WINAPI OutputDebugStringW(LPCWSTR text) {
    Kept& kept = TheOutput();
    std::lock_guard lock(kept.mutex);
    // A null text is kept as an empty entry, so each call adds exactly one text.
    kept.texts.emplace_back(text ? text : u"");
    // Each call adds one text, so one pop keeps the count at kDebugOutputKept. For example, the
    // 1,001st call drops the first text.
    if (kept.texts.size() > kDebugOutputKept) kept.texts.pop_front();
}

std::vector<std::u16string> DebugOutput() {
    Kept& kept = TheOutput();
    std::lock_guard lock(kept.mutex);
    // The texts are copied under the lock, so the caller gets a snapshot that later writes cannot
    // change.
    return {kept.texts.begin(), kept.texts.end()};
}

void ClearDebugOutput() {
    Kept& kept = TheOutput();
    std::lock_guard lock(kept.mutex);
    kept.texts.clear();
}
