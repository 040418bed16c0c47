/*
 * Tests the configuration lookup against the shipped model and identifier files, and against
 * hand-edited variants of them, under a scoped machine root. Before each test the fixture installs
 * both files into the root's system32 folder, and Install rewrites a file within a test. A
 * sentinel record checks that failed lookups leave the caller's configuration alone. The cases
 * cover the fixed device ID and the simulated printer's own answer, IDs that do not resolve,
 * broken files, the first match winning, and failed loads being cleared. A closing test covers
 * XmlFileSource's copy and narrowing.
 */
#include "Common/Headers/ConfigurationLookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/Headers/DeviceId.h"
#include "Common/Headers/TSException.h"
#include "Machine/devices/printer/SimPrinter.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

// The printer this system serves, as the shipped files describe it.
constexpr int kVendorId = 0x7A51;
constexpr int kProductId = 0x6C02;
// Only MFG and MDL decide the lookup; PHD names the print head and CCP a capacity code.
constexpr const char* kDeviceId = "MFG:Varnel;CMD:VPP;MDL:Photo Printer 770;CLS:PRINTER;PHD:H770B;CCP:1;PUR:37;";

// What the simulated printer answers as its device ID, as it comes out of the box.
std::string PrintersOwnDeviceId() { return Printer::SimPrinter::Create()->DeviceId(); }

// Windows paths; the scoped root maps C:\WINDOWS\system32 to System(), where Install writes.
const XmlFileSource kModelFile(u"C:\\WINDOWS\\system32\\QRN.xml");
const XmlFileSource kIdFile(u"C:\\WINDOWS\\system32\\QRNIDs.xml");

std::string ReadData(const char* name) {
    std::ifstream in(std::filesystem::path(QRN_DATA_DIR) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first occurrence only. A missing pattern fails the test but returns the text
// unchanged, so the remaining cases still run.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

class ConfigurationLookup : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(System());
        Install("QRN.xml", ReadData("QRN.xml"));
        Install("QRNIDs.xml", ReadData("QRNIDs.xml"));
    }
    std::filesystem::path System() const { return m_root.drive() / "WINDOWS" / "system32"; }
    void Install(const char* name, const std::string& content) { std::ofstream(System() / name) << content; }

    ScopedMachineRoot m_root;
};

// A record no lookup can produce, to show that a failed lookup leaves it alone.
PrinterConfiguration Sentinel() {
    // Ids 1 and 2 match no shipped printer, and the one lookup table lets a check on luts' size
    // catch any overwrite.
    PrinterConfiguration c(1, 2, "untouched", "untouched", "untouched");
    c.luts["x"] = 1;
    return c;
}

TEST_F(ConfigurationLookup, TheShippedFilesDescribeThePrinter) {
    PrinterConfiguration c;
    ASSERT_TRUE(LoadPrinterConfigurationForDeviceId(kDeviceId, kModelFile, kIdFile, c));
    EXPECT_EQ(c.vendorId, kVendorId);
    EXPECT_EQ(c.productId, kProductId);
    EXPECT_EQ(c.productName, "Photo Printer 770");
    EXPECT_EQ(c.longName, "Varnel Photo Printer 770");
    EXPECT_EQ(c.shortName, "PP770");
    EXPECT_EQ(c.productNameResourceId, 901);
    EXPECT_EQ(c.rotation, PrinterConfiguration::e180Degrees);
    EXPECT_EQ(c.mediaRemainingSupported, 1);
    EXPECT_EQ(c.dragAndDropSupported, 1);
    EXPECT_EQ(c.iconFileName, "QRN770.ico");

    // Two tables, so the stored colour choices 0 and 1 are tables, 2 is no
    // correction and 3 greyscale; the default is choice 0.
    EXPECT_EQ(c.GetLutNames(), (std::set<std::string>{"natural", "vivid"}));
    EXPECT_EQ(c.GetDefaultLut(), "natural");
    // The default table is the first of the sorted names.
    EXPECT_EQ(*c.GetLutNames().begin(), c.GetDefaultLut());
    // Every head has a module for every table, and the device ID's head exists.
    EXPECT_EQ(c.GetDefaultHead().id, "H770A");
    for (const auto& [id, head] : c.heads) {
        for (const auto& lut : c.GetLutNames()) EXPECT_FALSE(head.GetLutRef(lut).module.empty()) << id << lut;
        ASSERT_EQ(head.fileNameSpecs.size(), 1u);
        // Each head has a single file name pattern, which accepts the name "FW_<head
        // id>_0102.bin".
        EXPECT_TRUE(head.fileNameSpecs[0].Matches("FW_" + id + "_0102.bin")) << id;
    }
    DeviceId device;
    ASSERT_TRUE(device.Parse(kDeviceId));
    char head[255];
    ASSERT_TRUE(device.GetPrintHead(head, sizeof head));
    // The fixed device ID names head H770B, which is not the default head H770A; the test checks
    // that head's module for the vivid table.
    EXPECT_EQ(c.GetHead(head).GetLutRef("vivid").module, "QRNvivK2");
}

TEST_F(ConfigurationLookup, TheShippedFilesKnowThePrinterAsItAnswers) {
    // The device ID the printer really sends: its model is found, and its
    // head is one of the model's, with a table for every colour choice.
    const std::string id = PrintersOwnDeviceId();
    PrinterConfiguration c;
    ASSERT_TRUE(LoadPrinterConfigurationForDeviceId(id.c_str(), kModelFile, kIdFile, c)) << id;
    DeviceId device;
    ASSERT_TRUE(device.Parse(id.c_str()));
    char head[255];
    ASSERT_TRUE(device.GetPrintHead(head, sizeof head));
    HeadConfiguration printersHead;
    ASSERT_NO_THROW(printersHead = c.GetHead(head)) << head;
    // The head the simulated printer reports is the model's default head.
    EXPECT_EQ(printersHead.id, c.GetDefaultHead().id);
    for (const auto& lut : c.GetLutNames()) EXPECT_FALSE(printersHead.GetLutRef(lut).module.empty()) << lut;

    // The capacities agree with the device ID's own capacity codes.
    for (int code = 1; code <= 3; ++code) {
        DeviceId pack;
        ASSERT_TRUE(pack.Parse(("MFG:Varnel;MDL:Photo Printer 770;CCP:" + std::to_string(code) + ";").c_str()));
        int16_t prints = 0;
        ASSERT_TRUE(pack.GetCapacity(&prints));
        EXPECT_EQ(c.mediaCapacities.at(std::to_string(code)), prints) << code;
    }

    // The papers are the two page geometries of the job stream, both 4 x 6 in.
    struct Geometry {
        int mediaId;
        float widthPixels;
        float heightPixels;
    };
    // Indexed by the printer media id, which is 0 or 1.
    const Geometry geometries[] = {{0, 1248, 1856}, {1, 1100, 1635}};
    ASSERT_EQ(c.papers.size(), 2u);
    for (const auto& [id, paper] : c.papers) {
        const int media = c.paperIdToPrinterMediaId.at(id);
        ASSERT_TRUE(media == 0 || media == 1);
        const Geometry& g = geometries[media];
        const auto& a = paper.attributes;
        EXPECT_EQ(a.at(PaperAttribute::ePageWidthPixels), g.widthPixels);
        EXPECT_EQ(a.at(PaperAttribute::ePageHeightPixels), g.heightPixels);
        EXPECT_EQ(a.at(PaperAttribute::ePageWidthInches), 4.0f);
        EXPECT_EQ(a.at(PaperAttribute::ePageHeightInches), 6.0f);
        EXPECT_EQ(a.at(PaperAttribute::ePageWidthMmTenths), 1016.0f);
        EXPECT_EQ(a.at(PaperAttribute::ePageHeightMmTenths), 1524.0f);
        // At 300 dpi the pixels cover the sheet less its offsets (a negative offset bleeds).
        const float width = 4.0f - (a.at(PaperAttribute::eLeftOffsetPoints) + a.at(PaperAttribute::eRightOffsetPoints)) / 72;
        const float height = 6.0f - (a.at(PaperAttribute::eTopOffsetPoints) + a.at(PaperAttribute::eBottomOffsetPoints)) / 72;
        EXPECT_NEAR(width * 300, g.widthPixels, 0.01) << paper.name;
        EXPECT_NEAR(height * 300, g.heightPixels, 0.01) << paper.name;
    }
    // Both papers carry the size name "4x6".
    EXPECT_EQ(c.sizeNameToPaperId.count("4x6"), 2u);
}

TEST_F(ConfigurationLookup, DeviceIdsThatDoNotResolve) {
    struct Case {
        const char* what;
        std::string deviceId;
    };
    // Differences in maker, model or case, a missing field, an empty ID and an over-long maker
    // must all fail.
    const Case cases[] = {
        {"another model", "MFG:Varnel;MDL:Photo Printer 990;"},
        {"another maker", "MFG:Other;MDL:Photo Printer 770;"},
        {"maker in another case", "MFG:VARNEL;MDL:Photo Printer 770;"},
        {"model in another case", "MFG:Varnel;MDL:photo printer 770;"},
        {"no model", "MFG:Varnel;"},
        {"no maker", "MDL:Photo Printer 770;"},
        {"empty", ""},
        {"maker too long for its buffer", "MFG:" + std::string(255, 'V') + ";MDL:Photo Printer 770;"},
    };
    for (const auto& c : cases) {
        PrinterConfiguration config = Sentinel();
        EXPECT_FALSE(LoadPrinterConfigurationForDeviceId(c.deviceId.c_str(), kModelFile, kIdFile, config)) << c.what;
        EXPECT_EQ(config.productName, "untouched") << c.what;
        // One table left means the sentinel was not overwritten.
        EXPECT_EQ(config.luts.size(), 1u) << c.what;
    }
    PrinterConfiguration config = Sentinel();
    EXPECT_FALSE(LoadPrinterConfigurationForDeviceId(nullptr, kModelFile, kIdFile, config));
    // A blank the device ID parser trims does not stop the match.
    EXPECT_TRUE(LoadPrinterConfigurationForDeviceId("MFG: Varnel ;MDL:Photo Printer 770", kModelFile, kIdFile, config));
}

TEST_F(ConfigurationLookup, FilesThatDoNotServe) {
    const std::string model = ReadData("QRN.xml");
    const std::string ids = ReadData("QRNIDs.xml");
    struct Case {
        const char* what;
        std::string modelFile;
        std::string idFile;
    };
    const Case cases[] = {
        {"model file fails to parse though the ids matched", Replace(model, "</printers>", ""), ids},
        {"model file fails after the printer ended", Replace(model, "</printers>", "</printers><papers><paper/></papers>"),
         ids},
        {"model file without the ids", Replace(model, R"(pid="0x6C02")", R"(pid="0x6C03")"), ids},
        {"identifier file broken", model, ids.substr(0, ids.size() - 8)},
        {"identifier file with a duplicate", model,
         Replace(ids, "</vendor-ids>", "<vendor id='1'><name>Varnel</name></vendor></vendor-ids>")},
        {"empty files", "", ""},
    };
    for (const auto& c : cases) {
        Install("QRN.xml", c.modelFile);
        Install("QRNIDs.xml", c.idFile);
        PrinterConfiguration config = Sentinel();
        EXPECT_FALSE(LoadPrinterConfigurationForDeviceId(kDeviceId, kModelFile, kIdFile, config)) << c.what;
        EXPECT_EQ(config.productName, "untouched") << c.what;
    }
    // With no model file, the ids still resolve but the parse fails.
    std::filesystem::remove(System() / "QRN.xml");
    Install("QRNIDs.xml", ids);
    PrinterConfiguration config = Sentinel();
    EXPECT_FALSE(LoadPrinterConfiguration(kModelFile, kIdFile, "Varnel", "Photo Printer 770", config));
    EXPECT_EQ(config.productName, "untouched");
}

TEST_F(ConfigurationLookup, TheFirstPrinterWithTheIdsWins) {
    // "0x5" and "06" read as 5 and 6, so the second printer carries the same ids as the first.
    const std::string twoPrinters = R"(<varnel_printing><printers>
        <printer vid="5" pid="6"><names><productname resourceId="1">first</productname></names></printer>
        <printer vid="0x5" pid="06"><names><productname resourceId="2">second</productname></names></printer>
        <printer vid="5" pid="7"><names><productname resourceId="3">other</productname></names></printer>
      </printers></varnel_printing>)";
    Install("QRN.xml", twoPrinters);
    PrinterConfiguration config;
    ASSERT_TRUE(FindPrinterConfiguration(kModelFile, 5, 6, config));
    EXPECT_EQ(config.productName, "first");
    ASSERT_TRUE(FindPrinterConfiguration(kModelFile, 5, 7, config));
    EXPECT_EQ(config.productName, "other");
    // A failed find leaves the record from the last good find.
    EXPECT_FALSE(FindPrinterConfiguration(kModelFile, 6, 5, config));
    EXPECT_EQ(config.productName, "other");
    PrinterConfigurationList list;
    ASSERT_TRUE(LoadPrinterConfigurations(kModelFile, list));
    // All three printers load, the duplicate ids included.
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(ConfigurationLookup, FailedLoadsLeaveNothingHalfRead) {
    // Two printers end before the failure, and the vendor before the duplicate.
    Install("QRN.xml", R"(<varnel_printing><printers><printer vid="1" pid="1"/><printer vid="2" pid="2"/>
                          <printer vid="3" pid="x"/></printers></varnel_printing>)");
    Install("QRNIDs.xml", R"(<ids><vendor-ids><vendor id="1"><name>a</name><name>a</name></vendor></vendor-ids></ids>)");
    // Pre-filled with four records, so the check shows the failed load cleared them.
    PrinterConfigurationList list(4);
    EXPECT_FALSE(LoadPrinterConfigurations(kModelFile, list));
    EXPECT_TRUE(list.empty());
    std::map<std::string, int> vendors{{"stale", 1}};
    std::map<std::string, int> products{{"stale", 1}};
    EXPECT_FALSE(LoadPrinterIds(kIdFile, vendors, products));
    EXPECT_TRUE(vendors.empty());
    EXPECT_TRUE(products.empty());
    // A good load replaces what the maps held.
    Install("QRNIDs.xml", ReadData("QRNIDs.xml"));
    vendors = {{"stale", 1}};
    ASSERT_TRUE(LoadPrinterIds(kIdFile, vendors, products));
    EXPECT_EQ(vendors, (std::map<std::string, int>{{"Varnel", kVendorId}}));
    EXPECT_EQ(products, (std::map<std::string, int>{{"Photo Printer 770", kProductId}}));
}

// The source keeps its own copy: changing the caller's string later does not reach it. U+00E9
// narrows to byte 0xE9, U+0100 throws, and a null path gives "".
TEST(XmlFileSourceTest, KeepsItsOwnCopyOfThePath) {
    std::u16string path = u"C:\\WINDOWS\\system32\\QRN.xml";
    const XmlFileSource source(path.c_str());
    path[0] = u'D';
    EXPECT_EQ(std::u16string(source.GetWidePath()), u"C:\\WINDOWS\\system32\\QRN.xml");
    EXPECT_EQ(source.GetPath(), "C:\\WINDOWS\\system32\\QRN.xml");
    EXPECT_EQ(XmlFileSource(u"C:\\caf\u00E9").GetPath(), "C:\\caf\xE9");
    EXPECT_THROW(XmlFileSource(u"C:\\\u0100").GetPath(), Tessary::TSException);
    EXPECT_EQ(XmlFileSource(nullptr).GetPath(), "");
}

}  // namespace
