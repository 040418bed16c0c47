// QRNDynCC.dll: the colour filter library. Its one export, GetFilter, hands
// every caller in the process the same filter, which lives from the
// library's first load to its last unload.
#include <memory>
#include <new>

#include "Platform/module/Module.h"
#include "Windows/ColorFilter/ColorFilter.h"
#include "Windows/ColorFilter/LutFilter.h"

namespace {

std::unique_ptr<LutFilter> g_filter;

}  // namespace

extern "C" QRN_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Without memory there is no filter and GetFilter answers null; the
        // plug-in then prints without colour correction.
        try {
            g_filter = std::make_unique<LutFilter>();
        } catch (const std::bad_alloc&) {
            g_filter.reset();
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        g_filter.reset();
    }
    return TRUE;
}

extern "C" QRN_EXPORT ColorFilter* GetFilter() { return g_filter.get(); }
