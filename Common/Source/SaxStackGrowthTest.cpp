// Deep nesting: the handler's state stack grows by doubling, so the number
// of allocations for N nested elements grows with log N, not with N. Its own
// program, because it counts every allocation the process makes.
#include <gtest/gtest.h>

#include <memory>

#include "AllocationFaults.h"
#include "Common/Headers/ParserState.h"
#include "Common/Headers/SaxContentHandler.h"

namespace {

// A root that takes no child: every element below it is one skipped subtree.
class RefusingRoot : public ContainerState {
public:
    ParserState* CreateChild(const std::string&, const AttributeMap&) override { return nullptr; }
};

}  // namespace

TEST(SaxStackGrowth, NestedElementsAllocateLogarithmically) {
    constexpr int kDepth = 50'000;
    SaxContentHandler handler(std::make_unique<RefusingRoot>().release());
    ASSERT_EQ(handler.startDocument(), S_OK);
    const size_t before = ThreadAllocations();
    for (int i = 0; i < kDepth; ++i) ASSERT_EQ(handler.startElement(u"", 0, u"e", 1, u"e", 1, nullptr), S_OK);
    // One skipped state for the whole subtree, and the stack's doublings.
    EXPECT_LT(ThreadAllocations() - before, 64u);
    for (int i = 0; i < kDepth; ++i) ASSERT_EQ(handler.endElement(u"", 0, u"e", 1, u"e", 1), S_OK);
    EXPECT_TRUE(handler.Finish(true));
}
