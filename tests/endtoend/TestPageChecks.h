// What the simulated printer must have received for the test page: the
// job stream's records, the colour bars at their places, and every dot
// against the page as its drawing calls paint it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Machine/tool/ReceivedStream.h"

inline constexpr int kPageWidth = 1248;
inline constexpr int kPageHeight = 1856;

// One copy of one full page, record by record; nullopt (with the failures
// reported) for anything else.
std::optional<ReceivedCopy> CheckTestPageRecords(const std::vector<uint8_t>& received);
// The colour bars, grey scales and blocks where the page puts them.
void CheckTestPageProbes(const ReceivedCopy& copy);
// Every dot, against the page drawn here with a spooler of this process on
// the same machine: the machine's daemons must have stopped.
void CheckTestPageDots(const ReceivedCopy& copy);
// The ink the printer gets for a pixel of the page: this model's pages go
// out turned by 180 degrees, and no colour table is chosen on a new queue.
std::array<uint8_t, 3> InkAt(const ReceivedCopy& copy, int x, int y);
