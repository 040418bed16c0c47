// The module instance of the UI plug-in.
#include "Windows/UIPlugin/PluginModule.h"

#include <atomic>

namespace {

std::atomic<HINSTANCE> g_instance{nullptr};

}  // namespace

HINSTANCE ModuleInstance() { return g_instance.load(); }

void SetModuleInstance(HINSTANCE instance) { g_instance.store(instance); }
