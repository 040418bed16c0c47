// A colour table of 17 x 17 x 17 grid points per output byte, as a .tli file
// holds it (three planes of 4,913 bytes, no header), together with the
// layouts that the interpolation kernels read. Built once per table load,
// then shared read-only by every thread that applies it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class LutTable {
public:
    static constexpr int kGridSize = 17;
    static constexpr size_t kPlaneBytes = 17 * 17 * 17;
    static constexpr size_t kTableBytes = 3 * kPlaneBytes;

    // A table from the first kTableBytes of `bytes`; null when there are
    // fewer (a cut-off table would colour the page from whatever followed
    // it) or when memory runs out.
    static std::shared_ptr<const LutTable> Create(const uint8_t* bytes, size_t size);

    // Grid point (a, b, c) of plane k, where a indexes pixel byte 0, b byte 1
    // and c byte 2.
    uint8_t Point(int k, int a, int b, int c) const {
        return m_raw[static_cast<size_t>(k) * kPlaneBytes + static_cast<size_t>(a * 289 + b * 17 + c)];
    }
    const uint8_t* Raw() const { return m_raw; }

    // The kernels' layouts (see ApplyLut.cpp).
    // Each grid point's three outputs as 16-bit lanes, the fourth lane 0.
    struct alignas(8) Lanes {
        int16_t v[4];
    };
    // Two values of each output side by side as bytes: k0, k0', k1, k1',
    // k2, k2', 0, 0.
    struct alignas(8) Pairs {
        uint8_t v[8];
    };
    // The first step of the blend (along byte 0) done ahead for every value
    // of byte 0: for byte 0 value v, grid row b and c = 0..15, the step's
    // result at (b, c) and (b, c + 1) side by side, in the Pairs layout.
    static constexpr size_t kFirstStepRow = 16;
    static constexpr size_t kFirstStepValue = 17 * kFirstStepRow;
    const Lanes* LanePoints() const { return m_lanes; }
    const Pairs* FirstStep() const { return m_firstStep; }

    LutTable(const LutTable&) = delete;
    LutTable& operator=(const LutTable&) = delete;

private:
    LutTable() = default;

    uint8_t m_raw[kTableBytes];
    // One spare point so that the last pair-of-points load stays inside.
    Lanes m_lanes[kPlaneBytes + 1];
    Pairs m_firstStep[256 * kFirstStepValue];
};
