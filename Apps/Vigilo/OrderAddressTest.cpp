// The status monitor's order address from the installed language's pieces,
// with the unit code encoded, and what may be opened.
#include <gtest/gtest.h>

#include <filesystem>

#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Apps/Vigilo/OrderAddress.h"
#include "Common/Headers/InstallPaths.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/shell/UserLocale.h"

namespace {

// Each test gets its own machine root and the user locale 0x0409. It then writes the five address
// pieces into the language pack file that LanguageText reads.
class OrderAddress : public testing::Test {
protected:
    void SetUp() override {
        SetUserDefaultLCID(0x0409);
        WritePack(u"http://supplies.varnel.example/sna/PrinterSeg.aspx?");
    }
    // Setting the locale back to 0 keeps 0x0409 from carrying into other tests.
    void TearDown() override { SetUserDefaultLCID(0); }
    // Replaces the whole pack file. Only the address start varies; the four key texts stay "LC=",
    // "&ST=", "&MD=" and "&CRU=".
    void WritePack(std::u16string_view start) {
        ResourcePackWriter pack;
        pack.AddString(726, start);
        pack.AddString(727, u"LC=");
        pack.AddString(728, u"&ST=");
        pack.AddString(729, u"&MD=");
        pack.AddString(730, u"&CRU=");
        // The pack's installed path is mapped into the scoped machine root, where its directory
        // may not exist yet.
        const auto host = *MapWindowsPath(InstalledFilePath(u"QRNR_Enu.DLL"));
        std::filesystem::create_directories(host.parent_path());
        const auto bytes = *pack.Build();
        FILE* f = std::fopen(host.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ScopedMachineRoot m_root;
};

TEST_F(OrderAddress, FieldsInOrderWithThePackDataOnlyForAKnownCapacity) {
    // Traced: the start, then "LC=" and 00000409, "&ST=ABC", "&MD=770", and "&CRU=05" with the
    // pack tag.
    const std::u16string base = u"http://supplies.varnel.example/sna/PrinterSeg.aspx?LC=00000409&ST=ABC&MD=770&CRU=05";
    EXPECT_EQ(BuildMonitorOrderAddress("ABC", 40, 33), base + u",40,01,33");
    EXPECT_EQ(BuildMonitorOrderAddress("ABC", 20, 0), base + u",20,01,00");
    // A remaining count wider than two digits is kept whole, not cut.
    EXPECT_EQ(BuildMonitorOrderAddress("ABC", 40, 120), base + u",40,01,120");
    // With capacity 0 the address ends at the tag, whatever the remaining count.
    EXPECT_EQ(BuildMonitorOrderAddress("ABC", 0, 7), base);
    EXPECT_TRUE(MayOpenOrderAddress(BuildMonitorOrderAddress("ABC", 40, 33)));
}

TEST_F(OrderAddress, AUnitCodeCannotChangeTheQueryOrTheHost) {
    // The & = # space / and @ in the unit code are each percent-encoded. So the next key is still
    // the builder's own "&MD=770", and the host is unchanged.
    const std::u16string address = BuildMonitorOrderAddress("12&MD=1#x y/@evil", 40, 3);
    EXPECT_NE(address.find(u"ST=12%26MD%3D1%23x%20y%2F%40evil&MD=770"), std::u16string::npos);
    EXPECT_TRUE(MayOpenOrderAddress(address));
}

TEST_F(OrderAddress, APackThatMakesNoSuppliesAddressOpensNothing) {
    // An empty start, a start without scheme, another host and a file address must each be refused
    // by MayOpenOrderAddress.
    const std::u16string starts[] = {u"", u"supplies.varnel.example/sna/PrinterSeg.aspx?",
                                     u"http://elsewhere.example/sna/PrinterSeg.aspx?",
                                     u"file:///C:/WINDOWS/system32/"};
    for (const auto& start : starts) {
        WritePack(start);
        // The message names the start that was wrongly accepted.
        EXPECT_FALSE(MayOpenOrderAddress(BuildMonitorOrderAddress("ABC", 40, 3))) << std::string(start.begin(), start.end());
    }
}

}  // namespace
