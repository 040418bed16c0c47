// From sources to pack bytes.
#include "tools/make_respack/PackBuilder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "Platform/res/ResourcePack.h"
#include "Platform/res/ResourcePackFormat.h"
#include "Platform/res/VersionApi.h"
#include "Platform/res/VersionBlockWriter.h"
#include "tools/make_respack/Art.h"
#include "tools/make_respack/DialogLayout.h"
#include "tools/make_respack/MenuLayout.h"
#include "tools/make_respack/StringCatalogue.h"

namespace {

// Returns the whole file as bytes, or nullopt when the file cannot be opened.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes the finished pack and checks it the way every reader will.
std::optional<std::vector<uint8_t>> Finish(const ResourcePackWriter& writer, Diagnostics& diag) {
    // Any earlier error, from whichever source file, stops the build before bytes are produced.
    if (!diag.Ok()) return std::nullopt;
    // Build returns nothing when the resources break a limit of the pack format.
    auto bytes = writer.Build();
    if (!bytes) {
        diag.Error("the pack breaks a limit of the format");
        return std::nullopt;
    }
    // Parsing the fresh bytes with the same reader that programs use catches a pack the writer
    // produced but the reader rejects.
    auto parsed = ResourcePack::Parse(*bytes);
    if (!parsed.pack) {
        diag.Error("the built pack does not read back: " + parsed.error);
        return std::nullopt;
    }
    return bytes;
}

// Adds dialogs in id order; a dialog the writer refuses becomes an error without a file or line.
void AddDialogs(ResourcePackWriter& writer, const std::map<uint16_t, DialogResource>& dialogs, Diagnostics& diag) {
    for (const auto& [id, dialog] : dialogs)
        if (!writer.AddDialog(id, dialog)) diag.Error("dialog " + std::to_string(id) + " cannot be written");
}

}  // namespace

// Each line is "<number> bitmap|icon file <path>" for a BMP beside the list, or "<number>
// bitmap|icon <width> <height> <bits> <painter> [words]" for a painted picture. A bad line is
// reported and skipped, and the remaining lines are still added.
void AddBitmaps(ResourcePackWriter& writer, const std::filesystem::path& file, Diagnostics& diag) {
    auto lines = ReadSourceLines(file, diag);
    if (!lines) return;
    // Keyed by kind and number, so bitmap 128 and icon 128 may both exist, but two bitmaps 128 may
    // not.
    std::set<std::pair<bool, int>> seen;
    for (const auto& line : *lines) {
        std::string error;
        auto words = SplitWords(line.text, error);
        const auto bad = [&](std::string_view message) { diag.Error(file, line.number, message); };
        if (!words) {
            bad(error);
            continue;
        }
        const auto& w = *words;
        // At least three words are needed before the kind and the third word can be examined; ids
        // run from 1 to 0xFFFF.
        auto id = w.size() >= 3 ? DecimalInRange(w[0], 1, 0xFFFF) : std::nullopt;
        if (!id || (w[1] != "bitmap" && w[1] != "icon")) {
            bad("expected: <number> bitmap|icon ...");
            continue;
        }
        const bool icon = w[1] == "icon";
        if (!seen.insert({icon, *id}).second) {
            bad("picture number used twice");
            continue;
        }
        std::vector<uint8_t> dib;
        if (w[2] == "file") {
            // The path is relative to the list file's folder and must be the fourth and last word.
            auto bytes = w.size() == 4 ? ReadFileBytes(file.parent_path() / w[3]) : std::nullopt;
            auto packed = bytes ? PackedDibFromBmp(*bytes) : std::nullopt;
            if (!packed) {
                bad("cannot read the BMP file");
                continue;
            }
            dib = std::move(*packed);
        } else {
            auto width = DecimalInRange(w[2], 1, 4096);
            // Height and bits are read only when there are at least six words, so w[5], the
            // painter, exists below.
            auto height = w.size() >= 6 ? DecimalInRange(w[3], 1, 4096) : std::nullopt;
            auto bits = w.size() >= 6 ? DecimalInRange(w[4], 8, 32) : std::nullopt;
            // Bit counts from 8 to 32 parse, but only 8, 24 and 32 are accepted.
            if (!width || !height || !bits || (*bits != 8 && *bits != 24 && *bits != 32)) {
                bad("expected: <number> bitmap|icon <width> <height> <8|24|32> <painter> [words]");
                continue;
            }
            if (icon && *bits != 32) {
                bad("icons are 32-bit");
                continue;
            }
            // Words after the painter's name are its arguments; for example, "5 bitmap 26 51 24
            // gauge 3" hands the gauge painter {"3"}.
            auto canvas = Paint(w[5], std::vector<std::string>(w.begin() + 6, w.end()), *width, *height, error);
            if (!canvas) {
                bad(error);
                continue;
            }
            // 8-bit output needs a palette, and ToDib8 gives nothing when the canvas has more than
            // 256 colours.
            if (*bits == 8) {
                auto eight = canvas->ToDib8();
                if (!eight) {
                    bad("the picture has more than 256 colours");
                    continue;
                }
                dib = std::move(*eight);
            } else {
                dib = *bits == 24 ? canvas->ToDib24() : canvas->ToDib32();
            }
        }
        // The id was checked to lie in 1 to 0xFFFF, so the cast keeps its value.
        if (icon) writer.AddIcon(static_cast<uint16_t>(*id), dib);
        else writer.AddBitmap(static_cast<uint16_t>(*id), dib);
    }
}

// Reads the shared sources at root and the language's own files under root/language, adding
// strings, dialogs, optional menus and bitmaps to one writer. Every step reports into the same
// Diagnostics and keeps going, so one build lists all faults, and Finish returns nothing if any
// were found.
std::optional<std::vector<uint8_t>> BuildLanguagePack(const std::filesystem::path& root, std::string_view language,
                                                      Diagnostics& diag) {
    ResourcePackWriter writer;
    const auto catalogue = ReadStringCatalogue(root / "catalogue.txt", diag);
    const auto stringsFile = root / language / "strings.txt";
    const auto strings = ReadStringTable(stringsFile, diag);
    // Strings are added even when the check fails; the errors make Finish refuse the pack anyway.
    CheckStringTable(catalogue, strings, stringsFile, diag);
    for (const auto& [number, text] : strings) writer.AddString(number, text);

    const auto layouts = ReadDialogLayouts(root / "dialogs.txt", diag);
    const auto textsFile = root / language / "dialogs.txt";
    const auto texts = ReadDialogTexts(textsFile, diag);
    AddDialogs(writer, ApplyDialogTexts(layouts, texts, textsFile, diag), diag);

    // Menus are optional: without a shared menus.txt, no language menus file is read.
    if (std::filesystem::exists(root / "menus.txt")) {
        const auto menus = ReadMenuLayouts(root / "menus.txt", diag);
        const auto menuTextsFile = root / language / "menus.txt";
        // Menu texts use the same "<key> <text>" file format as dialog texts.
        const auto menuTexts = ReadDialogTexts(menuTextsFile, diag);
        for (const auto& [id, menu] : ApplyMenuTexts(menus, menuTexts, menuTextsFile, diag))
            if (!writer.AddMenu(id, menu)) diag.Error("menu " + std::to_string(id) + " cannot be written");
    }

    AddBitmaps(writer, root / "bitmaps.txt", diag);
    return Finish(writer, diag);
}

namespace {

// The application manifest goes in as it stands, as resource compilers take
// it, under the number the platform looks for in a program.
constexpr uint16_t kManifestId = 1;

// Adds the manifest file's bytes unchanged.
void AddManifest(ResourcePackWriter& writer, const std::filesystem::path& file, Diagnostics& diag) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Reading to the end sets eof along with fail, and that counts as success; a file that cannot
    // be opened leaves neither eof nor good set and becomes an error.
    if (!in.good() && !in.eof()) {
        diag.Error(file, 0, "cannot read the manifest");
        return;
    }
    writer.AddRaw(respack::kTypeManifest, kManifestId, bytes);
}

// "0409" -> 0x0409: exactly four hexadecimal digits.
std::optional<uint16_t> Hex4(std::string_view word) {
    // For example, "04b0" gives 0*4096 + 4*256 + 11*16 + 0 = 0x04b0.
    if (word.size() != 4) return std::nullopt;
    unsigned value = 0;
    for (char c : word) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + unsigned(digit);
    }
    // Four hex digits are at most 0xFFFF, so the cast loses nothing.
    return static_cast<uint16_t>(value);
}

// The version resource of version.txt: "translation <language> <code page>"
// lines (four hexadecimal digits each) and "<language><code page> <name>
// <text>" lines, the texts of that translation's string table.
void AddVersion(ResourcePackWriter& writer, const std::filesystem::path& file, Diagnostics& diag) {
    const auto lines = ReadSourceLines(file, diag);
    if (!lines) return;
    VersionInfoSpec spec;
    for (const auto& line : *lines) {
        // Splits off the first word, then the second; every line needs three parts, so
        // "translation 0409" alone is refused.
        const auto split = SplitKeyAndText(line.text);
        const auto rest = split ? SplitKeyAndText(split->second) : std::nullopt;
        if (!split || !rest || rest->second.empty()) {
            diag.Error(file, line.number, "expected a translation or a text of a translation");
            continue;
        }
        if (split->first == "translation") {
            // For a translation, the second and third parts are the language and the code page.
            const auto language = Hex4(rest->first), codePage = Hex4(rest->second);
            if (!language || !codePage) {
                diag.Error(file, line.number, "a translation is a language and a code page of four hexadecimal digits");
                continue;
            }
            spec.translations.emplace_back(*language, *codePage);
            continue;
        }
        // Otherwise the first word names a string table: the language and code page written
        // together as eight hex digits, such as "040904b0".
        if (split->first.size() != 8 || !Hex4(split->first.substr(0, 4)) || !Hex4(split->first.substr(4))) {
            diag.Error(file, line.number, "a string table is named by eight hexadecimal digits");
            continue;
        }
        std::string error;
        // Escapes in the text are resolved; for example, "\s" gives a space.
        const auto text = UnescapeText(rest->second, error);
        if (!text) {
            diag.Error(file, line.number, error);
            continue;
        }
        // After the hex check the table key is ASCII, so widening each char gives its UTF-16 form.
        const std::u16string table(split->first.begin(), split->first.end());
        auto it = std::find_if(spec.tables.begin(), spec.tables.end(),
                               [&](const VersionStringTable& t) { return t.key == table; });
        // Tables are kept in the order they are first named, and later lines with the same key add
        // to the existing table.
        if (it == spec.tables.end()) it = spec.tables.insert(spec.tables.end(), VersionStringTable{table, {}});
        it->strings.emplace_back(std::u16string(rest->first.begin(), rest->first.end()), *text);
    }
    // The block is added even when some lines failed, because those errors already stop Finish.
    writer.AddRaw(kResourceTypeVersion, kVersionResourceId, BuildVersionBlock(spec));
}

}  // namespace

// Adds each folder's optional sources to one writer, in the order the folders are given: strings,
// dialogs, bitmaps, manifest and version. An absent file is skipped, so a folder with none of them
// adds nothing.
std::optional<std::vector<uint8_t>> BuildProgramPack(const std::vector<std::filesystem::path>& folders,
                                                     Diagnostics& diag) {
    ResourcePackWriter writer;
    for (const auto& folder : folders) {
        if (std::filesystem::exists(folder / "strings.txt"))
            for (const auto& [number, text] : ReadStringTable(folder / "strings.txt", diag))
                writer.AddString(number, text);
        if (std::filesystem::exists(folder / "dialogs.txt")) {
            const auto layouts = ReadDialogLayouts(folder / "dialogs.txt", diag);
            for (const auto& layout : layouts) {
                // Program dialogs have no language file behind them, so any caption or control
                // text given as a key is an error.
                const bool keyed = (layout.caption && !layout.caption->key.empty()) ||
                                   std::any_of(layout.controls.begin(), layout.controls.end(),
                                               [](const ControlLayout& c) { return c.text && !c.text->key.empty(); });
                if (keyed)
                    diag.Error(folder / "dialogs.txt", layout.line, "a program's dialogs carry their texts in place");
            }
            // Passes an empty texts map: keyed texts would be missing anyway, and in-place texts
            // need no lookup.
            AddDialogs(writer, ApplyDialogTexts(layouts, {}, folder / "dialogs.txt", diag), diag);
        }
        if (std::filesystem::exists(folder / "bitmaps.txt")) AddBitmaps(writer, folder / "bitmaps.txt", diag);
        if (std::filesystem::exists(folder / "manifest.xml")) AddManifest(writer, folder / "manifest.xml", diag);
        if (std::filesystem::exists(folder / "version.txt")) AddVersion(writer, folder / "version.txt", diag);
    }
    return Finish(writer, diag);
}

// Writes a C++ source that holds the pack as a byte array, plus a function, named by the caller,
// that registers it; origin appears only in the header comment.
std::string EmbedPackAsCpp(const std::vector<uint8_t>& pack, std::string_view function, std::string_view origin) {
    std::ostringstream out;
    out << "// The program's own resources, built by make_respack from " << origin << ".\n"
        << "// Generated: edit the sources, not this file.\n"
        << "#include <cstdint>\n\n#include \"Platform/res/Resources.h\"\n\nnamespace {\n\n"
        << "alignas(4) const uint8_t kPack[] = {";
    for (size_t i = 0; i < pack.size(); ++i) {
        // Sixteen bytes per row; each row is indented, and each byte is followed by a comma, the
        // last one included.
        if (i % 16 == 0) out << "\n   ";
        out << " " << unsigned(pack[i]) << ",";
    }
    // The generated function returns true when RegisterProgramResources returns non-zero.
    out << "\n};\n\n}  // namespace\n\n"
        << "bool " << function << "() { return RegisterProgramResources(kPack) != 0; }\n";
    return out.str();
}
