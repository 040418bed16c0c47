/*
 * Tests PrinterConfiguration and PaperConfiguration as plain records: their default sentinels,
 * constructors, deep copies, key order, the exceptions thrown by head lookups, and the exact
 * diagnostic text each writes to a stream. FullModel builds one record with every collection
 * filled. Text turns any record into the string its stream operator writes, so a copy can be
 * compared with its source as a whole. ExpectTSException checks both the message and that the
 * exception carries no file or line. Most expectations compare whole strings, so any change to a
 * label, separator or order in the stream operators must be matched here.
 */
#include "Common/Headers/PrinterConfiguration.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "Common/Headers/TSException.h"

namespace {

// A model with something in every collection.
PrinterConfiguration FullModel() {
    // Both ids come back in the diagnostic text as lowercase hex, 0x1a2b and 0x770.
    PrinterConfiguration c(0x1A2B, 0x770, "Photo Printer 770", "Varnel Photo Printer 770", "PP770");
    c.productNameResourceId = 601;
    c.longNameResourceId = 602;
    c.shortNameResourceId = 603;
    // 1 and 0 are chosen so the text shows both "supported" and "unsupported"; the default -1
    // shows "unknown".
    c.mediaRemainingSupported = 1;
    c.dragAndDropSupported = 0;
    c.iconFileName = "pp770.ico";
    c.rotation = PrinterConfiguration::e180Degrees;
    // The LUT keys are given out of order and one starts with a capital, so "LUT names = { Gray
    // vivid }" in the text shows that they come back sorted.
    c.luts = {{"vivid", 702}, {"Gray", 701}};
    c.defaultLut = "vivid";
    c.defaultHead = "H2";
    HeadConfiguration head("H2");
    // Head LUT references keep the order given here: the text lists vivid before Gray, unlike the
    // sorted LUT names.
    head.lutRefs = {{"vivid", "QRNviv"}, {"Gray", "QRNgray"}};
    head.fileNameSpecs = {{"FW", "bin"}};
    c.heads.emplace("H2", head);
    // Only this paper gets attributes; the other stays empty, so both forms of paper text are
    // checked.
    PaperConfiguration paper(16, "Postcard 4x6", 501);
    paper.attributes[PaperAttribute::ePageWidthInches] = 4.0f;
    paper.attributes[PaperAttribute::ePageHeightInches] = 6.0f;
    paper.attributes[PaperAttribute::eLeftOffsetPoints] = 1.5f;
    c.papers.emplace(16, paper);
    // Paper 8 is added after paper 16 yet is printed first, because papers come back in ascending
    // id order.
    c.papers.emplace(8, PaperConfiguration(8, "Wallet", 502));
    c.mediaCapacities = {{"1", 40}, {"3", 20}};
    // Two entries share one size name: both are kept (count 2 in the copy test), and the text
    // lists them in insertion order, {4x6/16} before {4x6/8}.
    c.sizeNameToPaperId.emplace("4x6", 16);
    c.sizeNameToPaperId.emplace("4x6", 8);
    c.paperIdToPrinterMediaId = {{16, 1}};
    return c;
}

// Returns the record's stream output; copies and defaults are compared through this text.
std::string Text(const PrinterConfiguration& c) {
    std::ostringstream out;
    out << c;
    return out.str();
}

// Runs call and requires a TSException with exactly this message. Returning normally is a failure,
// and an exception of any other type is not caught here, so it is reported by the test framework.
template <class F>
void ExpectTSException(F call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const Tessary::TSException& e) {
        EXPECT_EQ(e.message, message);
        // The thrown exception carries no source location: its file is empty and its line is 0.
        EXPECT_EQ(e.file, "");
        EXPECT_EQ(e.line, 0);
    }
}

}  // namespace

// A default record uses -1 for every id, resource id and flag, "Unknown" for its names, and empty
// collections.
TEST(PrinterConfiguration, DefaultRecord) {
    const PrinterConfiguration c;
    EXPECT_EQ(c.vendorId, -1);
    EXPECT_EQ(c.productId, -1);
    EXPECT_EQ(c.productName, "Unknown");
    EXPECT_EQ(c.longName, "Unknown");
    EXPECT_EQ(c.shortName, "Unknown");
    EXPECT_EQ(c.productNameResourceId, -1);
    EXPECT_EQ(c.longNameResourceId, -1);
    EXPECT_EQ(c.shortNameResourceId, -1);
    EXPECT_EQ(c.mediaRemainingSupported, -1);
    EXPECT_EQ(c.dragAndDropSupported, -1);
    EXPECT_EQ(c.iconFileName, "");
    EXPECT_EQ(c.rotation, PrinterConfiguration::eNone);
    EXPECT_TRUE(c.luts.empty() && c.heads.empty() && c.papers.empty() && c.mediaCapacities.empty() &&
                c.sizeNameToPaperId.empty() && c.paperIdToPrinterMediaId.empty());
    EXPECT_EQ(c.defaultLut, "");
    EXPECT_EQ(c.defaultHead, "");
    // With defaultHead empty there is no head to find, so the lookup throws instead of returning a
    // placeholder.
    ExpectTSException([&] { c.GetDefaultHead(); }, "Can't find default head");
}

// Each constructor sets only the fields it takes; every other field keeps the default record's
// value.
TEST(PrinterConfiguration, ConstructorsSetOnlyWhatTheyTake) {
    const PrinterConfiguration ids(0x1A2B, 1904);
    EXPECT_EQ(ids.vendorId, 0x1A2B);
    EXPECT_EQ(ids.productId, 1904);
    EXPECT_EQ(ids.productName, "Unknown");
    EXPECT_EQ(ids.productNameResourceId, -1);
    EXPECT_EQ(ids.dragAndDropSupported, -1);

    const PrinterConfiguration named(1, 2, "P", "L", "S");
    EXPECT_EQ(named.productName, "P");
    EXPECT_EQ(named.longName, "L");
    EXPECT_EQ(named.shortName, "S");
    EXPECT_EQ(named.shortNameResourceId, -1);
    EXPECT_EQ(named.rotation, PrinterConfiguration::eNone);
}

TEST(PrinterConfiguration, CopyAndAssignmentCarryEveryField) {
    // The original lives on the heap and is destroyed before any check, so the checks pass only if
    // the copied and the assigned records hold their own data.
    auto original = std::make_unique<PrinterConfiguration>(FullModel());
    const std::string before = Text(*original);
    const PrinterConfiguration copied(*original);
    PrinterConfiguration assigned;
    assigned = *original;
    original.reset();  // copies own their data
    // The cast gives both pointers the same type so the braced list can deduce one element type;
    // &assigned on its own is a non-const pointer.
    for (const PrinterConfiguration* c : {&copied, static_cast<const PrinterConfiguration*>(&assigned)}) {
        EXPECT_EQ(c->productNameResourceId, 601);
        EXPECT_EQ(c->longNameResourceId, 602);
        EXPECT_EQ(c->shortNameResourceId, 603);
        EXPECT_EQ(c->mediaRemainingSupported, 1);
        EXPECT_EQ(c->dragAndDropSupported, 0);
        // Two references reached through the default head show that the heads and their nested
        // collections came across.
        EXPECT_EQ(c->GetDefaultHead().lutRefs.size(), 2u);
        EXPECT_EQ(c->papers.at(16).attributes.at(PaperAttribute::eLeftOffsetPoints), 1.5f);
        // Both entries under the duplicated size name survive copying.
        EXPECT_EQ(c->sizeNameToPaperId.count("4x6"), 2u);
        // The whole record, every collection included, reads the same.
        EXPECT_EQ(Text(*c), before);
    }
}

// Keys sort in byte order: "C" (0x43) comes before "a" (0x61) and "b", so uppercase names sort
// ahead of every lowercase one.
TEST(PrinterConfiguration, LutKeysInByteOrder) {
    PrinterConfiguration c;
    c.luts = {{"b", 1}, {"a", 2}, {"C", 3}};
    const std::set<std::string> names = c.GetLutNames();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), (std::vector<std::string>{"C", "a", "b"}));
    std::vector<std::string> keys;
    for (const auto& entry : c.GetLuts()) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"C", "a", "b"}));
}

// Clearing what the getters returned must leave the record itself unchanged.
TEST(PrinterConfiguration, GettersReturnCopies) {
    PrinterConfiguration c = FullModel();
    EXPECT_EQ(c.GetDefaultLut(), "vivid");
    EXPECT_EQ(c.GetIconFileName(), "pp770.ico");
    EXPECT_EQ(c.GetDefaultHeadName(), "H2");
    auto luts = c.GetLuts();
    luts.clear();
    HeadConfiguration head = c.GetHead("H2");
    head.lutRefs.clear();
    // Still 2 LUTs and 2 head references after the returned copies were cleared.
    EXPECT_EQ(c.luts.size(), 2u);
    EXPECT_EQ(c.GetHead("H2").lutRefs.size(), 2u);
}

// Head ids must match exactly: case matters, and an empty id is just another missing name, with
// the id appended to the message.
TEST(PrinterConfiguration, HeadLookupsAreExact) {
    PrinterConfiguration c = FullModel();
    EXPECT_EQ(c.GetHead("H2").id, "H2");
    EXPECT_EQ(c.GetDefaultHead().GetLutRef("Gray").module, "QRNgray");
    ExpectTSException([&] { c.GetHead("h2"); }, "Can't find head: h2");
    ExpectTSException([&] { c.GetHead(""); }, "Can't find head: ");

    // A default that names no configured head does not fall back to another.
    c.defaultHead = "H9";
    // The default-head failure gives a fixed message that names no id, unlike GetHead's message.
    ExpectTSException([&] { c.GetDefaultHead(); }, "Can't find default head");
}

// The expected text for FullModel, byte for byte: ids in lowercase hex, rotation given twice (once
// in words and once as the enumerator's name), and each paper on its own line.
TEST(PrinterConfiguration, DiagnosticTextOfAFullModel) {
    const std::string expected =
        "{\n   VendorID=0x1a2b, ProductID=0x770"
        ",\n   Product Name = Photo Printer 770"
        ",\n   Long Name = Varnel Photo Printer 770"
        ",\n   Short Name = PP770"
        ",\n   Rotation = 180 degrees"
        ",\n   Media remaining supported = supported"
        ",\n   Drag&drop app supported = unsupported"
        ",\n   Icon File Name = pp770.ico"
        ",\n   Default LUT = vivid"
        ",\n   LUT names = { Gray vivid }"
        ",\n   Media name/capacity mappings = { {1/40} {3/20} }"
        ",\n   Size name/paper id mappings = { {4x6/16} {4x6/8} }"
        ",\n   Media Printer ID /paper id  = { {16/1} }"
        ",\n   Default Head = H2"
        ",\n   Printer Heads = { {Head:H2, Luts: {{vivid/QRNviv} {Gray/QRNgray} }, Firmware name specs = { "
        "{ prefix='FW', extension='bin' } }} }"
        ",\n   Papers = {"
        "\n       {id=8 (Wallet/502), attributes: {}} "
        "\n       {id=16 (Postcard 4x6/501), attributes: {{Page width (in)=4}, {Page height (in)=6}, "
        "{Paper left offset (points)=1.5}}} "
        "\n    }"
        ",\n   Rotation = {PrinterConfiguration::e180Degrees}\n}";
    EXPECT_EQ(Text(FullModel()), expected);
}

TEST(PrinterConfiguration, DiagnosticTextOfTheDefaultRecord) {
    // An id of -1 prints as 0xffffffff, its 32-bit pattern in unsigned hex. An unset default head
    // prints <unset>, while an unset default LUT prints nothing, and an empty paper list still
    // prints its frame "{    }".
    const std::string expected =
        "{\n   VendorID=0xffffffff, ProductID=0xffffffff"
        ",\n   Product Name = Unknown,\n   Long Name = Unknown,\n   Short Name = Unknown"
        ",\n   Rotation = None"
        ",\n   Media remaining supported = unknown,\n   Drag&drop app supported = unknown"
        ",\n   Icon File Name = ,\n   Default LUT = "
        ",\n   LUT names = {}"
        ",\n   Media name/capacity mappings = {}"
        ",\n   Size name/paper id mappings = {}"
        ",\n   Media Printer ID /paper id  = {}"
        ",\n   Default Head = <unset>"
        ",\n   Printer Heads = {}"
        ",\n   Papers = {    }"
        ",\n   Rotation = {PrinterConfiguration::eNone}\n}";
    EXPECT_EQ(Text(PrinterConfiguration()), expected);
}

// Out-of-range values have their own fallbacks. A rotation outside the four enumerators gives
// "<unknown!>" in both rotation entries, and a flag other than -1, 0 or 1 gives "<really
// unknown!>".
TEST(PrinterConfiguration, DiagnosticTextOfOddValuesAndStreamState) {
    // 255 and 16 are chosen so they print as 0xff and 0x10.
    PrinterConfiguration c(255, 16);
    c.rotation = static_cast<PrinterConfiguration::Rotation>(7);
    c.mediaRemainingSupported = 2;
    c.dragAndDropSupported = -5;
    std::ostringstream out;
    // Writing 255 after the record shows whether the hex mode used for the ids was undone: the
    // text must end in "255", not "ff".
    out << c << 255;  // the stream is back in decimal afterwards
    const std::string text = out.str();
    EXPECT_NE(text.find("VendorID=0xff, ProductID=0x10,"), std::string::npos) << text;
    EXPECT_NE(text.find("Rotation = <unknown!>,"), std::string::npos) << text;
    EXPECT_NE(text.find("Rotation = {<unknown!>}"), std::string::npos) << text;
    EXPECT_NE(text.find("Media remaining supported = <really unknown!>,"), std::string::npos) << text;
    EXPECT_NE(text.find("Drag&drop app supported = <really unknown!>,"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 5), "\n}255");

    // Each enumerator must map to its words and to its qualified name; each one is checked on a
    // fresh record.
    struct Case { PrinterConfiguration::Rotation rotation; const char* text; const char* name; };
    const Case kCases[] = {
        {PrinterConfiguration::eNone, "Rotation = None,", "{PrinterConfiguration::eNone}"},
        {PrinterConfiguration::e90Degrees, "Rotation = 90 degrees,", "{PrinterConfiguration::e90Degrees}"},
        {PrinterConfiguration::e180Degrees, "Rotation = 180 degrees,", "{PrinterConfiguration::e180Degrees}"},
        {PrinterConfiguration::e270Degrees, "Rotation = 270 degrees,", "{PrinterConfiguration::e270Degrees}"},
    };
    for (const Case& r : kCases) {
        PrinterConfiguration rotated;
        rotated.rotation = r.rotation;
        EXPECT_NE(Text(rotated).find(r.text), std::string::npos) << r.text;
        EXPECT_NE(Text(rotated).find(r.name), std::string::npos) << r.name;
    }
}

// Keys 0 to 9 cover every attribute that has a label. Each value is its key plus 0.25, so every
// label can be matched to its key; for example, key 8 gives "Paper left offset (points)=8.25".
TEST(PaperConfiguration, TraceLabelsCoverEveryAttribute) {
    PaperConfiguration paper(3, "A", 7);
    for (int key = 0; key <= 9; ++key) paper.attributes[static_cast<PaperAttribute>(key)] = float(key) + 0.25f;
    std::ostringstream out;
    out << paper;
    EXPECT_EQ(out.str(),
              "{id=3 (A/7), attributes: {{Page width (in)=0.25}, {Page height (in)=1.25}, "
              "{Page width (pixels)=2.25}, {Page height (pixels)=3.25}, {Page width (mm tenths)=4.25}, "
              "{Page height (mm tenths)=5.25}, {Paper top offset (points)=6.25}, "
              "{Paper bottom offset (points)=7.25}, {Paper left offset (points)=8.25}, "
              "{Paper right offset (points)=9.25}}}");
    // The first value past the labelled attributes gets the generic label.
    EXPECT_STREQ(PaperAttributeLabel(static_cast<PaperAttribute>(10)), "<really unknown!>");
}
