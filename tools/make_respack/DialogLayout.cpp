// Dialog layouts and their per-language texts.
#include "tools/make_respack/DialogLayout.h"

#include <charconv>
#include <set>

#include "Platform/base/Utf.h"

namespace {

// Pairs a style name from the layout files with the bit value it stands for; ParseStyle looks
// names up in kStyles by exact, case-sensitive match.
struct StyleName {
    std::string_view name;
    uint32_t value;
};

// The window, dialog and control style bits the layouts use, by their
// platform names.
constexpr StyleName kStyles[] = {
    {"WS_OVERLAPPED", 0x00000000},  {"WS_POPUP", 0x80000000},     {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000},    {"WS_VISIBLE", 0x10000000},   {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000},     {"WS_BORDER", 0x00800000},    {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000},     {"WS_HSCROLL", 0x00100000},   {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000},  {"WS_GROUP", 0x00020000},     {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_EX_DLGMODALFRAME", 0x00000001}, {"WS_EX_TOPMOST", 0x00000008}, {"WS_EX_TRANSPARENT", 0x00000020},
    {"WS_EX_TOOLWINDOW", 0x00000080}, {"WS_EX_WINDOWEDGE", 0x00000100}, {"WS_EX_CLIENTEDGE", 0x00000200},
    {"WS_EX_CONTEXTHELP", 0x00000400}, {"WS_EX_CONTROLPARENT", 0x00010000}, {"WS_EX_STATICEDGE", 0x00020000},
    {"WS_EX_APPWINDOW", 0x00040000},
    {"DS_ABSALIGN", 0x0001},        {"DS_SYSMODAL", 0x0002},      {"DS_3DLOOK", 0x0004},
    {"DS_FIXEDSYS", 0x0008},        {"DS_NOFAILCREATE", 0x0010},  {"DS_LOCALEDIT", 0x0020},
    {"DS_SETFONT", 0x0040},         {"DS_MODALFRAME", 0x0080},    {"DS_NOIDLEMSG", 0x0100},
    {"DS_SETFOREGROUND", 0x0200},   {"DS_CONTROL", 0x0400},       {"DS_CENTER", 0x0800},
    {"DS_CENTERMOUSE", 0x1000},     {"DS_CONTEXTHELP", 0x2000},   {"DS_SHELLFONT", 0x0048},
    {"BS_PUSHBUTTON", 0x0000},      {"BS_DEFPUSHBUTTON", 0x0001}, {"BS_CHECKBOX", 0x0002},
    {"BS_AUTOCHECKBOX", 0x0003},    {"BS_RADIOBUTTON", 0x0004},   {"BS_3STATE", 0x0005},
    {"BS_AUTO3STATE", 0x0006},      {"BS_GROUPBOX", 0x0007},      {"BS_AUTORADIOBUTTON", 0x0009},
    {"BS_OWNERDRAW", 0x000B},       {"BS_LEFTTEXT", 0x0020},      {"BS_ICON", 0x0040},
    {"BS_BITMAP", 0x0080},          {"BS_LEFT", 0x0100},          {"BS_RIGHT", 0x0200},
    {"BS_CENTER", 0x0300},          {"BS_TOP", 0x0400},           {"BS_BOTTOM", 0x0800},
    {"BS_VCENTER", 0x0C00},         {"BS_MULTILINE", 0x2000},     {"BS_NOTIFY", 0x4000},
    {"BS_FLAT", 0x8000},
    {"SS_LEFT", 0x0000},            {"SS_CENTER", 0x0001},        {"SS_RIGHT", 0x0002},
    {"SS_ICON", 0x0003},            {"SS_BLACKRECT", 0x0004},     {"SS_GRAYRECT", 0x0005},
    {"SS_WHITERECT", 0x0006},       {"SS_BLACKFRAME", 0x0007},    {"SS_GRAYFRAME", 0x0008},
    {"SS_WHITEFRAME", 0x0009},      {"SS_SIMPLE", 0x000B},        {"SS_LEFTNOWORDWRAP", 0x000C},
    {"SS_OWNERDRAW", 0x000D},       {"SS_BITMAP", 0x000E},        {"SS_ETCHEDHORZ", 0x0010},
    {"SS_ETCHEDVERT", 0x0011},      {"SS_ETCHEDFRAME", 0x0012},   {"SS_NOPREFIX", 0x0080},
    {"SS_NOTIFY", 0x0100},          {"SS_CENTERIMAGE", 0x0200},   {"SS_RIGHTJUST", 0x0400},
    {"SS_REALSIZEIMAGE", 0x0800},   {"SS_SUNKEN", 0x1000},
    {"ES_LEFT", 0x0000},            {"ES_CENTER", 0x0001},        {"ES_RIGHT", 0x0002},
    {"ES_MULTILINE", 0x0004},       {"ES_AUTOVSCROLL", 0x0040},   {"ES_AUTOHSCROLL", 0x0080},
    {"ES_READONLY", 0x0800},
    {"CBS_SIMPLE", 0x0001},         {"CBS_DROPDOWN", 0x0002},     {"CBS_DROPDOWNLIST", 0x0003},
    {"CBS_AUTOHSCROLL", 0x0040},    {"CBS_SORT", 0x0100},         {"CBS_HASSTRINGS", 0x0200},
    {"LBS_NOTIFY", 0x0001},         {"LBS_SORT", 0x0002},         {"LBS_HASSTRINGS", 0x0040},
    {"LVS_ICON", 0x0000},           {"LVS_SHOWSELALWAYS", 0x0008}, {"LVS_NOLABELWRAP", 0x0080},
    {"LVS_AUTOARRANGE", 0x0100},    {"LVS_EDITLABELS", 0x0200},   {"LVS_NOCOLUMNHEADER", 0x4000},
    {"LVS_NOSORTHEADER", 0x8000},
};

// WS_CHILD and WS_VISIBLE together, as in kStyles. Every control's style is ORed with this, so a
// layout never has to write them.
constexpr uint32_t kChildVisible = 0x40000000 | 0x10000000;
// WS_VISIBLE alone; the control option "hidden" clears it again after kChildVisible has been
// added.
constexpr uint32_t kVisible = 0x10000000;

// A 0x or 0X prefix switches to base 16 only when something follows it, so "0x" alone is read as
// decimal and rejected. In decimal a leading minus is taken off and applied to the result, so "-1"
// gives -1. The whole text must be consumed: "12a" and "" give nullopt, and a value too large for
// long long fails inside from_chars.
std::optional<long long> ParseNumber(std::string_view s) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    long long v = 0;
    const bool negative = !s.empty() && s[0] == '-' && base == 10;
    if (negative) s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return negative ? -v : v;
}

// Dialog units are signed 16-bit, so only -32768..32767 pass; "40000" or "0x8000" give nullopt
// rather than wrapping.
std::optional<int16_t> ParseCoordinate(std::string_view s) {
    auto v = ParseNumber(s);
    if (!v || *v < -32768 || *v > 32767) return std::nullopt;
    return static_cast<int16_t>(*v);
}

// A value in double quotes becomes an unescaped literal with an empty key. Anything else must be a
// non-empty bare word with no quote and no dot; it later becomes "<dialog>.<word>". A lone `"` is
// one character long, so it is not taken as quoted and fails the word rule.
std::optional<LayoutText> ParseLayoutText(std::string_view value, std::string& error) {
    LayoutText text;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        auto literal = UnescapeText(value.substr(1, value.size() - 2), error);
        if (!literal) return std::nullopt;
        text.literal = std::move(*literal);
        return text;
    }
    if (value.empty() || value.find_first_of("\".") != std::string_view::npos) {
        error = "a text key is a plain word";
        return std::nullopt;
    }
    text.key = std::string(value);
    return text;
}

// Like the literal branch of ParseLayoutText, but a bare word is an error here, because a font
// face must always be written in place.
std::optional<std::u16string> Unquote(std::string_view value, std::string& error) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        error = "expected a quoted text";
        return std::nullopt;
    }
    return UnescapeText(value.substr(1, value.size() - 2), error);
}

}  // namespace

// Splits the expression at each '|', then ORs every part in. A part is either a number in
// 0..0xFFFFFFFF or a name from kStyles. For example "WS_CHILD|0x10000000" gives
// 0x40000000|0x10000000 = 0x50000000. A negative number is not accepted as a number, so it is
// looked up as a name and reported as unknown.
std::optional<uint32_t> ParseStyle(std::string_view expression, std::string& error) {
    uint32_t value = 0;
    size_t start = 0;
    // `<=` also visits the empty part after a trailing '|' or in an empty expression. That part
    // matches no number or name, so "WS_CHILD|" and "" are errors.
    while (start <= expression.size()) {
        size_t end = expression.find('|', start);
        if (end == std::string_view::npos) end = expression.size();
        const std::string_view part = expression.substr(start, end - start);
        if (auto number = ParseNumber(part); number && *number >= 0 && *number <= 0xFFFFFFFFll) {
            value |= static_cast<uint32_t>(*number);
        } else {
            bool found = false;
            for (const auto& s : kStyles)
                if (s.name == part) {
                    value |= s.value;
                    found = true;
                }
            if (!found) {
                error = "unknown style " + std::string(part);
                return std::nullopt;
            }
        }
        // When the last part ends at the string's end, start becomes size + 1, which ends the
        // loop.
        start = end + 1;
    }
    return value;
}

// Reads the file in one pass, where `open` is the dialog block being filled. An error on a line is
// reported and reading goes on, so the result holds every layout that could be read, even when
// diag has errors.
std::vector<DialogLayout> ReadDialogLayouts(const std::filesystem::path& file, Diagnostics& diag) {
    std::vector<DialogLayout> layouts;
    auto lines = ReadSourceLines(file, diag);
    if (!lines) return layouts;
    // Points into `layouts`. It is set from layouts.back() right after each push_back, because
    // growing the vector can move the elements.
    DialogLayout* open = nullptr;
    std::set<uint16_t> ids;
    for (const auto& line : *lines) {
        std::string error;
        auto words = SplitWords(line.text, error);
        if (!words) {
            diag.Error(file, line.number, error);
            continue;
        }
        const auto& w = *words;
        const auto bad = [&](std::string_view message) { diag.Error(file, line.number, message); };
        if (w[0] == "dialog") {
            // The error is only reported; the new dialog still opens below, which implicitly ends
            // the earlier one.
            if (open) bad("dialog inside a dialog (missing end)");
            if (w.size() != 6) {
                bad("expected: dialog <number> <x> <y> <cx> <cy>");
                // After a bad header, the lines up to the next dialog each get "outside a dialog
                // block" instead of being added to the wrong dialog.
                open = nullptr;
                continue;
            }
            auto id = ParseNumber(w[1]);
            auto x = ParseCoordinate(w[2]), y = ParseCoordinate(w[3]), cx = ParseCoordinate(w[4]),
                 cy = ParseCoordinate(w[5]);
            if (!id || *id < 1 || *id > 0xFFFF || !x || !y || !cx || !cy) {
                bad("bad dialog number or rectangle");
                open = nullptr;
                continue;
            }
            // A repeated number is reported, but the layout is still appended. ApplyDialogTexts
            // then keeps the later one.
            if (!ids.insert(static_cast<uint16_t>(*id)).second) bad("dialog number used twice");
            layouts.push_back({});
            open = &layouts.back();
            open->id = static_cast<uint16_t>(*id);
            open->line = line.number;
            open->dialog.x = *x;
            open->dialog.y = *y;
            open->dialog.cx = *cx;
            open->dialog.cy = *cy;
            continue;
        }
        if (!open) {
            bad("outside a dialog block");
            continue;
        }
        if (w[0] == "end") {
            // Extra words are reported, but the block is still closed.
            if (w.size() != 1) bad("end takes nothing");
            open = nullptr;
        } else if (w[0] == "style" || w[0] == "exstyle") {
            // The expression must be a single word, so blanks around '|' split it and are
            // rejected. A later style or exstyle line replaces an earlier one.
            if (w.size() != 2) {
                bad("expected one style expression without blanks");
                continue;
            }
            auto style = ParseStyle(w[1], error);
            if (!style) bad(error);
            else (w[0] == "style" ? open->dialog.style : open->dialog.exStyle) = *style;
        } else if (w[0] == "font") {
            // The size checks keep the parsers from reading a missing word. Points must be 1..72,
            // and the face must be quoted.
            auto points = w.size() >= 3 ? ParseNumber(w[1]) : std::nullopt;
            auto face = w.size() >= 3 ? Unquote(w[2], error) : std::nullopt;
            if (!points || *points <= 0 || *points > 72 || !face || w.size() > 4) {
                bad("expected: font <points> \"<face>\" [bold]");
                continue;
            }
            if (w.size() == 4 && w[3] != "bold") {
                bad("a font takes only the word bold after its face");
                continue;
            }
            open->dialog.pointSize = static_cast<uint16_t>(*points);
            // 700 is bold weight and 400 is normal; "bold" is the only fourth word allowed.
            open->dialog.weight = w.size() == 4 ? 700 : 400;
            open->dialog.faceName = std::move(*face);
        } else if (w[0].rfind("caption=", 0) == 0) {
            auto text = ParseLayoutText(std::string_view(w[0]).substr(8), error);
            // If the text parsed but more words follow, the message is about the extra words.
            // Otherwise the parser's own error is shown.
            if (!text || w.size() != 1) bad(text ? "caption takes one text" : error);
            else open->caption = std::move(*text);
        } else if (w[0] == "control") {
            if (w.size() < 8) {
                bad("expected: control <id> <class> <x> <y> <cx> <cy> <styles> [options]");
                continue;
            }
            ControlLayout c;
            c.line = line.number;
            auto id = ParseNumber(w[1]);
            auto x = ParseCoordinate(w[3]), y = ParseCoordinate(w[4]), cx = ParseCoordinate(w[5]),
                 cy = ParseCoordinate(w[6]);
            auto style = ParseStyle(w[7], error);
            // -1 is the only negative id allowed; it is stored as 0xFFFFFFFF below.
            if (!id || *id < -1 || *id > 0xFFFF || !x || !y || !cx || !cy) {
                bad("bad control id or rectangle");
                continue;
            }
            if (!style) {
                bad(error);
                continue;
            }
            c.control.id = *id < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(*id);
            c.control.windowClass = Utf8ToUtf16(w[2]);
            c.control.x = *x;
            c.control.y = *y;
            c.control.cx = *cx;
            c.control.cy = *cy;
            // The layout's bits are ORed with WS_CHILD|WS_VISIBLE here. Options are applied
            // afterwards, so "hidden" can take WS_VISIBLE back out.
            c.control.style = *style | kChildVisible;
            bool ok = true;
            // Options are handled left to right and stop at the first failure. `error` carries
            // that failure's message, whether set here or by ParseStyle or ParseLayoutText.
            for (size_t i = 8; i < w.size() && ok; ++i) {
                const std::string_view opt = w[i];
                if (opt == "hidden") {
                    c.control.style &= ~kVisible;
                } else if (opt.rfind("exstyle=", 0) == 0) {
                    auto ex = ParseStyle(opt.substr(8), error);
                    if (!ex) ok = false;
                    else c.control.exStyle = *ex;
                } else if (opt.rfind("image=", 0) == 0) {
                    auto image = ParseNumber(opt.substr(6));
                    if (!image || *image < 1 || *image > 0xFFFF) {
                        error = "bad image number";
                        ok = false;
                    } else {
                        c.control.imageId = static_cast<uint16_t>(*image);
                    }
                } else if (opt.rfind("text=", 0) == 0) {
                    auto text = ParseLayoutText(opt.substr(5), error);
                    if (!text) ok = false;
                    else c.text = std::move(*text);
                } else {
                    error = "unknown control option " + std::string(opt);
                    ok = false;
                }
            }
            if (!ok) {
                bad(error);
                continue;
            }
            // Ids only need to be unique within one dialog, and 0xFFFFFFFF (written -1) may
            // repeat. A repeated id drops the new control, unlike a repeated dialog number.
            for (const auto& other : open->controls)
                if (other.control.id == c.control.id && c.control.id != 0xFFFFFFFFu) {
                    bad("control id used twice in this dialog");
                    ok = false;
                }
            if (ok) open->controls.push_back(std::move(c));
        } else {
            bad("unknown line in a dialog block: " + w[0]);
        }
    }
    // Reported at the dialog's header line; the unclosed dialog stays in the result.
    if (open) diag.Error(file, open->line, "dialog is not closed with end");
    return layouts;
}

// Each line must hold a key with a dot that is neither first nor last, then a text. For example
// "600.caption" passes, while ".caption", "600." and "caption" fail. Only the first dot is
// checked.
DialogTexts ReadDialogTexts(const std::filesystem::path& file, Diagnostics& diag) {
    DialogTexts texts;
    auto lines = ReadSourceLines(file, diag);
    if (!lines) return texts;
    for (const auto& line : *lines) {
        auto split = SplitKeyAndText(line.text);
        const auto dot = split ? split->first.find('.') : std::string::npos;
        if (!split || dot == std::string::npos || dot == 0 || dot + 1 == split->first.size()) {
            diag.Error(file, line.number, "expected: <dialog>.<key> <text>");
            continue;
        }
        std::string error;
        auto text = UnescapeText(split->second, error);
        if (!text) {
            diag.Error(file, line.number, error);
            continue;
        }
        // emplace does not replace an existing entry, so the first text for a key is kept and the
        // repeat is reported.
        if (!texts.emplace(split->first, std::move(*text)).second)
            diag.Error(file, line.number, "text given twice: " + split->first);
    }
    return texts;
}

// Builds each dialog from its layout, then fills in the caption and control titles. A second pass
// reports every text that no layout asked for.
std::map<uint16_t, DialogResource> ApplyDialogTexts(const std::vector<DialogLayout>& layouts,
                                                    const DialogTexts& texts, const std::filesystem::path& textFile,
                                                    Diagnostics& diag) {
    std::map<uint16_t, DialogResource> dialogs;
    std::set<std::string> used;
    // An empty key means the literal is used as is. Otherwise a layout 600 naming caption looks up
    // "600.caption". The key is marked used even when missing, so a missing text is reported only
    // once, as missing. A missing text leaves an empty string.
    auto resolve = [&](uint16_t dialogId, const LayoutText& text) -> std::u16string {
        if (text.key.empty()) return text.literal;
        const std::string key = std::to_string(dialogId) + "." + text.key;
        used.insert(key);
        auto it = texts.find(key);
        if (it == texts.end()) {
            diag.Error(textFile.string() + ": no text for " + key);
            return {};
        }
        return it->second;
    };
    for (const auto& layout : layouts) {
        DialogResource d = layout.dialog;
        if (layout.caption) d.caption = resolve(layout.id, *layout.caption);
        for (const auto& c : layout.controls) {
            DialogControlResource control = c.control;
            if (c.text) control.title = resolve(layout.id, *c.text);
            d.controls.push_back(std::move(control));
        }
        // Indexing by id means a later layout with the same number replaces an earlier one.
        dialogs[layout.id] = std::move(d);
    }
    for (const auto& [key, text] : texts)
        if (!used.count(key)) diag.Error(textFile.string() + ": text for no layout key: " + key);
    return dialogs;
}
