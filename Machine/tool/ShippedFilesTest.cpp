// The programs and DLLs setup installs carry product code only: no simulated
// user, no test framework, no switch a test once set inside them. Each file
// is read whole, as `strings -a` reads it, so symbol tables, debug
// information and literals all count.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "Machine/tool/Deliverables.h"

namespace {

// Texts only test automation brings into a binary.
constexpr std::string_view kTestOnlyTexts[] = {
    // The simulated users: their environment switches, their code and the
    // plan runner they called.
    "QRN_SIMULATED", "SimulatedUser", "UserScript", "RunUserPlan",
    // The test framework, and the versions of product files that tests link
    // in their place (named *Testing.cpp; debug information names them).
    "gtest", "testing::", "Testing.cpp",
    // Switches the unit tests set: those the plug-ins and the wizard once
    // carried, and those of the versions the tests now link.
    "FailPageAllocationsAfter", "ClearPageAllocationFaults", "FailPluginPdevAllocations",
    "FailPluginPdevFilterSetUp", "FailPluginAllocations", "PluginAllocationsFail", "ScopedAllocationFaults",
    "ThreadAllocations", "UseTransposeKernel", "UseBestTransposeKernel", "SetBlendKernel", "UsePortableSplit",
    "UseKernel", "UseBestKernels", "SetTestPagePrinter", "SetMessageBoxResponder", "SetEditorDiscovery",
};

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text as narrow bytes or as UTF-16 (a wide literal).
bool Holds(const std::string& bytes, std::string_view text) {
    if (bytes.find(text) != std::string::npos) return true;
    std::string wide;
    for (char c : text) wide += {c, '\0'};
    return bytes.find(wide) != std::string::npos;
}

// Every program and DLL of the system: the deliverables and the language
// packs.
std::vector<Deliverable> ShippedFiles() {
    const BuildOutputs build = TheBuildOutputs();
    std::vector<Deliverable> files = ReadDeliverables(build.deliverablesList);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(build.builtData, ec)) {
        if (entry.path().extension() == ".DLL") files.push_back({entry.path().filename().string(), entry.path()});
    }
    return files;
}

TEST(ShippedFiles, HoldNoTestAutomation) {
    const auto files = ShippedFiles();
    for (const char* name : {"QRNgdi.dll", "QRNUI.dll", "Vigilo.exe", "Picferry.exe", "Restocker.exe", "QRNTPA.exe",
                             "QRNR_Enu.DLL"}) {
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const Deliverable& d) { return d.name == name; }))
            << name << " is not among the shipped files";
    }
    for (const auto& file : files) {
        const std::string bytes = ReadBytes(file.host);
        ASSERT_GT(bytes.size(), 4u) << file.name << " at " << file.host;
        for (std::string_view text : kTestOnlyTexts) EXPECT_FALSE(Holds(bytes, text)) << file.name << " holds " << text;
    }
}

// The search finds each text where it is: this program holds them all as
// the table's literals.
TEST(ShippedFiles, TheSearchFindsTheTextsInABuiltProgram) {
    const std::string self = ReadBytes("/proc/self/exe");
    for (std::string_view text : kTestOnlyTexts) EXPECT_TRUE(Holds(self, text)) << text;
    const std::string wide{"a\0b\0c\0", 6};
    EXPECT_TRUE(Holds(wide, "abc"));
    EXPECT_FALSE(Holds(wide, "abd"));
}

}  // namespace
