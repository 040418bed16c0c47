// Runs the identifier file's states over arbitrary bytes through the real
// reader: every input ends in a result and the root state is disposed of
// exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Common/Headers/XmlParser.h"
#include "Common/Source/PrinterStates/IdFileRootState.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

int g_rootsGone = 0;

class CountedRoot : public IdFileRootState {
public:
    using IdFileRootState::IdFileRootState;
    ~CountedRoot() override { ++g_rootsGone; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IdMap vendors;
    IdMap products;
    g_rootsGone = 0;
    XmlParser().ParseMemory({data, size}, std::make_unique<CountedRoot>(vendors, products));
    Check(g_rootsGone == 1);
    return 0;
}
