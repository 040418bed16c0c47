/*
 * Tests the status page's address building, host checks and host reading against fixed tables.
 * Each order address is compared whole, which pins down the fixed path, the order of the query
 * keys and the percent-encoding of every value the printer supplies. The length limit is probed at
 * its exact edge, host settings are checked label by label and port by port, and IsAddressOnHost
 * is tried against look-alike hosts and other schemes. The registry read runs inside a
 * ScopedMachineRoot, first with no values and then with values the test writes itself.
 */
#include "Common/Headers/WebAddresses.h"

#include <gtest/gtest.h>

#include "Common/Headers/InstallPaths.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/registry/Registry.h"

namespace {

TEST(WebAddresses, OrderAddressFormsAndEncoding) {
    struct Case {
        LCID locale;
        std::string unit;
        unsigned capacity;
        unsigned remaining;
        std::u16string query;
    };
    // Each query is the text after the fixed path. LC is the locale as "0x%08X", so 0x0409 gives
    // 0x00000409. CRU is 05, and with a known capacity it is followed by the capacity, 01 and the
    // remaining count. The count is passed as it is, so 120 of 40 stays 120. Encoding works byte
    // by byte, so the single byte 0xE9 becomes %E9.
    const Case cases[] = {
        {0x0409, "12AB34C", 40, 7, u"LC=0x00000409&ST=12AB34C&MD=770&CRU=05,40,01,7"},
        {0x040C, "A1", 20, 0, u"LC=0x0000040C&ST=A1&MD=770&CRU=05,20,01,0"},
        {0x0409, "A1", 40, 99, u"LC=0x00000409&ST=A1&MD=770&CRU=05,40,01,99"},
        {0x0409, "A1", 40, 120, u"LC=0x00000409&ST=A1&MD=770&CRU=05,40,01,120"},
        // Without a known pack only 05.
        {0x0409, "A1", 0, 37, u"LC=0x00000409&ST=A1&MD=770&CRU=05"},
        {0x0409, "", 0, 0, u"LC=0x00000409&ST=&MD=770&CRU=05"},
        // Nothing the printer reports can add a key, end the query or leave the host.
        {0x0409, "A&MD=1#x", 10, 2, u"LC=0x00000409&ST=A%26MD%3D1%23x&MD=770&CRU=05,10,01,2"},
        {0x0409, "a b/../%\xE9", 0, 0, u"LC=0x00000409&ST=a%20b%2F..%2F%25%E9&MD=770&CRU=05"},
        {0x0409, "x-y_z.~", 0, 0, u"LC=0x00000409&ST=x-y_z.~&MD=770&CRU=05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildStatusOrderAddress(u"supplies.example", c.locale, c.unit, c.capacity, c.remaining),
                  u"http://supplies.example/sna/PrinterSeg.aspx?" + c.query)
            << c.unit;
    }
    // The support address is only the scheme and the host, and a port in the host is kept as
    // given.
    EXPECT_EQ(BuildSupportAddress(u"support.example:8080"), u"http://support.example:8080");
}

TEST(WebAddresses, AddressesLongerThanThePageKeepsAreNotBuilt) {
    // A host near its longest makes the order address too long for 259 characters.
    std::u16string host;
    // Four labels of 60 characters, each with its dot, plus the 7 of example make 251 characters,
    // within 253 with every label under 64, so the host is valid.
    for (int i = 0; i < 4; ++i) host += std::u16string(60, u'a') + u".";
    host += u"example";
    ASSERT_TRUE(IsValidHostSetting(host));
    // The order address adds the path and query to this host, goes past the limit and comes back
    // empty rather than cut short.
    EXPECT_EQ(BuildStatusOrderAddress(host, 0x0409, "A1", 40, 7), u"");
    EXPECT_EQ(BuildSupportAddress(host), u"http://" + host);
    const std::u16string longest(kMaxWebAddressLength - 7, u'a');
    EXPECT_EQ(BuildSupportAddress(longest).size(), kMaxWebAddressLength);
    EXPECT_EQ(BuildSupportAddress(longest + u"a"), u"");
}

TEST(WebAddresses, HostSettings) {
    struct Case {
        std::u16string host;
        bool valid;
    };
    // A colon splits off the port, and 64 a's fail as a single label over 63. Space, '/', '?' and
    // '@' fall outside letters, digits, hyphen and dot.
    const Case cases[] = {
        {u"supplies.varnel.example", true}, {u"localhost:8080", true}, {u"a-b.c", true},
        {u"", false},                       {u"a..b", false},           {u".a", false},
        {u"-a.b", false},                   {u"a-.b", false},           {u"a b", false},
        {u"a/b", false},                    {u"evil.example/x?", false}, {u"user@host", false},
        {u"host:", false},                  {u"host:123456", false},    {u"host:8a", false},
        {std::u16string(64, u'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidHostSetting(c.host), c.valid) << std::string(c.host.begin(), c.host.end());
}

// The port takes what a URL parser takes: 0 to 65535, leading zeros allowed.
TEST(WebAddresses, HostSettingPorts) {
    struct Case {
        std::u16string port;
        bool valid;
    };
    // 4294967376 is 2^32 + 80; IsPortNumber refuses it at the sixth digit, where the value 429496
    // first passes 65535, before any unsigned overflow. In 80:81 the port is everything after the
    // first colon, so the second colon is refused as a non-digit, as are the non-ASCII characters.
    const Case cases[] = {
        {u"0", true},      {u"1", true},       {u"80", true},     {u"65535", true},   {u"0080", true},
        {u"00065535", true}, {u"65536", false}, {u"99999", false}, {u"4294967376", false},
        {u"", false},      {u"8a", false},     {u"+80", false},   {u"-1", false},     {u" 80", false},
        {u"80:81", false}, {u"\uff18\uff10", false},
    };
    for (const auto& c : cases) {
        const std::u16string host = u"shop.example:" + c.port;
        EXPECT_EQ(IsValidHostSetting(host), c.valid) << std::string(c.port.begin(), c.port.end());
    }
}

TEST(WebAddresses, OnlyAddressesOnTheHostPass) {
    const std::u16string host = u"supplies.example";
    struct Case {
        std::u16string address;
        bool on;
    };
    // After the scheme and host, the text must be empty or start with '/' or '?', so .evil and
    // @evil fail. Scheme and host compare without regard to case.
    const Case cases[] = {
        {u"http://supplies.example", true},
        {u"http://supplies.example/sna/PrinterSeg.aspx?LC=1", true},
        {u"HTTP://Supplies.Example?x", true},
        {u"http://supplies.example.evil/x", false},
        {u"http://supplies.exampl", false},
        {u"http://supplies.example@evil/", false},
        {u"https://supplies.example/", false},
        {u"file://supplies.example/", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAddressOnHost(c.address, host), c.on) << std::string(c.address.begin(), c.address.end());
    EXPECT_FALSE(IsAddressOnHost(u"http://", u""));
}

TEST(WebAddresses, HostsComeFromTheProductKeyOrTheirDefaults) {
    // The first read expects no usable values, so both hosts are their defaults.
    ScopedMachineRoot root;
    WebHosts hosts = ReadWebHosts();
    EXPECT_EQ(hosts.supplies, kDefaultSuppliesHost);
    EXPECT_EQ(hosts.support, kDefaultSupportHost);

    HKEY key = nullptr;
    const std::u16string path(kProductKey);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size in bytes counts the terminator, so help.example, at 12 characters, is written as 26
    // bytes.
    auto set = [&](std::u16string_view name, DWORD type, std::u16string value) {
        const std::u16string n(name);
        RegSetValueExW(key, n.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    };
    set(kSuppliesHostValue, REG_SZ, u"shop.example:8443");
    set(kSupportHostValue, REG_SZ, u"evil.example/phish?");  // not a host: the default stays
    hosts = ReadWebHosts();
    EXPECT_EQ(hosts.supplies, u"shop.example:8443");
    EXPECT_EQ(hosts.support, kDefaultSupportHost);
    set(kSuppliesHostValue, REG_SZ, u"shop.example:99999");  // no such port: the default
    EXPECT_EQ(ReadWebHosts().supplies, kDefaultSuppliesHost);
    set(kSupportHostValue, REG_EXPAND_SZ, u"help.example");  // only a plain text counts
    EXPECT_EQ(ReadWebHosts().support, kDefaultSupportHost);
    set(kSupportHostValue, REG_SZ, u"help.example");
    // The same text as REG_SZ is taken, which shows that only its type refused it before.
    EXPECT_EQ(ReadWebHosts().support, u"help.example");
    RegCloseKey(key);
}

}  // namespace
