// Building packs from their sources.
//
// A language pack comes from the language root (data/lang):
//   catalogue.txt        every string number, its arguments and its use
//   dialogs.txt          the dialog layouts (DialogLayout.h)
//   bitmaps.txt          the pictures of every language (below)
//   <Lang>/strings.txt   the language's texts: "<number> <text>"
//   <Lang>/dialogs.txt   the language's dialog texts: "<dialog>.<key> <text>"
//   menus.txt            the menu layouts (MenuLayout.h), when there are any
//   <Lang>/menus.txt     the language's menu texts: "<menu>.<key> <text>"
//
// A program's own pack comes from one folder or more, each with any of
// strings.txt, dialogs.txt (texts in place only), bitmaps.txt and
// manifest.xml (the application manifest, resource 1 of type 24) and
// version.txt (the version resource, VersionApi.h); a dialog
// that programs share (and its pictures) has a folder of its own that each
// of them adds to its own.
//
// bitmaps.txt lines: <number> bitmap|icon <width> <height> <bits 8|24|32>
// <painter> [words], or <number> bitmap|icon file <name.bmp> to take a BMP
// file from beside bitmaps.txt.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/res/ResourcePackWriter.h"
#include "tools/make_respack/SourceText.h"

// The language folders, in the order the packs are built.
inline constexpr std::string_view kLanguages[] = {"Enu", "Deu", "Esp", "Fra", "Ita"};

std::optional<std::vector<uint8_t>> BuildLanguagePack(const std::filesystem::path& root, std::string_view language,
                                                      Diagnostics& diag);
std::optional<std::vector<uint8_t>> BuildProgramPack(const std::vector<std::filesystem::path>& folders,
                                                     Diagnostics& diag);
inline std::optional<std::vector<uint8_t>> BuildProgramPack(const std::filesystem::path& folder, Diagnostics& diag) {
    return BuildProgramPack(std::vector<std::filesystem::path>{folder}, diag);
}

// Adds the pictures of a bitmaps.txt file.
void AddBitmaps(ResourcePackWriter& writer, const std::filesystem::path& file, Diagnostics& diag);

// A C++ source that holds the pack and a function registering it as the
// program's own resources (RegisterProgramResources).
std::string EmbedPackAsCpp(const std::vector<uint8_t>& pack, std::string_view function, std::string_view origin);
