// The supplies ordering program's web order address.
#include "Apps/Restocker/OrderUrl.h"

#include <gtest/gtest.h>

#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Common/Headers/InstallPaths.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/UserLocale.h"
#include "Common/Headers/WebAddresses.h"

namespace {

constexpr char16_t kBase[] = u"http://shop.example/sna/PrinterSeg.aspx?";

// Each case gives only the query, and the test host's base address is put in front of it. The
// remaining text passes through unchanged, so 120 stays three digits. A raw byte 0xE9 is encoded
// byte by byte as %E9, and reserved characters in the unit code become escapes so that they stay
// inside the ST value.
TEST(OrderUrl, FieldByField) {
    const struct {
        LCID locale;
        std::string unit, remaining, capacity;
        std::u16string query;
    } cases[] = {
        {0x0409, "12AB34C", "07", "40", u"LC=00000409&ST=12AB34C&MD=770&CRU=05,40,01,07"},
        {0x0407, "X1", "00", "20", u"LC=00000407&ST=X1&MD=770&CRU=05,20,01,00"},
        {0x0409, "X1", "120", "40", u"LC=00000409&ST=X1&MD=770&CRU=05,40,01,120"},  // never cut
        {0x0409, "", "", "", u"LC=00000409&ST=&MD=770&CRU=05"},                      // no printer
        {0x0409, "X1", "07", "00", u"LC=00000409&ST=X1&MD=770&CRU=05"},              // pack code unknown
        {0x100C, "X1", "05", "10", u"LC=0000100C&ST=X1&MD=770&CRU=05,10,01,05"},
        // What the printer reports cannot add a key, end the query or leave the host.
        {0x0409, "X&MD=999#a b/%", "07", "40",
         u"LC=00000409&ST=X%26MD%3D999%23a%20b%2F%25&MD=770&CRU=05,40,01,07"},
        {0x0409, "\xe9", "07", "40", u"LC=00000409&ST=%E9&MD=770&CRU=05,40,01,07"},
    };
    // The unit text is streamed with a failure so that it names the case.
    for (const auto& c : cases)
        EXPECT_EQ(BuildOrderUrlFor(u"shop.example", c.locale, c.unit, c.remaining, c.capacity), kBase + c.query)
            << c.unit;
}

// The fixture has its own machine root, so a supplies host written to the registry is gone after
// each test. TearDown resets the user locale.
class OrderUrlSettings : public ::testing::Test {
protected:
    void TearDown() override { SetUserDefaultLCID(0); }
    // Stores the host as REG_SZ under the product key. The byte size includes the terminating
    // null, hence size + 1 wide characters.
    static void SetSuppliesHost(std::u16string_view host) {
        HKEY key = nullptr;
        const std::u16string path(kProductKey), name(kSuppliesHostValue), value(host);
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  0);
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }
    ScopedMachineRoot m_root;
};

// Before any host is stored, kDefaultSuppliesHost is used. After one is written, the next call
// picks it up. A port given with the host stays part of the address.
TEST_F(OrderUrlSettings, TheConfiguredHostAndTheUsersLocale) {
    SetUserDefaultLCID(0x040C);
    std::u16string address;
    BuildOrderUrl("A1", "33", "40", address);
    EXPECT_EQ(address, u"http://" + std::u16string(kDefaultSuppliesHost) +
                           u"/sna/PrinterSeg.aspx?LC=0000040C&ST=A1&MD=770&CRU=05,40,01,33");
    SetSuppliesHost(u"orders.example:8080");
    BuildOrderUrl("A1", "33", "40", address);
    EXPECT_EQ(address, u"http://orders.example:8080/sna/PrinterSeg.aspx?LC=0000040C&ST=A1&MD=770&CRU=05,40,01,33");
}

// MayOpenOrderAddress must accept only http addresses whose host is exactly the configured one,
// with case ignored in the scheme and host. It must refuse a longer host name, user info before an
// @, the host appearing only in the query, another scheme, an unencoded blank, a missing scheme
// and empty input.
TEST_F(OrderUrlSettings, OnlyAddressesOnTheSuppliesHostMayBeOpened) {
    SetSuppliesHost(u"orders.example");
    const struct {
        std::u16string address;
        bool open;
    } cases[] = {
        {u"http://orders.example/sna/PrinterSeg.aspx?LC=00000409", true},
        {u"HTTP://Orders.Example/sna", true},
        {u"http://orders.example.evil.example/sna", false},
        {u"http://orders.example@evil.example/", false},
        {u"http://evil.example/?orders.example", false},
        {u"file://orders.example/x", false},
        {u"http://orders.example/a b", false},
        {u"orders.example/sna", false},
        {u"", false},
    };
    // The address is narrowed one code unit at a time only to print it with a failure.
    for (const auto& c : cases) EXPECT_EQ(MayOpenOrderAddress(c.address), c.open) << std::string(c.address.begin(), c.address.end());
}

}  // namespace
