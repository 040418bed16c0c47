// The colour choices of a printer's model: one entry per colour table of the
// model (in table-id order) with its display name and the head's table
// module, then the entry that prints without correction.
#pragma once

#include <vector>

#include "Platform/base/WinTypes.h"

struct ColorChoice {
    WCHAR name[64];   // display name
    char module[64];  // base name of the head's .tli file; empty for none
};

class ColorChoiceList {
public:
    // Builds the list for the printer's model and print head: false, with
    // the list empty, when the configuration, the device ID or a table
    // can't be had, when the head is not configured, or when the list holds
    // entries already (which it keeps).
    bool Build(HANDLE printer);
    // The entries and their count (null and 0 when empty).
    const ColorChoice* GetChoices(int* count) const;
    void Clear();

private:
    std::vector<ColorChoice> m_choices;
};
