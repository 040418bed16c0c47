// The registry reads the programs make at a high rate: every language text
// opens the product key and reads INSTALL_LANGUAGE, and the status monitor's
// 2-second poll reads driver data through the registry fallback.
#include <benchmark/benchmark.h>

#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/registry/Registry.h"

namespace {

constexpr const char16_t* kProductKey = u"SOFTWARE\\Varnel\\Varnel Photo Printer 770";

void Prepare() {
    SetStandardUser(false);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const DWORD language = 9;
    RegSetValueExW(key, u"INSTALL_LANGUAGE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), 4);
    RegCloseKey(key);
}

// Open, 4-byte read, close: what choosing the language costs.
void BM_OpenQueryClose(benchmark::State& state) {
    ScopedMachineRoot root;
    Prepare();
    for (auto _ : state) {
        HKEY key = nullptr;
        DWORD language = 0, size = 4;
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key);
        RegQueryValueExW(key, u"INSTALL_LANGUAGE", nullptr, nullptr, reinterpret_cast<BYTE*>(&language), &size);
        RegCloseKey(key);
        benchmark::DoNotOptimize(language);
    }
}
BENCHMARK(BM_OpenQueryClose);

void BM_QueryOpenKey(benchmark::State& state) {
    ScopedMachineRoot root;
    Prepare();
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key);
    for (auto _ : state) {
        DWORD language = 0, size = 4;
        RegQueryValueExW(key, u"INSTALL_LANGUAGE", nullptr, nullptr, reinterpret_cast<BYTE*>(&language), &size);
        benchmark::DoNotOptimize(language);
    }
    RegCloseKey(key);
}
BENCHMARK(BM_QueryOpenKey);

// One transaction per write, shared with the machine's other processes.
void BM_SetValue(benchmark::State& state) {
    ScopedMachineRoot root;
    Prepare();
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_ALL_ACCESS, &key);
    DWORD value = 0;
    for (auto _ : state) {
        ++value;
        RegSetValueExW(key, u"RIBBON_STATE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    }
    RegCloseKey(key);
}
BENCHMARK(BM_SetValue);

}  // namespace
