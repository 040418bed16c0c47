#include "Platform/com/Guid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr GUID kUi = MakeGuid("{ABCE80D7-9F46-11D1-882A-00C04FB961EC}");
constexpr GUID kRender = MakeGuid("6d6abf26-9f38-11d1-882a-00c04fb961ec");

// The constant is built at compile time, field by field.
static_assert(kUi.Data1 == 0xABCE80D7u && kUi.Data2 == 0x9F46 && kUi.Data3 == 0x11D1);
static_assert(kUi.Data4[0] == 0x88 && kUi.Data4[1] == 0x2A && kUi.Data4[7] == 0xEC);
static_assert(kUi != kRender && kUi == MakeGuid("ABCE80D7-9F46-11D1-882A-00C04FB961EC"));

TEST(Guid, TextFormRoundTripsInUpperCase) {
    EXPECT_EQ(GuidToString(kUi), "{ABCE80D7-9F46-11D1-882A-00C04FB961EC}");
    EXPECT_EQ(GuidToString(kRender), "{6D6ABF26-9F38-11D1-882A-00C04FB961EC}");
}

TEST(Guid, ComparesAllSixteenBytes) {
    GUID other = kUi;
    other.Data4[7] ^= 1;
    EXPECT_FALSE(IsEqualGUID(kUi, other));
    EXPECT_TRUE(IsEqualCLSID(kUi, kUi));
    // Ordered, so GUIDs can key a map or set.
    std::set<GUID> ids{kUi, other, kRender, kUi};
    EXPECT_EQ(ids.size(), 3u);
}

}  // namespace
