// The colour choice list of a printer.
#include "Windows/UIPlugin/ColorChoiceList.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "Common/Headers/ColorChoiceIndex.h"
#include "Common/Headers/DeviceId.h"
#include "Common/Headers/PrinterData.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/WideString.h"

namespace {

// Resource string naming the entry that Build appends after the tables.
constexpr UINT kNoCorrectionString = 502;

// The value-initialised choice starts as all zeros, so a name or module shorter than its field is
// terminated, and an empty module leaves the field empty, which ColorPage::OnApply reads as no
// module.
ColorChoice MakeChoice(UINT nameString, const std::string& module) {
    ColorChoice choice{};
    const StResourceString name(nameString);
    CopyWide(choice.name, std::size(choice.name), WideView(name.Text()));
    // At most 63 bytes are copied, so the last byte keeps its zero and a longer module name is
    // cut.
    const size_t length = std::min(module.size(), sizeof choice.module - 1);
    std::memcpy(choice.module, module.data(), length);
    return choice;
}

}  // namespace

bool ColorChoiceList::Build(HANDLE printer) {
    // A second Build on a filled list leaves the list as it is and answers false.
    if (!m_choices.empty()) return false;
    PrinterData data(printer);
    PrinterConfiguration config;
    if (!data.LoadConfiguration(config)) return false;
    std::string text;
    if (data.GetDeviceId(text) != 0) return false;
    DeviceId deviceId;
    if (!deviceId.Parse(text.c_str())) return false;
    const auto luts = config.GetLuts();
    if (luts.empty()) return false;
    try {
        char head[DeviceId::kMaxValueLength + 1] = {};
        // If GetHead throws for a head the model lacks, the outer catch takes it, so the list
        // stays empty.
        const HeadConfiguration headConfig =
            deviceId.GetPrintHead(head, sizeof head) ? config.GetHead(head) : config.GetDefaultHead();
        for (const auto& [lut, nameString] : luts) {
            if (m_choices.size() == kMaxColorTables) break;  // more than a stored choice can name
            std::string module;
            // A table the head has no module for is still listed, without one.
            try {
                module = headConfig.GetLutRef(lut).module;
            } catch (const std::exception&) {
                module.clear();
            }
            m_choices.push_back(MakeChoice(static_cast<UINT>(nameString), module));
        }
        // The no-correction entry comes after however many tables were taken, so ColorPage finds
        // it at count - 1.
        m_choices.push_back(MakeChoice(kNoCorrectionString, std::string()));
    } catch (const std::exception&) {
        // Entries pushed before the failure are dropped, so a false answer from inside the try
        // leaves the list empty.
        Clear();
        return false;
    }
    return true;
}

const ColorChoice* ColorChoiceList::GetChoices(int* count) const {
    // The count is written even when the list is empty, as 0.
    if (count) *count = static_cast<int>(m_choices.size());
    return m_choices.empty() ? nullptr : m_choices.data();
}

void ColorChoiceList::Clear() { m_choices.clear(); }
