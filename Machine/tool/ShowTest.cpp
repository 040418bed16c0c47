/*
 * Checks what ShowRegistry prints. One test stores a value of each kind under a user key in a
 * scoped machine root, then looks for each expected line in the listing. The other test expects
 * only the hint when the root has no registry. Each case pairs a value's name, type and bytes with
 * the exact line it should produce.
 */
#include "Machine/tool/Show.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/registry/Registry.h"

namespace {

// Gives the UTF-16 units' bytes in native order, two per unit, and only as many units as the view
// holds, so a NUL counts only when the view's length includes it.
std::vector<uint8_t> Wide(std::u16string_view text) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(text.data()),
                                reinterpret_cast<const uint8_t*>(text.data() + text.size()));
}

TEST(Show, RendersEachValueType) {
    ScopedMachineRoot root;
    SetStandardUser(false);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 0x1E;
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<uint8_t> data;
        const char* line;
    };
    // Bare has 11 units and no NUL, so it is 22 bytes and gets "(no terminator)". List keeps both
    // NULs of its ending, so it is 9 units or 18 bytes.
    const Case cases[] = {
        {u"Text", REG_SZ, Wide(std::u16string_view(u"a b\0", 4)), "    Text  REG_SZ  [8 bytes]  a b\n"},
        {u"Bare", REG_SZ, Wide(u"MFG:Varnel;"), "    Bare  REG_SZ  [22 bytes]  MFG:Varnel;  (no terminator)\n"},
        {u"Tab", REG_SZ, Wide(std::u16string_view(u"x\ty\0", 4)), "    Tab  REG_SZ  [8 bytes]  x\\x09y\n"},
        {u"List", REG_MULTI_SZ, Wide(std::u16string_view(u"one\0two\0\0", 9)), "    List  REG_MULTI_SZ  [18 bytes]  {one | two}\n"},
        {u"Number", REG_DWORD, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&number),
                                                    reinterpret_cast<const uint8_t*>(&number) + 4),
         "    Number  REG_DWORD  [4 bytes]  30 (0x0000001E)\n"},
        {u"Bytes", REG_BINARY, {0x00, 0xAB, 0x10}, "    Bytes  REG_BINARY  [3 bytes]  00 AB 10\n"},
        {u"", REG_SZ, Wide(std::u16string_view(u"\0", 1)), "    (default)  REG_SZ  [2 bytes]  (empty)\n"},
    };
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
    std::ostringstream out;
    ShowRegistry(out);
    // Each line is looked for as a substring. The values sit under Software\Test, four levels in
    // with eight spaces, and the expected four leading spaces match the tail of that indent.
    for (const auto& c : cases) EXPECT_NE(out.str().find(c.line), std::string::npos) << c.line << "\n---\n" << out.str();
}

TEST(Show, AMachineWithoutRegistrySaysSo) {
    ScopedMachineRoot root;
    std::ostringstream out;
    ShowRegistry(out);
    EXPECT_EQ(out.str(), "  (no registry: run machine create)\n");
}

}  // namespace
