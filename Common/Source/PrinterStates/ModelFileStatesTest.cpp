/*
 * Exercises the printer-model file states end to end. Each test feeds an XML text, usually the
 * fixture below or an edited copy of it, through one of two paths. One is XmlParser with a
 * ModelFileRootState root. The other is the test driver's RunStates, which also exposes the
 * failure a state raised. Edits go through Replace, which changes only the first match, so each
 * search text is chosen to hit one place in the fixture. The checks pin how numbers are read,
 * which elements and units are skipped, which repeated keys keep the first or last value, and what
 * each failure reports.
 */
#include "Common/Source/PrinterStates/ModelFileRootState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Common/Headers/XmlParser.h"
#include "Common/Source/PrinterStates/StateTestDriver.h"

namespace {

// A model file that uses every element and attribute, with the quirks the
// format allows (number notations, skipped units, repeated keys).
const std::string kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<varnel_printing>
  <papers>
    <paper id="0x10" resourceId="0x1F5" name="Postcard 4x6">
      <sizes>
        <size units="inches"><width>4</width><height> 6.0in</height></size>
        <size units="pixels"><width>1248</width><height>1856</height></size>
        <size units="mm_tenths"><width>1016</width><height>1524</height></size>
        <size units="cm"><width>10.2</width></size>
      </sizes>
      <offsets>
        <offset units="points"><top>0</top><left>-1.5</left><bottom>+0.0</bottom><right>1.5e0</right></offset>
        <offset units="inches"><top>bogus</top></offset>
      </offsets>
    </paper>
    <paper id="010" resourceId="502" name="Wallet">
      <sizes><size units="inches"><width>3.5</width><height>5</height><width>2.5</width></size></sizes>
    </paper>
  </papers>
  <printers>
    <printer vid="0x1A2B" pid="1904">
      <icon> pp770.ico </icon>
      <rotate note="ignored"><anything/></rotate>
      <drag-and-drop supported="false"/>
      <mediaRemaining supported="true"/>
      <names>
        <productname resourceId="601">Photo Printer 770</productname>
        <longname resourceId="602">Varnel Photo Printer &amp; Dock</longname>
        <shortname resourceId="603"></shortname>
      </names>
      <paperRefs>
        <paperRef paperId="16" sendToPrinterAs="1" sizeReportedByPrinterAs="4x6"/>
        <paperRef paperId="8" sendToPrinterAs="0x2" sizeReportedByPrinterAs="4x6"/>
        <paperRef paperId="0x10" sendToPrinterAs="9" sizeReportedByPrinterAs="P"/>
      </paperRefs>
      <mediaCapacities>
        <mediaCapacity capacityCodeFromPrinter="1">40</mediaCapacity>
        <mediaCapacity capacityCodeFromPrinter="3">0x14</mediaCapacity>
        <mediaCapacity capacityCodeFromPrinter="1">99</mediaCapacity>
      </mediaCapacities>
      <lutnames default="vivid">
        <lut id="vivid" resourceId="702"/>
        <lut id="Gray" resourceId="701"/>
        <lut id="" resourceId="0x10"/>
        <lut id="vivid" resourceId="999"/>
      </lutnames>
      <heads default="H2">
        <head id="H2">
          <lutmodules>
            <lutmodule lutref="vivid" name="QRNviv"/>
            <lutmodule lutref="Gray" name="QRNgray"/>
            <lutmodule lutref="vivid" name="QRNviv2"/>
          </lutmodules>
          <firmware-file-name-specs>
            <file-name-spec><prefix>FW</prefix><extension>bin</extension></file-name-spec>
            <file-name-spec><extension>hex</extension></file-name-spec>
            <file-name-spec><prefix></prefix></file-name-spec>
          </firmware-file-name-specs>
        </head>
      </heads>
      <future-feature><printer vid="not checked"/></future-feature>
    </printer>
  </printers>
</varnel_printing>
)";

// Replaces only the first occurrence of from. When from is absent, the test is marked failed but
// the text comes back unchanged, so the case still runs and its own checks show the effect.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "fixture lacks: " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

// Parses through the library's entry point with a fresh root state that appends to list. The
// result is the parser's own success flag, which the tests show is false whenever a state raises a
// failure, while printers that ended earlier stay in list.
bool ParseList(const std::string& document, PrinterConfigurationList& list) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(document.data());
    return XmlParser().ParseMemory({bytes, document.size()}, std::make_unique<ModelFileRootState>(list));
}

// Runs the same root state through the test driver instead. Its StateRun tells whether the
// document parsed and, on failure, which message, file, location and code the state raised.
StateRun RunModelStates(const std::string& document, PrinterConfigurationList& list) {
    return RunStates(document, std::make_unique<ModelFileRootState>(list));
}

// Returns NAN for a missing key. Because NAN compares unequal to every float, an EXPECT_EQ against
// a missing attribute fails instead of matching a default zero.
float Attr(const PaperConfiguration& paper, PaperAttribute key) {
    const auto it = paper.attributes.find(key);
    return it == paper.attributes.end() ? NAN : it->second;
}

// Walks the whole fixture once. Ids use C notation: vid 0x1A2B is hex, paper id 0x10 is 16 and
// paper id 010 is octal 8, which is why the papers are looked up as 16 and 8. The icon text is
// kept untrimmed, and the rotate element sets 180 degrees whatever it holds. The future-feature
// element, with its nested printer, is ignored.
TEST(ModelFile, FixtureFillsEveryField) {
    PrinterConfigurationList list;
    ASSERT_TRUE(ParseList(kFixture, list));
    ASSERT_EQ(list.size(), 1u);
    const PrinterConfiguration& c = list[0];
    EXPECT_EQ(c.vendorId, 0x1A2B);
    EXPECT_EQ(c.productId, 1904);
    EXPECT_EQ(c.iconFileName, " pp770.ico ");
    EXPECT_EQ(c.rotation, PrinterConfiguration::e180Degrees);
    EXPECT_EQ(c.dragAndDropSupported, 0);
    EXPECT_EQ(c.mediaRemainingSupported, 1);
    EXPECT_EQ(c.productName, "Photo Printer 770");
    EXPECT_EQ(c.productNameResourceId, 601);
    EXPECT_EQ(c.longName, "Varnel Photo Printer & Dock");  // arrives in pieces around the reference
    EXPECT_EQ(c.longNameResourceId, 602);
    EXPECT_EQ(c.shortName, "");
    EXPECT_EQ(c.shortNameResourceId, 603);

    // Two papers, the postcard as 16 and the wallet as 8; the third paperRef naming 0x10 only
    // repeats 16.
    ASSERT_EQ(c.papers.size(), 2u);
    const PaperConfiguration& postcard = c.papers.at(16);
    EXPECT_EQ(postcard.name, "Postcard 4x6");
    EXPECT_EQ(postcard.resourceId, 0x1F5);
    const std::map<PaperAttribute, float> postcardAttributes{
        {PaperAttribute::ePageWidthInches, 4.0f},     {PaperAttribute::ePageHeightInches, 6.0f},
        {PaperAttribute::ePageWidthPixels, 1248.0f},  {PaperAttribute::ePageHeightPixels, 1856.0f},
        {PaperAttribute::ePageWidthMmTenths, 1016.0f}, {PaperAttribute::ePageHeightMmTenths, 1524.0f},
        {PaperAttribute::eTopOffsetPoints, 0.0f},     {PaperAttribute::eLeftOffsetPoints, -1.5f},
        {PaperAttribute::eBottomOffsetPoints, 0.0f},  {PaperAttribute::eRightOffsetPoints, 1.5f},
    };
    // The cm size and the inches offsets are skipped without being read.
    EXPECT_EQ(postcard.attributes, postcardAttributes);
    const PaperConfiguration& wallet = c.papers.at(8);
    EXPECT_EQ(wallet.name, "Wallet");
    EXPECT_EQ(wallet.resourceId, 502);
    EXPECT_EQ(Attr(wallet, PaperAttribute::ePageWidthInches), 2.5f);  // the later width replaces
    EXPECT_EQ(Attr(wallet, PaperAttribute::ePageHeightInches), 5.0f);
    EXPECT_EQ(wallet.attributes.size(), 2u);

    // Only the first sendToPrinterAs of a paper is kept: 16 gets 1 and the later 9 given through
    // 0x10 is dropped, while 0x2 reads as 2 for paper 8.
    EXPECT_EQ(c.paperIdToPrinterMediaId, (std::map<int, int>{{8, 2}, {16, 1}}));
    // Copying into a vector fixes the order to compare. The two 4x6 entries stay in document
    // order, 16 then 8, with P after them, so repeated size names are all kept.
    const std::vector<std::pair<const std::string, int>> sizes(c.sizeNameToPaperId.begin(), c.sizeNameToPaperId.end());
    EXPECT_EQ(sizes, (std::vector<std::pair<const std::string, int>>{{"4x6", 16}, {"4x6", 8}, {"P", 16}}));
    // Code 1 keeps its first capacity, 40, not the later 99, and 0x14 reads as 20.
    EXPECT_EQ(c.mediaCapacities, (std::map<std::string, int>{{"1", 40}, {"3", 20}}));
    // A decimal resourceId of 0x10 reads as 0; the first table of an id stays.
    EXPECT_EQ(c.luts, (std::map<std::string, int>{{"", 0}, {"Gray", 701}, {"vivid", 702}}));
    EXPECT_EQ(c.defaultLut, "vivid");
    EXPECT_EQ(c.defaultHead, "H2");
    ASSERT_EQ(c.heads.size(), 1u);
    const HeadConfiguration& head = c.heads.at("H2");
    EXPECT_EQ(head.id, "H2");
    // All three lutmodules are kept in order, duplicates included. GetLutRef gives the first one
    // for vivid, and the later QRNviv2 is still reachable by index.
    ASSERT_EQ(head.lutRefs.size(), 3u);
    EXPECT_EQ(head.GetLutRef("vivid").module, "QRNviv");
    EXPECT_EQ(head.lutRefs[2].module, "QRNviv2");
    ASSERT_EQ(head.fileNameSpecs.size(), 2u);  // the empty spec adds nothing
    EXPECT_EQ(head.fileNameSpecs[0].prefix, "FW");
    EXPECT_EQ(head.fileNameSpecs[0].extension, "bin");
    // The second spec has no prefix, which is left empty rather than failing.
    EXPECT_EQ(head.fileNameSpecs[1].prefix, "");
    EXPECT_EQ(head.fileNameSpecs[1].extension, "hex");
}

// Each case edits the fixture and must still parse to exactly one printer, which its check then
// inspects.
TEST(ModelFile, VariationsThatParse) {
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        std::function<void(const PrinterConfiguration&)> check;
        std::string from2 = {};  // a second edit, when the case needs one
        std::string to2 = {};
    };
    // The clamp cases show that C-notation values outside int saturate rather than fail:
    // 0xFFFFFFFFFF gives 2147483647 and -99999999999 gives the minimum int.
    const Case cases[] = {
        {"id with trailing junk", R"(id="010")", R"(id="12abc")",
         [](const PrinterConfiguration& c) {
             // Trailing junk after the digits (12abc) and a leading space ( 12) both read as 12.
             // The second edit moves the Wallet's paperRef to the new id, so its media id 2
             // follows it.
             EXPECT_EQ(c.papers.at(12).name, "Wallet");
             EXPECT_EQ(c.paperIdToPrinterMediaId.at(12), 2);
         },
         R"(paperId="8")", R"(paperId=" 12")"},
        {"no rotate keeps eNone", R"(<rotate note="ignored"><anything/></rotate>)", "",
         [](const PrinterConfiguration& c) { EXPECT_EQ(c.rotation, PrinterConfiguration::eNone); }},
        {"rotate as the last child", "<future-feature>", "<rotate/><future-feature>",
         [](const PrinterConfiguration& c) { EXPECT_EQ(c.rotation, PrinterConfiguration::e180Degrees); }},
        {"empty product name", R"(<productname resourceId="601">Photo Printer 770</productname>)",
         R"(<productname resourceId="12"/>)",
         [](const PrinterConfiguration& c) {
             // A self-closing name yields empty text but still records its resource id.
             EXPECT_EQ(c.productName, "");
             EXPECT_EQ(c.productNameResourceId, 12);
         }},
        {"element inside a name is skipped, the text around it joined", ">Photo Printer 770<",
         ">Photo <b>bold<i/></b>Printer<!-- x --> 770<",
         [](const PrinterConfiguration& c) { EXPECT_EQ(c.productName, "Photo Printer 770"); }},
        {"later head replaces whole", "</heads>",
         R"(<head id="H2"><lutmodules><lutmodule lutref="Gray" name="G2"/></lutmodules></head></heads>)",
         [](const PrinterConfiguration& c) {
             // The second H2 replaces the first entirely rather than merging: one lutRef and no
             // file-name specs remain.
             ASSERT_EQ(c.heads.at("H2").lutRefs.size(), 1u);
             EXPECT_EQ(c.heads.at("H2").lutRefs[0].module, "G2");
             EXPECT_TRUE(c.heads.at("H2").fileNameSpecs.empty());
         }},
        {"second mediaCapacities replaces the first", "</mediaCapacities>",
         R"(</mediaCapacities><mediaCapacities><mediaCapacity capacityCodeFromPrinter="2"> 10 </mediaCapacity></mediaCapacities>)",
         [](const PrinterConfiguration& c) {
             // The earlier mediaCapacities map is dropped whole, and the spaces around 10 are
             // accepted.
             EXPECT_EQ(c.mediaCapacities, (std::map<std::string, int>{{"2", 10}}));
         }},
        {"empty defaults", R"(<heads default="H2">)", R"(<heads default="">)",
         [](const PrinterConfiguration& c) { EXPECT_EQ(c.defaultHead, ""); }},
        {"huge C-notation numbers clamp", R"(pid="1904")", R"(pid="0xFFFFFFFFFF")",
         [](const PrinterConfiguration& c) { EXPECT_EQ(c.productId, 2147483647); }},
        {"negative C-notation numbers clamp", R"(pid="1904")", R"(pid="-99999999999")",
         [](const PrinterConfiguration& c) { EXPECT_EQ(c.productId, -2147483647 - 1); }},
        {"unknown attributes are ignored", R"(<paperRef paperId="16")", R"(<paperRef extra="1" paperId="16")",
         [](const PrinterConfiguration& c) { EXPECT_EQ(c.papers.size(), 2u); }},
    };
    // Each case starts from a fresh list and the untouched fixture; the optional second edit
    // applies to the already edited text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterConfigurationList list;
        std::string document = Replace(kFixture, c.from, c.to);
        if (!c.from2.empty()) document = Replace(document, c.from2, c.to2);
        ASSERT_TRUE(ParseList(document, list));
        ASSERT_EQ(list.size(), 1u);
        c.check(list[0]);
    }
}

// Each document parses without error yet adds no printer. The three cases are a root of another
// name, the expected root placed in a default namespace, and printers with no root around them.
TEST(ModelFile, OtherDocumentElementsYieldNoPrinters) {
    const std::string cases[] = {
        Replace(Replace(kFixture, "<varnel_printing>", "<printing>"), "</varnel_printing>", "</printing>"),
        Replace(kFixture, "<varnel_printing>", R"(<varnel_printing xmlns="urn:varnel">)"),
        "<printers><printer vid='1' pid='2'/></printers>",
    };
    for (const auto& document : cases) {
        PrinterConfigurationList list;
        EXPECT_TRUE(ParseList(document, list));
        EXPECT_TRUE(list.empty());
    }
}

// Each row changes the fixture once; the state names the failure.
TEST(ModelFile, FailuresCarryTheirMessageAndLine) {
    struct Case {
        std::string from;
        std::string to;
        std::string message;
        int line;
    };
    // Most paper and printer-id checks share this one message, so only the location tells them
    // apart.
    const std::string generic = "An exception occurred";
    // The rows show what each check rejects. Removing the id, an empty name, or an id of one space
    // all fail the same paper check. A second paper reusing id 16 fails only when it ends. An
    // empty capacity code fails like a missing one. nan, infinities, hex floats and 1e39 are
    // refused as paper values. A shortname resourceId of 99999999999 fails, so decimal reading
    // rejects overflow where C notation clamps.
    const Case cases[] = {
        {R"(id="0x10" resourceId)", "resourceId", generic, 873},
        {R"(name="Postcard 4x6")", R"(name="")", generic, 873},
        {R"(id="0x10")", R"(id=" ")", generic, 873},
        {R"(resourceId="502")", R"(resourceId="x")", generic, 873},
        {R"(id="010")", R"(id="16")", "Failed to add paper configuration to the current set!", 819},
        {R"(<size units="pixels">)", "<size>", generic, 707},
        {R"(<offset units="points">)", "<offset>", generic, 780},
        {"<width>3.5</width>", "<width>wide</width>", generic, 642},
        {"<width>3.5</width>", "<width></width>", generic, 642},
        {"<width>3.5</width>", "<width>nan</width>", generic, 642},
        {"<width>3.5</width>", "<width>inf</width>", generic, 642},
        {"<width>3.5</width>", "<width>-infinity</width>", generic, 642},
        {"<width>3.5</width>", "<width>0x1p3</width>", generic, 642},
        {"<width>3.5</width>", "<width>1e39</width>", generic, 642},
        {"<top>0</top>", "<top>.</top>", generic, 642},
        {R"(vid="0x1A2B")", R"(vid="")", generic, 643},
        {R"( pid="1904")", "", generic, 643},
        {R"(vid="0x1A2B")", R"(vid="zz")", generic, 643},
        {R"(<heads default="H2">)", "<heads>", generic, 589},
        {R"(<lutnames default="vivid">)", "<lutnames>", generic, 589},
        {R"(<drag-and-drop supported="false"/>)", R"(<drag-and-drop supported="True"/>)",
         R"(Unexpected value for "supported" (should be boolean)!)", 412},
        {R"(<mediaRemaining supported="true"/>)", "<mediaRemaining/>", R"(Missing "supported" attribute!)", 416},
        {R"(<longname resourceId="602">)", R"(<longname resourceId="x">)",
         "No/invalid value for one or more attributes on <longname>", 359},
        {R"(<shortname resourceId="603">)", R"(<shortname resourceId="99999999999">)",
         "No/invalid value for one or more attributes on <shortname>", 359},
        {R"(<productname resourceId="601">)", "<productname>",
         "No/invalid value for one or more attributes on <productname>", 359},
        {R"(paperId="16" )", "", R"(Missing "paperId" attribute!)", 478},
        {R"(paperId="16")", R"(paperId="q")", R"(Unexpected "paperId" attribute value (should be integer)!)", 440},
        {R"(paperId="16")", R"(paperId="32")", "Paper ID is unknown!", 446},
        {R"(sendToPrinterAs="1")", R"(sendToPrinterAs="z")",
         R"(Unexpected "sendToPrinterAs" attribute value (should be integer)!)", 463},
        {R"(capacityCodeFromPrinter="3")", R"(capacityCodeFromPrinter="")",
         R"(Missing "capacityCodeFromPrinter" attribute!)", 520},
        {R"(capacityCodeFromPrinter="3")", "", R"(Missing "capacityCodeFromPrinter" attribute!)", 520},
        {">0x14<", ">forty<", "Invalid data for a <mediaCapacity> element", 496},
        {R"(<lut id="Gray" resourceId="701"/>)", R"(<lut id="Gray"/>)",
         "No/invalid value for one or more attributes on <lut>", 325},
        {R"(<lut id="Gray" resourceId="701"/>)", R"(<lut resourceId="701"/>)",
         "No/invalid value for one or more attributes on <lut>", 325},
        {R"(<head id="H2">)", "<head>", "No/invalid value for name on <head>", 291},
        {R"(<lutmodule lutref="Gray" name="QRNgray"/>)", R"(<lutmodule lutref="Gray"/>)",
         "No/invalid value for LUT or module name in <lutmodule>", 211},
        {R"(<lutmodule lutref="Gray" name="QRNgray"/>)", R"(<lutmodule name="QRNgray"/>)",
         "No/invalid value for LUT or module name in <lutmodule>", 211},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        const std::string document = Replace(kFixture, c.from, c.to);
        PrinterConfigurationList list;
        const StateRun run = RunModelStates(document, list);
        EXPECT_FALSE(run.parsed);
        ASSERT_TRUE(run.failure.has_value());
        EXPECT_EQ(run.failure->message, c.message);
        EXPECT_EQ(run.failure->line, c.line);
        EXPECT_EQ(run.failure->file, "PrinterStates");
        EXPECT_EQ(run.failure->code, 200);
        // The library's own parse fails the same input, before the printer ends.
        PrinterConfigurationList viaParser;
        EXPECT_FALSE(ParseList(document, viaParser));
        EXPECT_TRUE(viaParser.empty());
    }
}

// Moves the whole papers block after printers. The paperRef then finds no paper, since a paper
// enters the shared set only when its element ends.
TEST(ModelFile, PapersMustEndBeforeTheyAreReferenced) {
    const size_t papersStart = kFixture.find("  <papers>");
    // 10 is the length of the closing papers tag plus its newline, so the cut runs from the
    // block's indentation through its line break.
    const size_t papersEnd = kFixture.find("</papers>\n") + 10;
    std::string papers = kFixture.substr(papersStart, papersEnd - papersStart);
    std::string moved = kFixture;
    moved.erase(papersStart, papersEnd - papersStart);
    moved = Replace(moved, "</varnel_printing>", papers + "</varnel_printing>");
    PrinterConfigurationList list;
    const StateRun run = RunModelStates(moved, list);
    ASSERT_TRUE(run.failure.has_value());
    EXPECT_EQ(run.failure->message, "Paper ID is unknown!");
    EXPECT_EQ(run.failure->line, 446);
}

// Printers 1 and 2 are appended as their end tags pass. Printer 3 fails on supported="maybe"
// before its end, so neither it nor printer 4 reaches the list, and the parse still reports
// failure.
TEST(ModelFile, FailureInTheThirdPrinterKeepsTheFirstTwo) {
    const std::string document = R"(<varnel_printing><printers>
        <printer vid="1" pid="1"><icon>a</icon></printer>
        <printer vid="2" pid="2"/>
        <printer vid="3" pid="3"><mediaRemaining supported="maybe"/></printer>
        <printer vid="4" pid="4"/>
      </printers></varnel_printing>)";
    PrinterConfigurationList list;
    EXPECT_FALSE(ParseList(document, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].iconFileName, "a");
    EXPECT_EQ(list[1].vendorId, 2);
}

// Text must narrow to one byte per character. The same multi-byte character fails even in ignored
// text, in a skipped attribute and in a skipped element name. A character beyond the BMP fails
// inside a name. Only the last case parses, and its UTF-8 pair is stored as the single byte 0xD7.
TEST(ModelFile, TextThatCannotNarrowFailsEverywhere) {
    const std::string cases[] = {
        Replace(kFixture, "<future-feature>", "<future-feature>\xC4\x80"),                  // ignored text
        Replace(kFixture, R"(<anything/>)", "<anything a='\xC4\x80'/>"),                     // skipped attribute
        Replace(kFixture, R"(<anything/>)", "<any\xC4\x80thing/>"),                          // skipped name
        Replace(kFixture, ">Photo Printer 770<", ">Photo \xF0\x9F\x96\xA8 770<"),            // beyond the BMP
        Replace(kFixture, "Postcard 4x6", "Postcard 4\xC3\x97" "6"),                        // U+00D7 is fine
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        PrinterConfigurationList list;
        // Only index 4 is expected to succeed.
        EXPECT_EQ(ParseList(cases[i], list), i == 4) << i;
    }
    PrinterConfigurationList list;
    ASSERT_TRUE(ParseList(cases[4], list));
    EXPECT_EQ(list[0].papers.at(16).name, "Postcard 4\xD7" "6");
}

// Files written on Windows often declare the code page they were saved in,
// and may name a text once as an internal entity.
TEST(ModelFile, WindowsCodePageAndInternalEntitiesRead) {
    // Declares a single-byte code page and writes a paper name in raw code-page bytes, which
    // arrive unchanged as narrow text. Nested internal entities, model built from maker, expand in
    // both element text and attribute values.
    std::string document = Replace(kFixture, R"(encoding="UTF-8")", R"(encoding="windows-1252")");
    document = Replace(document, "Postcard 4x6", "Carte \xE9t\xE9");
    document = Replace(document, "<varnel_printing>",
                       "<!DOCTYPE varnel_printing [<!ENTITY maker 'Varnel'><!ENTITY model '&maker; Photo Printer'>]>\n"
                       "<varnel_printing>");
    document = Replace(document, ">Photo Printer 770<", ">&model; 770<");
    document = Replace(document, R"(name="Wallet")", R"(name="&maker; Wallet")");
    PrinterConfigurationList list;
    ASSERT_TRUE(ParseList(document, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].papers.at(16).name, "Carte \xE9t\xE9");
    EXPECT_EQ(list[0].papers.at(8).name, "Varnel Wallet");
    EXPECT_EQ(list[0].productName, "Varnel Photo Printer 770");
    // The code page's 0x80 is the euro sign, which no narrow text holds; a
    // byte the code page leaves undefined is not a character at all.
    for (const char* bad : {"Carte \x80", "Carte \x81"}) {
        PrinterConfigurationList refused;
        EXPECT_FALSE(ParseList(Replace(document, "Carte \xE9t\xE9", bad), refused)) << bad;
    }
}

// Each document is malformed or incomplete: empty input, half the fixture, an unclosed names
// element, a bare ampersand, a declaration with no root, and a root that is never closed.
TEST(ModelFile, BrokenDocumentsFail) {
    const std::string cases[] = {
        "",
        kFixture.substr(0, kFixture.size() / 2),
        Replace(kFixture, "</names>", ""),
        Replace(kFixture, "&amp;", "&"),
        "<?xml version='1.0'?>",
        "<varnel_printing><printers><printer vid='1' pid='2'/></printers>",
    };
    for (const auto& document : cases) {
        PrinterConfigurationList list;
        EXPECT_FALSE(ParseList(document, list));
    }
    // The same document whole, behind a byte-order mark, is fine.
    PrinterConfigurationList list;
    // The printer has no children, yet it is still appended with only its two ids filled.
    EXPECT_TRUE(ParseList("\xEF\xBB\xBF<varnel_printing><printers><printer vid='1' pid='2'/></printers></varnel_printing>", list));
    EXPECT_EQ(list.size(), 1u);
}

}  // namespace
