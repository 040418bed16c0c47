// The colour filter of QRNDynCC: one per process, shared by every PDEV of
// the rendering plug-in that loads the library.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "Windows/ColorFilter/ColorFilter.h"
#include "Windows/ColorFilter/LutTable.h"
#include "Windows/ColorFilter/RecentTables.h"

class LutFilter : public ColorFilter {
public:
    static constexpr unsigned kPathSize = 256;

    LutFilter();
    ~LutFilter() override;

    // Takes the path when it is 1..255 characters long and reloads the table
    // from it; other paths are ignored and the table stays.
    void LoadData(const char* path, unsigned length) override;
    bool Apply(uint8_t* pixels, unsigned byteCount, uint16_t bitsPerPixel) override;

    // Drops the table and reads it afresh from the stored path. Only a file
    // directly in the system directory, named without any path, is read, and
    // of it exactly one table's bytes: the path comes from a document's
    // settings. False, without a table, when that fails.
    bool Reload();
    void FreeTable();

    bool HasTable() const;
    // The table rows are corrected with now; it stays valid for the holder
    // even when another thread loads a new one meanwhile.
    std::shared_ptr<const LutTable> Table() const;

private:
    // A table of `bytes`: a recent one with the same bytes, or one built.
    std::shared_ptr<const LutTable> TableOf(const uint8_t* bytes, size_t size);

    // Guards `path`, `table` and `m_recent`. Rows are corrected outside the
    // lock, through a reference to the table taken under it.
    mutable std::mutex m_mutex;
    char path[kPathSize] = {};
    std::shared_ptr<const LutTable> table;
    RecentTables m_recent;
};
