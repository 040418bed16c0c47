// Plans as a person writes them for `machine user`, the demo and the tests:
// the plan reader. Checks: a plan is read or refused with UserPlanError,
// nothing else; a plan that is read reads again into the same steps when
// its steps are joined with ';'; and the words of each step, each written
// back as a plan word, read again into the same words.
//
// Input: the plan's text as bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzText.h"
#include "Machine/desktop/user/UserPlan.h"

using FuzzText::Check;

namespace {

std::vector<std::string> Texts(const std::vector<UserPlanStep>& steps) {
    std::vector<std::string> texts;
    for (const auto& step : steps) texts.push_back(step.text);
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string plan(reinterpret_cast<const char*>(data), size);
    std::vector<UserPlanStep> steps;
    try {
        steps = ReadUserPlan(plan);
    } catch (const UserPlanError&) {
        return 0;
    }
    Check(!steps.empty());
    std::string joined;
    for (const auto& step : steps) {
        Check(!step.text.empty() && step.run);
        joined += (joined.empty() ? "" : ";") + step.text;
        std::string rewritten;
        for (const auto& word : PlanWords(step.text)) rewritten += PlanWord(word) + " ";
        Check(PlanWords(rewritten) == PlanWords(step.text));
    }
    Check(Texts(ReadUserPlan(joined)) == Texts(steps));
    return 0;
}
