/*
 * Tests FileNameSpec matching, HeadConfiguration's LUT lookup and construction, and the stream
 * form used for tracing. The matching table runs prefix and extension pairs against names that
 * probe the start, the end, dot placement and case. The lookup test checks that the first entry
 * with an exactly equal id wins, and that a miss throws TSException carrying that id.
 */
#include "Common/Headers/HeadConfiguration.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Common/Headers/TSException.h"

TEST(FileNameSpec, Matches) {
    struct Case { const char* prefix; const char* extension; const char* name; bool matches; };
    const Case kCases[] = {
        {"FW", "bin", "FW1.bin", true},
        {"FW", "bin", "FW12_rev3.bin", true},
        {"FW", "bin", "FW.bin", false},       // nothing between prefix and dot
        {"FW", "bin", "FW1.bin.bak", false},  // extension not at the end
        {"FW", "bin", "XFW1.bin", false},     // prefix not at the start
        {"FW", "bin", "fw1.bin", false},      // case-sensitive prefix
        {"FW", "bin", "FW1.BIN", false},      // case-sensitive extension
        {"FW", "bin", "FW1bin", false},       // no dot
        {"FW", "bin", "FW1.binbin", false},
        {"FW", "bin", "FW1.bin.bin", true},   // the last occurrence counts
        {"FW", "bin", "FW", false},
        {"", "bin", "a.bin", true},
        {"", "bin", ".bin", false},           // only the dot and the extension
        {"", "bin", "", false},
        {"FW", "", "FW", true},               // empty extension: prefix test only
        {"FW", "", "FWanything.x", true},
        {"FW", "", "xFW", false},
        {"", "", "", true},
        {"", "", "whatever", true},
    };
    // "FW1.bin.bin" matches: rfind finds the last ".bin" at index 7, which ends the name and lies
    // past the two-character prefix. "FW.bin" fails because its dot sits at index 2, not beyond
    // the prefix.
    for (const Case& c : kCases) {
        const FileNameSpec spec{c.prefix, c.extension};
        EXPECT_EQ(spec.Matches(c.name), c.matches)
            << "prefix '" << c.prefix << "' extension '" << c.extension << "' name '" << c.name << "'";
    }
}

TEST(HeadConfiguration, GetLutRefTakesFirstExactMatch) {
    HeadConfiguration head("H2");
    head.lutRefs = {{"vivid", "QRNviv"}, {"Gray", "QRNgray"}, {"vivid", "QRNviv2"}};
    EXPECT_EQ(head.GetLutRef("vivid").module, "QRNviv");
    EXPECT_EQ(head.GetLutRef("Gray").module, "QRNgray");

    // Lookup is case-sensitive and compares whole ids, so "gray", "viv" and the empty id all
    // throw.
    for (const char* missing : {"gray", "", "viv"}) {
        try {
            head.GetLutRef(missing);
            ADD_FAILURE() << "found '" << missing << "'";
        } catch (const Tessary::TSException& e) {
            EXPECT_EQ(e.message, std::string("Can't find LUT: ") + missing);
            // GetLutRef passes only a message, and these checks expect an empty file and a zero
            // line with it.
            EXPECT_EQ(e.file, "");
            EXPECT_EQ(e.line, 0);
        }
    }
}

TEST(HeadConfiguration, ConstructedWithIdOnly) {
    const HeadConfiguration head("H1");
    EXPECT_EQ(head.id, "H1");
    EXPECT_TRUE(head.lutRefs.empty());
    EXPECT_TRUE(head.fileNameSpecs.empty());
}

TEST(HeadConfiguration, TraceForm) {
    HeadConfiguration head("H2");
    std::ostringstream empty;
    empty << head;
    // An empty head still prints every brace, and the spec list keeps its leading space.
    EXPECT_EQ(empty.str(), "{Head:H2, Luts: {}, Firmware name specs = { }}");

    head.lutRefs = {{"a", "m1"}, {"b", "m2"}};
    head.fileNameSpecs = {{"FW", "bin"}, {"", "hex"}};
    std::ostringstream full;
    full << head;
    EXPECT_EQ(full.str(),
              "{Head:H2, Luts: {{a/m1} {b/m2} }, Firmware name specs = { "
              "{ prefix='FW', extension='bin' } { prefix='', extension='hex' } }}");
}
