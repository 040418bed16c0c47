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

// Every form of new and delete is replaced, so that no allocation is made
// by one allocator and freed by another (a sanitizer's own new, say).
namespace {

void* Allocate(size_t size) {
    if (t_counting) ++t_allocations;
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(size_t size, std::align_val_t alignment) {
    if (t_counting) ++t_allocations;
    const size_t a = static_cast<size_t>(alignment);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

void* operator new(size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) {
    if (void* p = AllocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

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
