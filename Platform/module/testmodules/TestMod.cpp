// A module for the loader's tests: tells the test program that loads it of
// each DllMain call, and exports two functions.
#include "Platform/module/Module.h"

extern "C" void ModuleTestRecord(const char* module, DWORD reason, HMODULE instance);

namespace {
HMODULE g_instance = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
    ModuleTestRecord("TestMod", reason, instance);
    return TRUE;
}

extern "C" int TestModAnswer() { return 42; }

extern "C" HMODULE TestModInstance() { return g_instance; }
