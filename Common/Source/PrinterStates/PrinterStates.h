// The printer-model file's printer definitions: one configuration per
// printer element, with its names, papers, ribbon capacities, colour tables
// and heads.
#pragma once

#include <map>
#include <string>

#include "Common/Headers/ParserState.h"
#include "Common/Headers/PrinterConfiguration.h"
#include "Common/Source/PrinterStates/PaperStates.h"

class PrintersState : public ContainerState {
public:
    PrintersState(PrinterConfigurationList& list, const PaperSet& papers) : m_list(list), m_papers(papers) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PrinterConfigurationList& m_list;
    const PaperSet& m_papers;
};

// A configuration enters the caller's list only at the printer's end tag.
class PrinterState : public ContainerState {
public:
    PrinterState(PrinterConfigurationList& list, const PaperSet& papers, PrinterConfiguration config)
        : m_list(list), m_papers(papers), m_config(std::move(config)) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;
    void End() override;

    void SetIconFileName(const std::string& text) { m_config.iconFileName = text; }

private:
    PrinterConfigurationList& m_list;
    const PaperSet& m_papers;
    PrinterConfiguration m_config;
};

class NamesState : public ContainerState {
public:
    explicit NamesState(PrinterConfiguration& config) : m_config(config) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

    void SetProductName(const std::string& text) { m_config.productName = text; }
    void SetLongName(const std::string& text) { m_config.longName = text; }
    void SetShortName(const std::string& text) { m_config.shortName = text; }

private:
    PrinterConfiguration& m_config;
};

// Each paperRef is handled whole at its start tag.
class PaperRefsState : public ContainerState {
public:
    PaperRefsState(const PaperSet& papers, PrinterConfiguration& config) : m_papers(papers), m_config(config) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    const PaperSet& m_papers;
    PrinterConfiguration& m_config;
};

// Collects a map of its own, which replaces the printer's at the end tag.
class MediaCapacitiesState : public ContainerState {
public:
    explicit MediaCapacitiesState(PrinterConfiguration& config) : m_config(config) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;
    void End() override;

private:
    PrinterConfiguration& m_config;
    std::map<std::string, int> m_capacities;
};

// A capacity code's prints per ribbon; the first pair for a code stays.
class MediaCapacityState : public TextState {
public:
    MediaCapacityState(std::string code, std::map<std::string, int>& capacities)
        : m_code(std::move(code)), m_capacities(capacities) {}
    void End() override;

private:
    std::string m_code;
    std::map<std::string, int>& m_capacities;
};

// Each lut is handled whole at its start tag.
class LutNamesState : public ContainerState {
public:
    explicit LutNamesState(PrinterConfiguration& config) : m_config(config) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PrinterConfiguration& m_config;
};
