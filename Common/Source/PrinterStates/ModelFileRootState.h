// The root of the printer-model file's states: accepts the document element
// varnel_printing and appends one configuration per printer element to the
// caller's list.
#pragma once

#include "Common/Headers/ParserState.h"
#include "Common/Headers/PrinterConfiguration.h"
#include "Common/Source/PrinterStates/PaperStates.h"

class ModelFileRootState : public ContainerState {
public:
    explicit ModelFileRootState(PrinterConfigurationList& list) : m_list(list) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PrinterConfigurationList& m_list;
};

// varnel_printing: papers and printers in any number and order, sharing the
// papers defined so far.
class PrintingState : public ContainerState {
public:
    explicit PrintingState(PrinterConfigurationList& list) : m_list(list) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PrinterConfigurationList& m_list;
    PaperSet m_papers;
};
