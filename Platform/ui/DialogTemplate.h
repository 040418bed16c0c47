// A dialog template as the dialog manager reads it: the dialog's style, size
// (in dialog units), caption and font, and its controls with id, class, text,
// style and rectangle. Programs describe their own dialogs with it, and the
// language packs load theirs into it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/base/WinTypes.h"

// The control classes every template may name (matched without regard to case).
inline constexpr std::u16string_view kButtonClass = u"Button";
inline constexpr std::u16string_view kEditClass = u"Edit";
inline constexpr std::u16string_view kStaticClass = u"Static";
inline constexpr std::u16string_view kListBoxClass = u"ListBox";
inline constexpr std::u16string_view kScrollBarClass = u"ScrollBar";
inline constexpr std::u16string_view kComboBoxClass = u"ComboBox";
// The class of dialog windows themselves.
inline constexpr std::u16string_view kDialogClass = u"#32770";

struct DialogItemTemplate {
    WORD id = 0;
    std::u16string windowClass;
    std::u16string text;
    // Non-zero: the text is this resource number instead, as a picture
    // static names its bitmap or icon.
    WORD textResource = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    // Position and size in dialog units.
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    std::u16string caption;
    // Used when the style has DS_SETFONT.
    WORD pointSize = 0;
    WORD weight = 0;
    bool italic = false;
    std::u16string typeface;
    std::vector<DialogItemTemplate> items;
};
