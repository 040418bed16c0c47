// The printer-model file's print heads: each head's colour-table modules and
// firmware file-name patterns.
#pragma once

#include <string>

#include "Common/Headers/HeadConfiguration.h"
#include "Common/Headers/ParserState.h"
#include "Common/Headers/PrinterConfiguration.h"

class HeadsState : public ContainerState {
public:
    explicit HeadsState(PrinterConfiguration& config) : m_config(config) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PrinterConfiguration& m_config;
};

// A head is stored at its end tag, replacing an earlier head of the same id.
class HeadState : public ContainerState {
public:
    HeadState(PrinterConfiguration& config, HeadConfiguration head) : m_config(config), m_head(std::move(head)) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;
    void End() override;

private:
    PrinterConfiguration& m_config;
    HeadConfiguration m_head;
};

// Each lutmodule is handled whole at its start tag.
class LutModulesState : public ContainerState {
public:
    explicit LutModulesState(HeadConfiguration& head) : m_head(head) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    HeadConfiguration& m_head;
};

class FileNameSpecsState : public ContainerState {
public:
    explicit FileNameSpecsState(HeadConfiguration& head) : m_head(head) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    HeadConfiguration& m_head;
};

// A pattern is added at its end tag when it has a prefix or an extension.
class FileNameSpecState : public ContainerState {
public:
    explicit FileNameSpecState(HeadConfiguration& head) : m_head(head) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;
    void End() override;

private:
    HeadConfiguration& m_head;
    FileNameSpec m_spec;
};
