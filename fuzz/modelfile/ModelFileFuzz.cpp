// Runs the printer-model file's states over arbitrary bytes through the real
// reader: every input ends in a result, the root state is disposed of
// exactly once, and the number conversions keep their promises.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Common/Headers/XmlParser.h"
#include "Common/Source/PrinterStates/ModelFileRootState.h"
#include "Common/Source/PrinterStates/ValueConversions.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

int g_rootsGone = 0;

class CountedRoot : public ModelFileRootState {
public:
    using ModelFileRootState::ModelFileRootState;
    ~CountedRoot() override { ++g_rootsGone; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrinterConfigurationList list;
    g_rootsGone = 0;
    const bool parsed = XmlParser().ParseMemory({data, size}, std::make_unique<CountedRoot>(list));
    Check(g_rootsGone == 1);
    if (parsed) {
        for (const auto& config : list) {
            for (const auto& [id, paper] : config.papers) {
                Check(paper.id == id);
                for (const auto& [key, value] : paper.attributes) Check(std::isfinite(value));
            }
            for (const auto& [id, head] : config.heads) Check(head.id == id);
        }
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto value = ParseFraction(text)) Check(std::isfinite(*value));
    ParseCInteger(text);
    ParseDecimalInteger(text);
    return 0;
}
