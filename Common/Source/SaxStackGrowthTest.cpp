// Deep nesting: the handler's state stack grows by doubling, so the number
// of allocations for N nested elements grows with log N, not with N. Its own
// program, because it counts every allocation the process makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "Common/Headers/ParserState.h"
#include "Common/Headers/SaxContentHandler.h"

namespace {

thread_local bool t_counting = false;
thread_local size_t t_allocations = 0;

// A root that takes no child: every element below it is one skipped subtree.
class RefusingRoot : public ContainerState {
public:
    ParserState* CreateChild(const std::string&, const AttributeMap&) override { return nullptr; }
};

}  // namespace

void* operator new(size_t size) {
    if (t_counting) ++t_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

TEST(SaxStackGrowth, NestedElementsAllocateLogarithmically) {
    constexpr int kDepth = 50'000;
    SaxContentHandler handler(std::make_unique<RefusingRoot>().release());
    ASSERT_EQ(handler.startDocument(), S_OK);
    t_allocations = 0;
    t_counting = true;
    for (int i = 0; i < kDepth; ++i) ASSERT_EQ(handler.startElement(u"", 0, u"e", 1, u"e", 1, nullptr), S_OK);
    t_counting = false;
    // One skipped state for the whole subtree, and the stack's doublings.
    EXPECT_LT(t_allocations, 64u);
    for (int i = 0; i < kDepth; ++i) ASSERT_EQ(handler.endElement(u"", 0, u"e", 1, u"e", 1), S_OK);
    EXPECT_TRUE(handler.Finish(true));
}
