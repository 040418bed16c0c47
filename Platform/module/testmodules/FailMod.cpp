// A module for the loader's tests whose DllMain refuses the attach.
#include "Platform/module/Module.h"

extern "C" void ModuleTestRecord(const char* module, DWORD reason, HMODULE instance);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    ModuleTestRecord("FailMod", reason, instance);
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

extern "C" int FailModAnswer() { return 1; }
