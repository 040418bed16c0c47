// What the printer received, read back: the job stream split into its
// page copies by the stream's records, and a page's three ink planes
// recombined into a picture (red = 255 - cyan, green = 255 - magenta,
// blue = 255 - yellow) for people to look at.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct ReceivedCopy {
    uint8_t sizeMode = 0;
    int width = 0;
    int height = 0;
    std::array<std::vector<uint8_t>, 3> planes;  // cyan, magenta, yellow, rows from the top
};

struct ReceivedStream {
    std::vector<ReceivedCopy> copies;
    int endDocBlocks = 0;
};

// Splits a stream by its records: each copy a page header, then the plane
// headers 0, 1 and 2 of the page's size each followed by the plane; an
// end-of-document block may follow a copy. nullopt, with `error` saying
// where, for anything else.
std::optional<ReceivedStream> ParseReceivedStream(std::span<const uint8_t> bytes, std::string& error);

// How a copy is pictured: as the printer holds its planes, or as the sheet
// comes out of a model that is sent its pages turned by 180 degrees.
enum class CopyView { eAsReceived, eOnPaperTurned180 };

// The copy's pixels, 4 bytes each (blue, green, red, 0), rows from the top;
// empty when its planes do not fill its page.
std::vector<uint8_t> CopyPicture(const ReceivedCopy& copy, CopyView view);
// The copy's planes as a PNG picture.
bool SaveCopyAsPng(const ReceivedCopy& copy, const std::filesystem::path& png, CopyView view = CopyView::eAsReceived);
