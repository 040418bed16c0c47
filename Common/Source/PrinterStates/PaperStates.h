// The printer-model file's paper definitions: papers, each with its sizes by
// unit and its offsets in points.
#pragma once

#include <map>

#include "Common/Headers/PaperConfiguration.h"
#include "Common/Headers/ParserState.h"

// The papers defined so far in the document, by id.
using PaperSet = std::map<int, PaperConfiguration>;

class PapersState : public ContainerState {
public:
    explicit PapersState(PaperSet& papers) : m_papers(papers) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PaperSet& m_papers;
};

// A paper enters the set at its end tag; a second paper of the same id
// fails there.
class PaperState : public ContainerState {
public:
    PaperState(PaperSet& papers, PaperConfiguration paper) : m_papers(papers), m_paper(std::move(paper)) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;
    void End() override;

private:
    PaperSet& m_papers;
    PaperConfiguration m_paper;
};

class SizesState : public ContainerState {
public:
    explicit SizesState(PaperConfiguration& paper) : m_paper(paper) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PaperConfiguration& m_paper;
};

// A size in one unit: its width and height keys.
class SizeState : public ContainerState {
public:
    SizeState(PaperConfiguration& paper, PaperAttribute widthKey, PaperAttribute heightKey)
        : m_paper(paper), m_widthKey(widthKey), m_heightKey(heightKey) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PaperConfiguration& m_paper;
    PaperAttribute m_widthKey;
    PaperAttribute m_heightKey;
};

class OffsetsState : public ContainerState {
public:
    explicit OffsetsState(PaperConfiguration& paper) : m_paper(paper) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PaperConfiguration& m_paper;
};

class OffsetState : public ContainerState {
public:
    explicit OffsetState(PaperConfiguration& paper) : m_paper(paper) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    PaperConfiguration& m_paper;
};

// width, height, top, left, bottom, right: a fraction stored under one key
// at the end tag, replacing an earlier value.
class PaperValueState : public TextState {
public:
    PaperValueState(PaperConfiguration& paper, PaperAttribute key) : m_paper(paper), m_key(key) {}
    void End() override;

private:
    PaperConfiguration& m_paper;
    PaperAttribute m_key;
};
