/*
 * Loads a copy of the built QRNDynCC.dll placed in the test machine's system directory, and checks
 * through GetFilter that loads in one process share one filter and its table. It also checks that
 * the filter goes with the last unload and that the internal symbols tried are not exported. SetUp
 * lays down the library and a flat table; Filter looks the export up by name and calls it, giving
 * null when it is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/module/Module.h"
#include "Windows/ColorFilter/ColorFilter.h"

namespace {

class DynCC : public ::testing::Test {
protected:
    void SetUp() override {
        const auto system = machine.drive() / "WINDOWS" / "system32";
        std::filesystem::create_directories(system);
        std::filesystem::copy_file(QRN_DYNCC_PATH, system / "QRNDynCC.dll");
        // 14739 bytes are 3 × 4913, exactly one table, and every output is 0x21, so any pixel
        // comes out as 0x21.
        std::ofstream(system / "flat.tli", std::ios::binary) << std::string(14739, '\x21');
    }

    static ColorFilter* Filter(HMODULE module) {
        const auto get = reinterpret_cast<GetFilterFunction>(GetProcAddress(module, kGetFilterExport));
        return get ? get() : nullptr;
    }

    ScopedMachineRoot machine;
};

TEST_F(DynCC, EveryLoadSharesTheProcessFilter) {
    HMODULE first = LoadLibraryW(u"QRNDynCC.dll");
    ASSERT_NE(first, nullptr);
    ColorFilter* filter = Filter(first);
    ASSERT_NE(filter, nullptr);
    uint8_t pixel[3] = {1, 2, 3};
    EXPECT_FALSE(filter->Apply(pixel, 3, 24));  // no table yet

    const std::string path = "C:\\WINDOWS\\system32\\flat.tli";
    filter->LoadData(path.c_str(), static_cast<unsigned>(path.size()));
    ASSERT_TRUE(filter->Apply(pixel, 3, 24));
    EXPECT_EQ(pixel[0], 0x21);

    // A second PDEV's load finds the same filter with the table in it.
    HMODULE second = LoadLibraryW(u"C:\\WINDOWS\\system32\\QRNDynCC.dll");
    // Loading the already-loaded library by full path answers the same module handle, so DllMain
    // does not build a second filter.
    EXPECT_EQ(second, first);
    EXPECT_EQ(Filter(second), filter);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_TRUE(filter->Apply(pixel, 3, 24));
    // This release drops the last reference: DLL_PROCESS_DETACH resets g_filter, and the table
    // goes with it.
    EXPECT_TRUE(FreeLibrary(first));

    // The last unload took the filter with it: a new load starts afresh.
    HMODULE again = LoadLibraryW(u"QRNDynCC.dll");
    ASSERT_NE(again, nullptr);
    ColorFilter* fresh = Filter(again);
    ASSERT_NE(fresh, nullptr);
    // The filter of the new load starts without a table, so Apply refuses.
    EXPECT_FALSE(fresh->Apply(pixel, 3, 24));
    FreeLibrary(again);
}

TEST_F(DynCC, OnlyTheEntryPointsLeaveTheLibrary) {
    HMODULE module = LoadLibraryW(u"QRNDynCC.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "GetFilter"), nullptr);
    EXPECT_NE(GetProcAddress(module, "DllMain"), nullptr);
    // The mangled names of LutFilter::Reload and ApplyLut must not be reachable from outside the
    // library.
    EXPECT_EQ(GetProcAddress(module, "_ZN9LutFilter6ReloadEv"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "_Z8ApplyLutRK8LutTablePhjj"), nullptr);
    FreeLibrary(module);
}

}  // namespace
