/*
 * Tests the identifier-file states by parsing a fixture and variants of it that each carry one
 * edit. Parse runs the public XmlParser and reports only success. RunStates, from the test driver,
 * also exposes the thrown failure's message, line, file and code. Replace edits the first
 * occurrence of a snippet, so each case changes exactly one spot.
 */
#include "Common/Source/PrinterStates/IdFileRootState.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Headers/XmlParser.h"
#include "Common/Source/PrinterStates/StateTestDriver.h"

namespace {

// Besides valid entries, the fixture holds an entry of the wrong kind in each list, a second
// vendor-ids list and an unknown notes element. None of these may break parsing.
const std::string kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<ids>
  <vendor-ids>
    <vendor id="0x1F"><name>Varnel</name><name>VARNEL CORP</name></vendor>
    <product><name>wrong list, no id: skipped</name></product>
  </vendor-ids>
  <product-ids>
    <product id="1904"><name>Photo Printer 770</name></product>
    <product id="03560"><name> PP770 </name><name></name></product>
    <vendor id="bad"><name>skipped too</name></vendor>
  </product-ids>
  <vendor-ids>
    <vendor id="31abc"><name>Varnel Inc.</name><name>Photo Printer 770</name></vendor>
  </vendor-ids>
  <notes><name>skipped</name></notes>
</ids>
)";

// A missing snippet records a non-fatal failure and returns the text unchanged, so a stale case
// shows up instead of silently testing the unedited fixture.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "fixture lacks: " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

bool Parse(const std::string& document, IdMap& vendors, IdMap& products) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(document.data());
    // Both maps are filled through references, so callers can inspect them even when this returns
    // false.
    return XmlParser().ParseMemory({bytes, document.size()}, std::make_unique<IdFileRootState>(vendors, products));
}

TEST(IdFile, FixtureFillsBothMaps) {
    IdMap vendors;
    IdMap products;
    ASSERT_TRUE(Parse(kFixture, vendors, products));
    // One id may carry several names, across several entries; a name may be
    // both a vendor and a product.
    EXPECT_EQ(vendors, (IdMap{{"Photo Printer 770", 31}, {"VARNEL CORP", 31}, {"Varnel", 31}, {"Varnel Inc.", 31}}));
    // Names keep their blanks; an empty name is a key too.
    EXPECT_EQ(products, (IdMap{{"", 1904}, {" PP770 ", 1904}, {"Photo Printer 770", 1904}}));
}

// A document element that isn't ids, or ids in a namespace, still parses successfully but leaves
// both maps empty.
TEST(IdFile, OtherDocumentElementsYieldNothing) {
    const std::string cases[] = {
        "<vendor-ids><vendor id='1'><name>a</name></vendor></vendor-ids>",
        Replace(kFixture, "<ids>", "<ids xmlns='urn:x'>"),
    };
    for (const auto& document : cases) {
        IdMap vendors;
        IdMap products;
        EXPECT_TRUE(Parse(document, vendors, products));
        EXPECT_TRUE(vendors.empty());
        EXPECT_TRUE(products.empty());
    }
}

TEST(IdFile, FailuresCarryTheirMessageAndLine) {
    struct Case {
        std::string from;
        std::string to;
        std::string message;
        int line;
    };
    // The first duplicate reuses a vendor name from the first list. The second turns the empty
    // product name into a name that product-ids already maps to 1904.
    const Case cases[] = {
        {R"(<vendor id="0x1F">)", R"(<vendor id="">)", R"(Missing or invalid "id" value for the <vendor> element)", 152},
        {R"(<vendor id="0x1F">)", R"(<vendor id=" ">)", R"(Missing or invalid "id" value for the <vendor> element)", 152},
        {R"(<vendor id="0x1F">)", "<vendor>", R"(Missing or invalid "id" value for the <vendor> element)", 152},
        {R"(<product id="1904">)", R"(<product id="-">)", R"(Missing or invalid "id" value for the <product> element)",
         152},
        {"<name>Varnel Inc.</name>", "<name>Varnel</name>", "Duplicate mapping identified for Varnel", 94},
        {"<name></name>", "<name>Photo Printer 770</name>", "Duplicate mapping identified for Photo Printer 770", 94},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        const std::string document = Replace(kFixture, c.from, c.to);
        IdMap vendors;
        IdMap products;
        const StateRun run = RunStates(document, std::make_unique<IdFileRootState>(vendors, products));
        EXPECT_FALSE(run.parsed);
        ASSERT_TRUE(run.failure.has_value());
        EXPECT_EQ(run.failure->message, c.message);
        EXPECT_EQ(run.failure->line, c.line);
        // File and code are the same for every case here; only the message and line vary.
        EXPECT_EQ(run.failure->file, "PrinterStates");
        EXPECT_EQ(run.failure->code, 200);
        IdMap v2;
        IdMap p2;
        // A fresh parse through XmlParser checks that the public result also reports the failure.
        EXPECT_FALSE(Parse(document, v2, p2));
    }
}

// The failure hits the last vendor list, so product-ids and the first vendor list are already
// committed: three products and VARNEL CORP remain.
TEST(IdFile, NamesBeforeAFailureStayCommitted) {
    IdMap vendors;
    IdMap products;
    EXPECT_FALSE(Parse(Replace(kFixture, "<name>Varnel Inc.</name>", "<name>Varnel</name>"), vendors, products));
    EXPECT_EQ(vendors.count("VARNEL CORP"), 1u);
    EXPECT_EQ(products.size(), 3u);
}

TEST(IdFile, BrokenDocumentsFail) {
    // Cases are an empty document, the fixture cut at 200 characters, byte sequences inserted into
    // a name and into an attribute, and a mismatched end tag.
    const std::string cases[] = {
        "",
        kFixture.substr(0, 200),
        Replace(kFixture, "<name>Varnel</name>", "<name>Var\xC4\x80nel</name>"),
        Replace(kFixture, "<notes>", "<notes a='\xE2\x82\xAC'>"),
        Replace(kFixture, "</vendor>", "</vendors>"),
    };
    for (const auto& document : cases) {
        IdMap vendors;
        IdMap products;
        EXPECT_FALSE(Parse(document, vendors, products));
    }
}

}  // namespace
