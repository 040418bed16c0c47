/*
 * Checks the resource pack builder end to end: language packs built from the real sources under
 * kLangRoot, program packs built from program folders, and the readers of strings, dialog and menu
 * layouts, version files and painted art fed with small scratch files. Pack tests build bytes,
 * parse them back with ResourcePack::Parse and look resources up by type and number, so they pass
 * only if writer and reader agree on the format. Error tests write broken sources into a Sources
 * folder, run one reader with a fresh Diagnostics and search its messages with HasError. Because
 * HasError matches any substring, most error tests check the file name and line number as well as
 * the message.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "Platform/gdi/Dib.h"
#include "Platform/res/ResourcePack.h"
#include "Platform/res/ResourcePackFormat.h"
#include "Platform/res/VersionApi.h"
#include "tools/make_respack/Art.h"
#include "tools/make_respack/DialogLayout.h"
#include "tools/make_respack/MenuLayout.h"
#include "Platform/res/MenuResource.h"
#include "Platform/ui/Menu.h"
#include "tools/make_respack/PackBuilder.h"
#include "tools/make_respack/StringCatalogue.h"

namespace {

using namespace respack;

// QRN_LANG_ROOT comes from the build as a macro; every language pack test and the program folder
// tests read their sources below this folder.
const std::filesystem::path kLangRoot = QRN_LANG_ROOT;

// Builds and parses one language's pack, turning each builder diagnostic into a test failure so a
// broken source shows up by name; returns null when the build gives no bytes, and callers assert
// on that.
std::shared_ptr<const ResourcePack> BuiltPack(std::string_view language) {
    Diagnostics diag;
    auto bytes = BuildLanguagePack(kLangRoot, language, diag);
    for (const auto& e : diag.Errors()) ADD_FAILURE() << e;
    if (!bytes) return nullptr;
    return ResourcePack::Parse(*bytes).pack;
}

// Collects a dialog's control ids into a set, so the tests can ask whether an id is present
// regardless of the controls' order.
std::set<uint32_t> ControlIds(const DialogResource& d) {
    std::set<uint32_t> ids;
    for (const auto& c : d.controls) ids.insert(c.id);
    return ids;
}

// A scratch folder of sources for the error cases.
class Sources {
public:
    // The folder name joins the process id with a per-process counter, so two Sources alive at
    // once, or tests run in separate processes, get different folders.
    Sources() : m_dir(std::filesystem::temp_directory_path() / ("respack-" + std::to_string(::getpid()) + "-" +
                                                                std::to_string(s_count++))) {
        std::filesystem::create_directories(m_dir);
    }
    // Removes the whole folder and everything written into it when the object leaves scope, so
    // each test starts from an empty folder.
    ~Sources() { std::filesystem::remove_all(m_dir); }
    // Writes the text byte for byte, in binary mode with no newline translation, and returns the
    // full path; parent folders are created, so a name may include subfolders.
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto path = m_dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const std::filesystem::path& dir() const { return m_dir; }

private:
    // Shared by all instances and incremented once per construction.
    static inline int s_count = 0;
    std::filesystem::path m_dir;
};

// True when any error contains the text as a substring; the messages these tests look for carry a
// "file:line: " prefix, so passing "strings.txt:4" pins down the line as well.
bool HasError(const Diagnostics& diag, std::string_view text) {
    for (const auto& e : diag.Errors())
        if (e.find(text) != std::string::npos) return true;
    return false;
}

// Every string the catalogue lists must exist in every language's pack; the texts are gathered per
// string number across languages to see which ones differ.
TEST(LanguagePacks, EveryLanguageHasEveryCatalogueString) {
    Diagnostics diag;
    const auto catalogue = ReadStringCatalogue(kLangRoot / "catalogue.txt", diag);
    ASSERT_TRUE(diag.Ok());
    // Keeps an almost empty catalogue from passing trivially.
    ASSERT_GE(catalogue.size(), 25u);
    std::map<uint16_t, std::set<std::u16string>> textsByNumber;
    for (auto language : kLanguages) {
        auto pack = BuiltPack(language);
        ASSERT_TRUE(pack) << language;
        for (const auto& [number, entry] : catalogue) {
            auto text = pack->String(number);
            ASSERT_TRUE(text) << language << " " << number;
            textsByNumber[number].insert(std::u16string(*text));
        }
    }
    // Real translations: a sentence reads differently in at least three of
    // the five languages (names such as the product title may stay).
    EXPECT_GE(textsByNumber[1].size(), 5u);
    // String 706 is also a sentence and must read differently in all five languages.
    EXPECT_GE(textsByNumber[706].size(), 5u);
    // String 800 reads the same in every language, so its set holds a single text.
    EXPECT_EQ(textsByNumber[800].size(), 1u);
}

// The control ids below are the ones the program looks up in dialogs 600 and 602; a language whose
// layout drops one fails here, as does an empty caption or an empty text on controls 603 or 604.
TEST(LanguagePacks, DriverPagesCarryTheControlsTheirCodeAddresses) {
    for (auto language : kLanguages) {
        auto pack = BuiltPack(language);
        ASSERT_TRUE(pack);
        const auto* colour = pack->Find(kTypeDialog, 600);
        const auto* status = pack->Find(kTypeDialog, 602);
        ASSERT_TRUE(colour && status) << language;
        auto d600 = DecodeDialogResource(colour->data);
        auto d602 = DecodeDialogResource(status->data);
        ASSERT_TRUE(d600 && d602);
        const std::set<uint32_t> need600 = {603, 604, 1015, 1016, 1009, 1022, 1017, 1020, 1021};
        const std::set<uint32_t> need602 = {1019, 650, 103, 104, 105, 1014, 1005, 1004, 1023, 1024};
        for (uint32_t id : need600) EXPECT_TRUE(ControlIds(*d600).count(id)) << language << " 600/" << id;
        for (uint32_t id : need602) EXPECT_TRUE(ControlIds(*d602).count(id)) << language << " 602/" << id;
        EXPECT_FALSE(d600->caption.empty());
        for (const auto& c : d600->controls) {
            if (c.id == 603 || c.id == 604) {
                EXPECT_FALSE(c.title.empty()) << language;
            }
        }
    }
}

// Checks the English pack's pictures down to byte offsets, because a reader of the logo goes by
// offsets rather than by parsing.
TEST(LanguagePacks, PicturesAreThereInTheirShapes) {
    auto pack = BuiltPack("Enu");
    ASSERT_TRUE(pack);
    // The test page reads the logo raw: an 8-bit DIB with 256 colours, pixels at 1,064.
    const auto* logo = pack->Find(kTypeBitmap, 104);
    ASSERT_TRUE(logo);
    auto dib = Dib::ParsePacked(logo->data);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->BitCount(), 8);
    // The first byte is the header size, 40 for a BITMAPINFOHEADER, which places the colour table
    // right after the header.
    EXPECT_EQ(logo->data[0], 40);
    EXPECT_EQ(logo->data[32] | (logo->data[33] << 8), 0);  // biClrUsed 0: all 256 entries
    // Worked size: 40 header bytes plus 256 colour entries of 4 bytes each is 1,064, followed by
    // one padded row per line; a logo with a shorter palette would fail this check.
    EXPECT_EQ(logo->data.size(), 1064u + size_t(dib->Height()) * Dib::RowBytes(dib->Width(), 8));
    // The nine pictures 138 to 146 must all be 26 by 51 pixels.
    for (uint16_t id = 138; id <= 146; ++id) {
        const auto* gauge = pack->Find(kTypeBitmap, id);
        ASSERT_TRUE(gauge) << id;
        auto g = Dib::ParsePacked(gauge->data);
        EXPECT_EQ(g->Width(), 26);
        EXPECT_EQ(g->Height(), 51);
    }
    for (uint16_t id : {10001, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011})
        EXPECT_TRUE(pack->Find(kTypeBitmap, id)) << id;
    EXPECT_TRUE(pack->Find(kTypeIcon, 103));
    EXPECT_TRUE(pack->Find(kTypeIcon, 106));
}

// Builds the test print program's pack: dialog 102's size, font and control order come straight
// from the layout file, with no language texts involved.
TEST(ProgramPacks, TestPrintProgramDialogsAsSpecifiedGeometry) {
    Diagnostics diag;
    auto bytes = BuildProgramPack(kLangRoot / "programs" / "QRNTPA", diag);
    for (const auto& e : diag.Errors()) ADD_FAILURE() << e;
    ASSERT_TRUE(bytes);
    auto pack = ResourcePack::Parse(*bytes).pack;
    ASSERT_TRUE(pack);
    auto main = DecodeDialogResource(pack->Find(kTypeDialog, 102)->data);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->cx, 320);
    EXPECT_EQ(main->cy, 143);
    EXPECT_EQ(main->faceName, u"MS Sans Serif");
    ASSERT_EQ(main->controls.size(), 5u);
    // Tab order as the dialog lists it.
    const uint32_t order[] = {2, 1001, 1002, 1000, 1003};
    // Controls must keep the layout's order, which is the tab order, and must not be sorted by id.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(main->controls[i].id, order[i]);
    EXPECT_EQ(main->controls[0].x, 248);
    EXPECT_EQ(main->controls[0].cx, 62);
    EXPECT_TRUE(pack->Find(kTypeDialog, 129));
    EXPECT_TRUE(pack->Find(kTypeDialog, 130));
    EXPECT_TRUE(pack->Find(kTypeBitmap, 128));
    EXPECT_TRUE(pack->Find(kTypeIcon, 128));
}

// Two folders make one pack: the order dialog 133 and its caption come from OrderSupplies, and
// bitmap 128 comes from Restocker; the gauge bitmaps and icons 103 and 106 must be present as
// well.
TEST(ProgramPacks, TheSupplyProgramsPackJoinsItsFolderAndTheOrderDialogs) {
    Diagnostics diag;
    auto bytes = BuildProgramPack({kLangRoot / "programs" / "Restocker", kLangRoot / "programs" / "OrderSupplies"}, diag);
    for (const auto& e : diag.Errors()) ADD_FAILURE() << e;
    ASSERT_TRUE(bytes);
    auto pack = ResourcePack::Parse(*bytes).pack;
    ASSERT_TRUE(pack);
    auto order = DecodeDialogResource(pack->Find(kTypeDialog, 133)->data);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->cx, 380);
    EXPECT_EQ(order->cy, 175);
    EXPECT_EQ(order->caption, u"Varnel Photo Printer 770 - Order Supplies");
    ASSERT_EQ(order->controls.size(), 13u);
    EXPECT_TRUE(pack->Find(kTypeBitmap, 128));  // from the program's folder
    for (uint16_t id = 138; id <= 146; ++id) EXPECT_TRUE(pack->Find(kTypeBitmap, id)) << id;
    EXPECT_TRUE(pack->Find(kTypeIcon, 103));
    EXPECT_TRUE(pack->Find(kTypeIcon, 106));
    // A folder's mistakes are reported with its file.
    Sources s;
    // A painter name that Paint does not know makes the scratch folder's first bitmap line fail.
    s.Write("bitmaps.txt", "128 bitmap 1 1 24 nosuchpainter\n");
    Diagnostics bad;
    EXPECT_FALSE(BuildProgramPack({kLangRoot / "programs" / "Restocker", s.dir()}, bad));
    EXPECT_TRUE(HasError(bad, "bitmaps.txt:1"));
}

// Three bytes give a known array text: one row after a four-space indent, each byte in decimal
// followed by a comma, and then a registration function with the given name.
TEST(ProgramPacks, EmbeddedSourceRegistersThePack) {
    const std::vector<uint8_t> pack = {1, 2, 255};
    const auto source = EmbedPackAsCpp(pack, "RegisterTestResources", "demo");
    EXPECT_NE(source.find("alignas(4) const uint8_t kPack[] = {\n    1, 2, 255,\n};"), std::string::npos) << source;
    EXPECT_NE(source.find("bool RegisterTestResources() { return RegisterProgramResources(kPack) != 0; }"),
              std::string::npos);
}

// Each case gives the conversion letters FormatConversions should return: 's' for string
// conversions, 'd' for integer-like ones including %c and %X, with flags, widths and size prefixes
// such as l, ll, h and I64 ignored and %% skipped. It should return std::nullopt where the text
// must be refused: a lone trailing %, %n, %p, %f, or a conversion cut off after its precision dot.
TEST(StringCatalogue, ConversionsAreReadAsTheFormatterReadsThem) {
    struct Case {
        std::u16string text;
        std::optional<std::string> letters;
    };
    const Case cases[] = {
        {u"plain", ""},           {u"100%% sure", ""},         {u"Unit code: %s", "s"},
        {u"%d of %d", "dd"},      {u"%-5s|%08X|%.2d", "sdd"},  {u"%ld %I64u %lls %hd", "ddsd"},
        {u"%S and %c", "sd"},     {u"50%", std::nullopt},      {u"%n", std::nullopt},
        {u"%5.", std::nullopt},   {u"%p", std::nullopt},       {u"%f", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(FormatConversions(c.text, error), c.letters) << error;
    }
}

// A catalogue line gives a number, the conversion letters its callers pass ("-" for a plain text)
// and a description; each of the four mismatches in the language file must produce exactly one
// error.
TEST(StringCatalogue, LanguagesMustMatchTheCatalogue) {
    Sources s;
    const auto catalogue = s.Write("catalogue.txt", "1 - a plain text\n503 s unit code\n706 dd remaining, capacity\n");
    const auto strings = s.Write("strings.txt",
                                 "1 100% plain\n503 Code %d\n9 not listed\n# 706 is missing\n");
    Diagnostics diag;
    auto cat = ReadStringCatalogue(catalogue, diag);
    auto table = ReadStringTable(strings, diag);
    // Both files read cleanly; the faults show up only when CheckStringTable compares them.
    ASSERT_TRUE(diag.Ok());
    CheckStringTable(cat, table, strings, diag);
    EXPECT_TRUE(HasError(diag, "string 1 is a plain text but holds '%'"));
    EXPECT_TRUE(HasError(diag, "string 503 takes \"d\" but its callers pass \"s\""));
    EXPECT_TRUE(HasError(diag, "string 9 is not in the catalogue"));
    EXPECT_TRUE(HasError(diag, "no text for string 706"));
    // Exactly four errors, so the lines that match add none.
    EXPECT_EQ(diag.Errors().size(), 4u);
}

TEST(StringCatalogue, BadLinesNameTheirLine) {
    Sources s;
    const auto strings = s.Write("strings.txt", "1 fine\n\n# comment\nx no number\n2 bad \\q escape\n1 again\n3\n"
                                                "4 \xC3(\n5 trailing blanks   \n6 \\sleading\n");
    Diagnostics diag;
    auto table = ReadStringTable(strings, diag);
    EXPECT_TRUE(HasError(diag, "strings.txt:4: expected: <number> <text>"));
    EXPECT_TRUE(HasError(diag, "strings.txt:5: unknown escape \\q"));
    EXPECT_TRUE(HasError(diag, "strings.txt:6: number given twice"));
    EXPECT_TRUE(HasError(diag, "strings.txt:7: empty text"));
    EXPECT_TRUE(HasError(diag, "strings.txt:8: not UTF-8"));
}

// A layout names each text by key ("caption", "colour"); the language file fills "600.caption" and
// "600.colour", and the unused "600.extra" must be reported. Image ids and quoted in-place texts
// with escaped quotes need no language text.
TEST(DialogLayout, TextsComeFromTheLanguageAndMustAllBeUsed) {
    Sources s;
    const auto layout = s.Write("dialogs.txt",
                                "dialog 600 0 0 252 218\n"
                                "  style DS_SETFONT|WS_CHILD\n"
                                "  font 8 \"MS Shell Dlg\"\n"
                                "  caption=caption\n"
                                "  control 603 BUTTON 1 2 3 4 BS_AUTORADIOBUTTON|WS_TABSTOP text=colour\n"
                                "  control 104 STATIC 1 2 20 20 SS_ICON image=106 hidden\n"
                                "  control -1 STATIC 1 2 3 4 0x1 text=\"In \\\"place\\\"\"\n"
                                "end\n");
    const auto texts = s.Write("texts.txt", "600.caption Farbe\n600.colour Farbe\n600.extra unused\n");
    Diagnostics diag;
    auto layouts = ReadDialogLayouts(layout, diag);
    auto t = ReadDialogTexts(texts, diag);
    ASSERT_TRUE(diag.Ok()) << diag.Errors()[0];
    auto dialogs = ApplyDialogTexts(layouts, t, texts, diag);
    EXPECT_TRUE(HasError(diag, "text for no layout key: 600.extra"));
    const auto& d = dialogs.at(600);
    EXPECT_EQ(d.caption, u"Farbe");
    // The dialog style is the bitwise OR of the words written on its style line, DS_SETFONT and
    // WS_CHILD.
    EXPECT_EQ(d.style, 0x40000040u);
    ASSERT_EQ(d.controls.size(), 3u);
    EXPECT_EQ(d.controls[0].title, u"Farbe");
    // A control gets the child and visible bits on top of its written words, WS_TABSTOP and the
    // auto radio button style.
    EXPECT_EQ(d.controls[0].style, 0x40000000u | 0x10000000u | 0x00010000u | 0x9u);
    EXPECT_EQ(d.controls[1].style, 0x40000000u | 0x3u);  // hidden: no WS_VISIBLE
    EXPECT_EQ(d.controls[1].imageId, 106);
    // Id -1 is stored as its 32-bit unsigned form.
    EXPECT_EQ(d.controls[2].id, 0xFFFFFFFFu);
    EXPECT_EQ(d.controls[2].title, u"In \"place\"");

    Diagnostics missing;
    // A second pass with only the caption text: the layout's colour key now has no text and must
    // be reported.
    ApplyDialogTexts(layouts, {{"600.caption", u"x"}}, texts, missing);
    EXPECT_TRUE(HasError(missing, "no text for 600.colour"));
}

// Each line carries exactly one fault, so each expected message pins its line: a control before
// any dialog, an unknown style, a repeated control id, an unknown option, a width of 40000 that is
// out of range, an unclosed quote, and a repeated dialog number in a final block that never
// reaches end.
TEST(DialogLayout, BadLayoutsNameTheirLine) {
    Sources s;
    const auto layout = s.Write("dialogs.txt",
                                "control 1 STATIC 0 0 1 1 0\n"
                                "dialog 600 0 0 10 10\n"
                                "  style WS_NOSUCH\n"
                                "  control 5 BUTTON 0 0 1 1 BS_PUSHBUTTON\n"
                                "  control 5 BUTTON 0 0 1 1 BS_PUSHBUTTON\n"
                                "  control 6 BUTTON 0 0 1 1 BS_PUSHBUTTON frobnicate\n"
                                "  control 7 BUTTON 0 0 40000 1 BS_PUSHBUTTON\n"
                                "  caption=\"open\n"
                                "end\n"
                                "dialog 600 0 0 10 10\n");
    Diagnostics diag;
    ReadDialogLayouts(layout, diag);
    EXPECT_TRUE(HasError(diag, "dialogs.txt:1: outside a dialog block"));
    EXPECT_TRUE(HasError(diag, "dialogs.txt:3: unknown style WS_NOSUCH"));
    EXPECT_TRUE(HasError(diag, "dialogs.txt:5: control id used twice"));
    EXPECT_TRUE(HasError(diag, "dialogs.txt:6: unknown control option frobnicate"));
    EXPECT_TRUE(HasError(diag, "dialogs.txt:7: bad control id or rectangle"));
    EXPECT_TRUE(HasError(diag, "dialogs.txt:8: a quoted text is not closed"));
    EXPECT_TRUE(HasError(diag, "dialogs.txt:10: dialog number used twice"));
    EXPECT_TRUE(HasError(diag, "dialogs.txt:10: dialog is not closed with end"));
}

// Menu texts use the same key-and-text file format as dialog texts; keys are prefixed with the
// menu number, and nesting in the layout becomes nesting of items.
TEST(MenuLayout, ItemsTakeTheLanguagesTextsInOrder) {
    Sources s;
    const auto layout = s.Write("menus.txt",
                                "menu 101\n"
                                "  popup text=tray\n"
                                "    item 752 text=show default\n"
                                "    separator\n"
                                "    popup text=\"More\"\n"
                                "      item 9 text=inner grayed checked\n"
                                "    end\n"
                                "  end\n"
                                "end\n");
    const auto texts = s.Write("texts.txt", "101.tray Tray\n101.show Anzeigen\n101.inner Innen\n101.extra x\n");
    Diagnostics diag;
    auto layouts = ReadMenuLayouts(layout, diag);
    auto t = ReadDialogTexts(texts, diag);
    ASSERT_TRUE(diag.Ok()) << diag.Errors()[0];
    auto menus = ApplyMenuTexts(layouts, t, texts, diag);
    EXPECT_TRUE(HasError(diag, "text for no menu: 101.extra"));
    // The menu has one top-level popup, which holds an item, a separator and a nested popup with
    // an in-place text.
    ASSERT_EQ(menus.at(101).items.size(), 1u);
    const auto& tray = menus.at(101).items[0];
    EXPECT_EQ(tray.flags, MF_POPUP);
    EXPECT_EQ(tray.text, u"Tray");
    ASSERT_EQ(tray.items.size(), 3u);
    EXPECT_EQ(tray.items[0].id, 752u);
    EXPECT_EQ(tray.items[0].flags, MF_DEFAULT);
    EXPECT_EQ(tray.items[0].text, u"Anzeigen");
    EXPECT_EQ(tray.items[1].flags, MF_SEPARATOR);
    EXPECT_EQ(tray.items[2].text, u"More");
    ASSERT_EQ(tray.items[2].items.size(), 1u);
    // The option words on an item's line are ORed together.
    EXPECT_EQ(tray.items[2].items[0].flags, MF_GRAYED | MF_CHECKED);
    EXPECT_EQ(tray.items[2].items[0].text, u"Innen");

    Diagnostics missing;
    ApplyMenuTexts(layouts, {{"101.tray", u"x"}}, texts, missing);
    EXPECT_TRUE(HasError(missing, "no text for 101.show"));
}

TEST(MenuLayout, BadLayoutsNameTheirLine) {
    Sources s;
    const auto layout = s.Write("menus.txt",
                                "item 1 text=x\n"
                                "menu 5\n"
                                "  item 0 text=x\n"
                                "  item 7 text=x sparkly\n"
                                "  item 8\n"
                                "  frobnicate\n"
                                "end\n"
                                "menu 5\n"
                                "end\n"
                                "menu 6\n"
                                "  popup text=p\n");
    Diagnostics diag;
    ReadMenuLayouts(layout, diag);
    EXPECT_TRUE(HasError(diag, "menus.txt:1: expected: menu <number>"));
    EXPECT_TRUE(HasError(diag, "menus.txt:3: expected: item <id>"));
    EXPECT_TRUE(HasError(diag, "menus.txt:4: unknown item word: sparkly"));
    EXPECT_TRUE(HasError(diag, "menus.txt:5: the item needs a text"));
    EXPECT_TRUE(HasError(diag, "menus.txt:6: expected item, popup, separator or end"));
    EXPECT_TRUE(HasError(diag, "menus.txt:8: menu number used twice"));
    EXPECT_TRUE(HasError(diag, "menus.txt:10: the menu has no end"));
}

// In every language, tray menu 101 must keep the ids the program expects: 752, 753, a separator
// with id 0, and 754. Only the separator may lack text.
TEST(LanguagePacks, TheTrayMenuOpensWithShowStatusInEveryLanguage) {
    std::set<std::u16string> firstItems;
    for (auto language : kLanguages) {
        auto pack = BuiltPack(language);
        ASSERT_TRUE(pack) << language;
        const ResourceEntry* entry = pack->Find(kTypeMenu, 101);
        ASSERT_NE(entry, nullptr) << language;
        auto menu = DecodeMenuResource(entry->data);
        ASSERT_TRUE(menu) << language;
        ASSERT_EQ(menu->items.size(), 1u);
        const auto& items = menu->items[0].items;
        ASSERT_EQ(items.size(), 4u) << language;
        const UINT ids[] = {752, 753, 0, 754};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(items[i].id, ids[i]) << language;
        EXPECT_TRUE(items[2].flags & MF_SEPARATOR);
        for (const auto& item : items)
            if (!(item.flags & MF_SEPARATOR)) EXPECT_FALSE(item.text.empty()) << language;
        firstItems.insert(items[0].text);
    }
    EXPECT_EQ(firstItems.size(), 5u);  // each language has its own words
}

// A program pack has no language files to fill keys from, so a caption given as a key is refused.
TEST(ProgramPacks, KeyedTextsAreRefused) {
    Sources s;
    s.Write("dialogs.txt", "dialog 5 0 0 1 1\n  caption=title\nend\n");
    Diagnostics diag;
    EXPECT_FALSE(BuildProgramPack(s.dir(), diag));
    EXPECT_TRUE(HasError(diag, "carry their texts in place"));
}

// One translation and one string table give a version resource that VerQueryValueW can read back.
TEST(ProgramPacks, AVersionFileGivesTheProgramItsVersionResource) {
    Sources s;
    // The \s in the text stands for a space, so the product name reads "Lumen Viewer".
    s.Write("version.txt", "translation 0409 04b0\n040904b0 ProductName Lumen\\sViewer\n040904b0 CompanyName Lumen\n");
    Diagnostics diag;
    const auto bytes = BuildProgramPack(s.dir(), diag);
    ASSERT_TRUE(bytes) << (diag.Errors().empty() ? "" : diag.Errors()[0]);
    const auto pack = ResourcePack::Parse(*bytes).pack;
    ASSERT_TRUE(pack);
    const ResourceEntry* entry = pack->Find(kResourceTypeVersion, kVersionResourceId);
    ASSERT_NE(entry, nullptr);
    const std::vector<uint8_t> block(entry->data.begin(), entry->data.end());
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &length));
    // The returned length counts the terminating null, hence length - 1.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value), length - 1), u"Lumen Viewer");
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    // The Translation value is one language and code page pair: two 16-bit numbers, 4 bytes.
    EXPECT_EQ(length, 4u);

    // Each broken line goes alone into its own version.txt: a three-digit language, a translation
    // without a code page, a table name with a non-hex character, and a text line without text.
    const struct {
        const char* line;
        const char* error;
    } bad[] = {
        {"translation 409 04b0", "four hexadecimal digits"},
        {"translation 0409", "expected a translation"},
        {"0409x4b0 ProductName Lumen", "eight hexadecimal digits"},
        {"040904b0 ProductName", "expected a translation"},
    };
    for (const auto& b : bad) {
        Sources broken;
        broken.Write("version.txt", std::string(b.line) + "\n");
        Diagnostics errors;
        EXPECT_FALSE(BuildProgramPack(broken.dir(), errors)) << b.line;
        EXPECT_TRUE(HasError(errors, b.error)) << b.line;
    }
}

// Asks the logo painter for 88 by 32 pixels with no words; the corner must have the band colour,
// and at least one pixel must be white, the lettering.
TEST(Art, LogoIsTheNameOnABand) {
    std::string error;
    auto logo = Paint("logo", {}, 88, 32, error);
    ASSERT_TRUE(logo) << error;
    EXPECT_EQ(logo->At(0, 0), 0xFF003C82u);  // the navy band
    bool white = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 88; ++x) white |= logo->At(x, y) == 0xFFFFFFFFu;
    EXPECT_TRUE(white);
    // The logo must fit the 256-colour limit of an 8-bit DIB, because its pack entry is stored as
    // 8-bit.
    EXPECT_TRUE(logo->ToDib8());
}

// For each step from 0 to 8, the middle column (x 13) is scanned, skipping white and 0x404040
// pixels as not part of a segment. There must be 8 segments of 5 rows, and step n fills n of them,
// so step 3 gives 15 non-empty rows.
TEST(Art, GaugeFillsOneSegmentPerStep) {
    std::string error;
    const uint32_t empty = 0xFFDCDCDCu;
    for (int step = 0; step <= 8; ++step) {
        auto g = Paint("gauge", {std::to_string(step)}, 26, 51, error);
        ASSERT_TRUE(g);
        int filled = 0, segmentRows = 0;
        for (int y = 0; y < 51; ++y) {
            const uint32_t p = g->At(13, y);
            if (p == 0xFFFFFFFFu || (p & 0xFFFFFF) == 0x404040) continue;
            ++segmentRows;
            if (p != empty) ++filled;
        }
        EXPECT_EQ(segmentRows, 8 * 5);
        EXPECT_EQ(filled, step * 5) << step;
    }
    // Step 9 goes past the eight segments and must be refused, as must an unknown painter, whose
    // error text is checked exactly.
    EXPECT_FALSE(Paint("gauge", {"9"}, 26, 51, error));
    EXPECT_FALSE(Paint("sunset", {}, 10, 10, error));
    EXPECT_EQ(error, "unknown painter sunset");
}

// 257 pixels get the distinct colours 1 to 257 in the low bits and the rest stay black, 258
// colours in all, two more than an 8-bit palette holds.
TEST(Art, EightBitsRefuseTooManyColours) {
    Canvas c(20, 20, 0xFF000000u);
    for (int i = 0; i < 257; ++i) c.Set(i % 20, i / 20, 0xFF000000u | uint32_t(i + 1));
    EXPECT_FALSE(c.ToDib8());
}

}  // namespace
