// The one colour filter object serves every PDEV of the process, with one
// table at a time. PDEVs take turns: whoever corrects rows holds the filter,
// with its own table in it. PDEVs whose table the filter holds take their
// turns side by side, unless a PDEV of another table waits: then they queue
// behind it. The filter reads a table again only when it holds another one,
// and a banded page takes one turn per band.
#pragma once

#include <cstdint>
#include <optional>

struct PluginPdev;

// A PDEV that corrects rows with `pdev.filter` and the table at
// `pdev.tablePath` starts using the filter; its table is loaded unless the
// filter holds it already. The library must stay loaded until LeaveFilter.
void JoinFilter(PluginPdev& pdev);
// The PDEV stops using the filter. When no PDEV uses it any more the
// library may go, and with it what is known of the table it holds.
void LeaveFilter(PluginPdev& pdev);

// Holds the filter for one PDEV, with the PDEV's table in it, while it
// lives: shared with other PDEVs of that table, or alone when it had to
// wait (to load another table, or behind a PDEV that did). A PDEV without a
// filter holds nothing.
class FilterTurn {
public:
    explicit FilterTurn(PluginPdev& pdev);
    ~FilterTurn();
    FilterTurn(const FilterTurn&) = delete;
    FilterTurn& operator=(const FilterTurn&) = delete;

    // Corrects one row of 24-bit pixels in place; false when the PDEV has
    // no filter or the filter no table (the row stays as it was).
    bool Apply(uint8_t* pixels, unsigned byteCount);

private:
    enum class Hold { eNone, eShared, eAlone };
    PluginPdev& m_pdev;
    Hold m_hold = Hold::eNone;
};

// The turn of a band: taken at the band's first row, kept for its other
// rows, given back when the band ends.
class BandTurn {
public:
    void Open() { m_open = true; }
    void Close();
    bool IsOpen() const { return m_open; }
    bool Apply(PluginPdev& pdev, uint8_t* pixels, unsigned byteCount);

private:
    bool m_open = false;
    std::optional<FilterTurn> m_turn;
};

// For tests and benchmarks: turns taken and tables loaded since the start,
// and the turns waiting now to have the filter alone.
struct FilterTurnCounts {
    uint64_t turns = 0;
    uint64_t tableLoads = 0;
    unsigned waitingAlone = 0;
};
FilterTurnCounts GetFilterTurnCounts();
