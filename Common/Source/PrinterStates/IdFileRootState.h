// The identifier file's states: the maker and model names of the printers'
// device IDs, mapped to USB vendor and product ids.
#pragma once

#include <map>
#include <string>

#include "Common/Headers/ParserState.h"

// Name -> id; a name occurs once.
using IdMap = std::map<std::string, int>;

// The root: accepts the document element ids.
class IdFileRootState : public ContainerState {
public:
    IdFileRootState(IdMap& vendors, IdMap& products) : m_vendors(vendors), m_products(products) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    IdMap& m_vendors;
    IdMap& m_products;
};

class IdsState : public ContainerState {
public:
    IdsState(IdMap& vendors, IdMap& products) : m_vendors(vendors), m_products(products) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    IdMap& m_vendors;
    IdMap& m_products;
};

// vendor-ids or product-ids: entries of one kind ("vendor" or "product")
// into one map; entries of the other kind are skipped.
class IdListState : public ContainerState {
public:
    IdListState(IdMap& map, std::string entryName) : m_map(map), m_entryName(std::move(entryName)) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

private:
    IdMap& m_map;
    std::string m_entryName;
};

// One id with any number of names.
class IdEntryState : public ContainerState {
public:
    IdEntryState(IdMap& map, int id) : m_map(map), m_id(id) {}
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;

    // Maps the name, exactly as written, to the entry's id; a name already
    // mapped fails.
    void AddName(const std::string& name);

private:
    IdMap& m_map;
    int m_id;
};
