// Dialog layouts of the pack sources. A layout file describes each dialog
// once; its texts are either written in place ("...") or named by a key that
// each language's text file fills in:
//
//   dialog 600 0 0 252 218
//     style DS_SETFONT|DS_CONTROL|WS_CHILD|WS_CAPTION
//     font 8 "MS Shell Dlg"
//     caption=caption
//     control 603 BUTTON 14 20 120 10 BS_AUTORADIOBUTTON|WS_TABSTOP|WS_GROUP text=colour
//     control 104 STATIC 200 40 20 20 SS_ICON image=106
//   end
//
// A control line is: id, window class, x, y, cx, cy, styles (names joined
// by '|', or numbers), then optional exstyle=..., image=<number> and
// text=<key> or text="...". As with the resource compilers of the platform,
// every control gets WS_CHILD and WS_VISIBLE; the word "hidden" leaves
// WS_VISIBLE out.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/res/DialogResource.h"
#include "tools/make_respack/SourceText.h"

// A text of the layout: literal, or a key into the language's texts.
struct LayoutText {
    std::u16string literal;
    std::string key;  // empty for a literal
};

struct ControlLayout {
    DialogControlResource control;  // title filled when the texts are applied
    std::optional<LayoutText> text;
    int line = 0;
};

struct DialogLayout {
    uint16_t id = 0;
    DialogResource dialog;  // caption and control titles filled when the texts are applied
    std::optional<LayoutText> caption;
    std::vector<ControlLayout> controls;
    int line = 0;
};

// Reads a layout file; errors go to `diag`.
std::vector<DialogLayout> ReadDialogLayouts(const std::filesystem::path& file, Diagnostics& diag);

// The numeric value of a style expression ("WS_CHILD|BS_AUTORADIOBUTTON",
// "0x50000000"); nullopt for an unknown name.
std::optional<uint32_t> ParseStyle(std::string_view expression, std::string& error);

// Texts of one language for the layouts: "<dialog>.<key>" -> text.
using DialogTexts = std::map<std::string, std::u16string>;
DialogTexts ReadDialogTexts(const std::filesystem::path& file, Diagnostics& diag);

// The finished dialogs of one language: every key a layout names must have a
// text (an error otherwise), and every text must belong to some layout key.
std::map<uint16_t, DialogResource> ApplyDialogTexts(const std::vector<DialogLayout>& layouts,
                                                    const DialogTexts& texts, const std::filesystem::path& textFile,
                                                    Diagnostics& diag);
