// An editor discovery a test may replace, linked into the wizard's tests in
// place of the program's.
#include "Apps/Picferry/EditorDiscoveryTesting.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& DiscoveryMutex() {
    static std::mutex m;
    return m;
}
EditorDiscoveryFunction& Discovery() {
    static EditorDiscoveryFunction discovery;
    return discovery;
}

}  // namespace

void SetEditorDiscovery(EditorDiscoveryFunction discovery) {
    std::lock_guard lock(DiscoveryMutex());
    Discovery() = std::move(discovery);
}

AppDatabase DiscoverEditors() {
    EditorDiscoveryFunction discovery;
    {
        std::lock_guard lock(DiscoveryMutex());
        discovery = Discovery();
    }
    return discovery ? discovery() : AppDatabase(kApplicationEntries);
}
