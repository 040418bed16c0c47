// Menu layouts and their per-language texts.
#include "tools/make_respack/MenuLayout.h"

#include <set>

#include "Platform/ui/Menu.h"

namespace {

// text=<key>, or text="..." for a text written in place (SplitWords keeps the quotes).
std::optional<LayoutText> ParseText(const std::string& word, std::string& error) {
    constexpr std::string_view kPrefix = "text=";
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    if (word.rfind(kPrefix, 0) != 0) {
        error = "expected text=<key> or text=\"...\"";
        return std::nullopt;
    }
    const std::string value = word.substr(kPrefix.size());
    LayoutText text;
    // A quoted value is unescaped and kept as the literal text, with the key left empty; the size
    // check stops a lone quote from counting as both the opening and the closing quote.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        auto literal = UnescapeText(value.substr(1, value.size() - 2), error);
        if (!literal) return std::nullopt;
        text.literal = std::move(*literal);
    } else if (value.empty()) {
        error = "a menu text needs a key";
        return std::nullopt;
    } else {
        text.key = value;
    }
    return text;
}

// Walks the source lines with one cursor that the top-level loop of ReadMenuLayouts and every
// nested Items call share, so each line is consumed once, in file order.
struct Reader {
    const std::filesystem::path& file;
    const std::vector<SourceLine>& lines;
    Diagnostics& diag;
    size_t at = 0;

    // Items up to the "end" that closes them; false when the file ends first.
    bool Items(std::vector<MenuLayoutItem>& items) {
        while (at < lines.size()) {
            const SourceLine& line = lines[at++];
            std::string error;
            auto words = SplitWords(line.text, error);
            // A line that cannot be split, or splits into nothing, is reported and skipped, and
            // the surrounding menu keeps reading.
            if (!words || words->empty()) {
                diag.Error(file, line.number, words ? "empty line" : error);
                continue;
            }
            const auto& w = *words;
            // An end closes the innermost open list: either the popup being filled or the menu
            // itself.
            if (w[0] == "end") return true;
            MenuLayoutItem item;
            item.line = line.number;
            // A separator takes no id or text, and any further words on its line are ignored.
            if (w[0] == "separator") {
                item.flags = MF_SEPARATOR;
                items.push_back(std::move(item));
                continue;
            }
            size_t next = 1;
            if (w[0] == "item") {
                // Ids run from 1 to 0xFFFF, so item 0 is refused; separators and popups keep the
                // default id 0.
                auto id = w.size() > 1 ? DecimalInRange(w[1], 1, 0xFFFF) : std::nullopt;
                if (!id) {
                    diag.Error(file, line.number, "expected: item <id> text=... [default] [grayed] [checked]");
                    continue;
                }
                item.id = static_cast<UINT>(*id);
                // For an item the text is the third word; a popup has no id, so its text is the
                // second word.
                next = 2;
            } else if (w[0] == "popup") {
                item.flags = MF_POPUP;
            } else {
                diag.Error(file, line.number, "expected item, popup, separator or end");
                continue;
            }
            // A missing text word leaves the error empty, which selects the "needs a text" message
            // below; a malformed word carries ParseText's message.
            auto text = next < w.size() ? ParseText(w[next], error) : std::nullopt;
            if (!text) {
                diag.Error(file, line.number, error.empty() ? "the item needs a text" : error);
                continue;
            }
            item.text = std::move(*text);
            // Option words after the text OR in their flags; an unknown word is reported, but the
            // item is still kept.
            for (size_t i = next + 1; i < w.size(); ++i) {
                if (w[i] == "default") item.flags |= MF_DEFAULT;
                else if (w[i] == "grayed") item.flags |= MF_GRAYED;
                else if (w[i] == "checked") item.flags |= MF_CHECKED;
                else diag.Error(file, line.number, "unknown item word: " + w[i]);
            }
            // A popup reads its children from the following lines up to their end; when the file
            // ends first, false passes up through every level and the unfinished item is dropped.
            if ((item.flags & MF_POPUP) && !Items(item.items)) return false;
            items.push_back(std::move(item));
        }
        return false;
    }
};

// Turns layout items into template items, looking each key up as "<menu>.<key>"; for example, key
// show in menu 101 becomes "101.show". Items with a literal keep it and look nothing up.
std::vector<MenuTemplateItem> Resolve(uint16_t menu, const std::vector<MenuLayoutItem>& items, const DialogTexts& texts,
                                      std::set<std::string>& used, const std::filesystem::path& textFile,
                                      Diagnostics& diag) {
    std::vector<MenuTemplateItem> out;
    for (const auto& item : items) {
        MenuTemplateItem t{item.flags, item.id, item.text.literal, {}};
        if (!item.text.key.empty()) {
            const std::string key = std::to_string(menu) + "." + item.text.key;
            auto it = texts.find(key);
            if (it == texts.end()) diag.Error(textFile, 0, "no text for " + key);
            else t.text = it->second;
            // Marks the key as used so that ApplyMenuTexts does not report its text as unused.
            used.insert(key);
        }
        // Recurses into a popup's children with the same menu number; an item without children
        // gives an empty list.
        t.items = Resolve(menu, item.items, texts, used, textFile, diag);
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace

std::vector<MenuLayout> ReadMenuLayouts(const std::filesystem::path& file, Diagnostics& diag) {
    std::vector<MenuLayout> menus;
    auto lines = ReadSourceLines(file, diag);
    if (!lines) return menus;
    Reader reader{file, *lines, diag};
    std::set<uint16_t> seen;
    while (reader.at < lines->size()) {
        const SourceLine& line = (*lines)[reader.at++];
        std::string error;
        auto words = SplitWords(line.text, error);
        // A top-level line must be exactly "menu" and a number from 1 to 0xFFFF; anything else,
        // including a stray item line, is reported and skipped.
        auto id = words && words->size() == 2 && (*words)[0] == "menu" ? DecimalInRange((*words)[1], 1, 0xFFFF) : std::nullopt;
        if (!id) {
            diag.Error(file, line.number, "expected: menu <number>");
            continue;
        }
        MenuLayout menu;
        menu.id = static_cast<uint16_t>(*id);
        menu.line = line.number;
        // Items moves the shared cursor past this menu's end; if the file ended first, no lines
        // are left, so the loop stops.
        if (!reader.Items(menu.items)) {
            diag.Error(file, line.number, "the menu has no end");
            break;
        }
        // A repeated number is reported, but the menu is still returned.
        if (!seen.insert(menu.id).second) diag.Error(file, line.number, "menu number used twice");
        menus.push_back(std::move(menu));
    }
    return menus;
}

std::map<uint16_t, MenuTemplate> ApplyMenuTexts(const std::vector<MenuLayout>& layouts, const DialogTexts& texts,
                                                const std::filesystem::path& textFile, Diagnostics& diag) {
    std::map<uint16_t, MenuTemplate> menus;
    // One used set serves all menus, since keys carry their menu number and cannot collide between
    // menus.
    std::set<std::string> used;
    for (const auto& layout : layouts)
        menus[layout.id] = MenuTemplate{Resolve(layout.id, layout.items, texts, used, textFile, diag)};
    // Any text whose key no layout asked for is reported, for example "101.extra".
    for (const auto& [key, text] : texts)
        if (!used.count(key)) diag.Error(textFile, 0, "text for no menu: " + key);
    return menus;
}
