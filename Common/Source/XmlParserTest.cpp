#include "Common/Headers/XmlParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Common/Headers/ParserException.h"
#include "Common/Headers/SaxContentHandler.h"
#include "Platform/com/ComApi.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/sax/Sax.h"

namespace {

// What the probe states saw, one line per call.
struct Log {
    std::vector<std::string> lines;
    int rootDisposals = 0;
};

// Accepts every child except those named skip*; a child named text* is a
// text state; throw* fails at the start tag, endthrow* at the end tag.
class Probe : public ContainerState {
public:
    Probe(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~Probe() override {
        if (m_name == "#root") ++m_log.rootDisposals;
    }

    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override {
        std::string line = "create " + name;
        for (const auto& [key, value] : attributes) line += " " + key + "=" + value;
        m_log.lines.push_back(line);
        if (name.rfind("throw", 0) == 0) throw Tessary::ParserException("refused", "PrinterStates", 1);
        if (name.rfind("skip", 0) == 0) return nullptr;
        if (name.rfind("text", 0) == 0) return std::make_unique<Text>(m_log, name).release();
        return std::make_unique<Probe>(m_log, name).release();
    }
    void End() override {
        m_log.lines.push_back("end " + m_name);
        if (m_name.rfind("endthrow", 0) == 0) throw Tessary::ParserException("refused", "PrinterStates", 2);
        DisposableState::End();
    }
    void Abort() override {
        m_log.lines.push_back("abort " + m_name);
        DisposableState::Abort();
    }

private:
    class Text : public TextState {
    public:
        Text(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
        void End() override {
            m_log.lines.push_back("text " + m_name + "=[" + text + "]");
            DisposableState::End();
        }

    private:
        Log& m_log;
        std::string m_name;
    };

    Log& m_log;
    std::string m_name;
};

bool ParseText(const std::string& document, Log& log) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(document.data());
    return XmlParser().ParseMemory({bytes, document.size()}, std::make_unique<Probe>(log, "#root"));
}

using Lines = std::vector<std::string>;

TEST(XmlParser, DrivesTheStatesAndSkipsWhatTheyRefuse) {
    struct Case {
        const char* what;
        std::string document;
        bool result;
        Lines lines;
    };
    const Case cases[] = {
        {"states end in document order, the root last", "<a><b/></a>", true,
         {"create a", "create b", "end b", "end a", "end #root"}},
        {"a refused subtree is skipped whole", "<a><skip><x><y/></x>t</skip><b/></a>", true,
         {"create a", "create skip", "create b", "end b", "end a", "end #root"}},
        {"text pieces join, a tag inside the text is skipped", "<text1>a&amp;b<c>skipped<d/></c>c&#32;d</text1>", true,
         {"create text1", "text text1=[a&bc d]", "end #root"}},
        {"white space is text", "<text1> \n\t</text1>", true, {"create text1", "text text1=[ \n\t]", "end #root"}},
        {"names in a namespace start with its address", "<a xmlns='urn:x:'><p:b xmlns:p='urn:p/'/></a>", true,
         {"create urn:x:a", "create urn:p/b", "end urn:p/b", "end urn:x:a", "end #root"}},
        {"the first of two attributes with one local name wins",
         "<a xmlns:p='urn:p' xmlns:q='urn:q' q:k='first' p:k='second' z='3'/>", true,
         {"create a k=first z=3", "end a", "end #root"}},
        {"a start tag that throws aborts the open states from the top", "<a><b><throw/></b></a>", false,
         {"create a", "create b", "create throw", "abort b", "abort a", "abort #root"}},
        {"an end tag that throws aborts that state once", "<a><endthrow/><b/></a>", false,
         {"create a", "create endthrow", "end endthrow", "abort endthrow", "abort a", "abort #root"}},
        {"an empty element whose start tag failed never ends", "<a><throw/></a>", false,
         {"create a", "create throw", "abort a", "abort #root"}},
        {"malformed XML aborts what is open", "<a><b></a>", false,
         {"create a", "create b", "abort b", "abort a", "abort #root"}},
        {"a character above U+00FF in an attribute of a skipped element", "<a><skip><x n='\xC4\x80'/></skip></a>",
         false, {"create a", "create skip", "abort a", "abort #root"}},
        {"... in ignored text", "<a>\xE2\x82\xAC</a>", false, {"create a", "abort a", "abort #root"}},
        {"... in a name", "<a><\xC4\x80/></a>", false, {"create a", "abort a", "abort #root"}},
        {"Latin-1 passes", "<a n='\xC3\xA9'>\xC3\xBF</a>", true, {"create a n=\xE9", "end a", "end #root"}},
        {"an empty document", "", false, {"abort #root"}},
        {"no root element", "<?xml version='1.0'?><!-- nothing -->", false, {"abort #root"}},
    };
    for (const auto& c : cases) {
        Log log;
        EXPECT_EQ(ParseText(c.document, log), c.result) << c.what;
        EXPECT_EQ(log.lines, c.lines) << c.what;
        EXPECT_EQ(log.rootDisposals, 1) << c.what;
    }
}

TEST(XmlParser, DeepSkippedSubtreesAreOneState) {
    std::string document = "<a><skip>";
    for (int i = 0; i < 10000; ++i) document += "<n>";
    for (int i = 0; i < 10000; ++i) document += "</n>";
    document += "</skip><b/></a>";
    Log log;
    EXPECT_TRUE(ParseText(document, log));
    EXPECT_EQ(log.lines, (Lines{"create a", "create skip", "create b", "end b", "end a", "end #root"}));
}

TEST(XmlParser, UnknownElementStateGoesWithItsLastEntry) {
    struct Counted : UnknownElementState {
        explicit Counted(bool& gone) : m_gone(gone) {}
        ~Counted() override { m_gone = true; }
        bool& m_gone;
    };
    bool gone = false;
    auto* state = std::make_unique<Counted>(gone).release();
    EXPECT_EQ(state->CreateChild("x", {}), state);
    EXPECT_EQ(state->CreateChild("y", {}), state);
    EXPECT_EQ(state->count, 3);
    state->End();
    state->Abort();
    EXPECT_FALSE(gone);
    state->End();
    EXPECT_TRUE(gone);
}

class XmlParserFiles : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_root.drive() / "WINDOWS" / "system32"); }
    void Write(const char* name, const std::string& content) {
        std::ofstream(m_root.drive() / "WINDOWS" / "system32" / name) << content;
    }
    ScopedMachineRoot m_root;
};

TEST_F(XmlParserFiles, ParsesAFileByItsWindowsPath) {
    Write("QRN.xml", "<a><text1>x</text1></a>");
    Log log;
    EXPECT_TRUE(XmlParser().Parse(XmlFileSource(u"C:\\WINDOWS\\system32\\qrn.xml"), std::make_unique<Probe>(log, "#root")));
    EXPECT_EQ(log.lines, (Lines{"create a", "create text1", "text text1=[x]", "end a", "end #root"}));
}

TEST_F(XmlParserFiles, MissingOrUnreadableFilesAbortTheRootOnce) {
    Write("Empty.xml", "");
    for (const char16_t* path : {u"C:\\WINDOWS\\system32\\Missing.xml", u"C:\\WINDOWS\\system32\\Empty.xml",
                                 u"C:\\WINDOWS\\system32", u"", u"relative\\nowhere.xml"}) {
        Log log;
        EXPECT_FALSE(XmlParser().Parse(XmlFileSource(path), std::make_unique<Probe>(log, "#root")));
        EXPECT_EQ(log.lines, (Lines{"abort #root"}));
        EXPECT_EQ(log.rootDisposals, 1);
    }
}

TEST(XmlParserCom, NoReaderAbortsTheRootAndLeavesComAsFound) {
    FailCreateInstance(CLSID_SAXXMLReader40, REGDB_E_CLASSNOTREG);
    Log log;
    EXPECT_FALSE(ParseText("<a/>", log));
    ClearComFaults();
    EXPECT_EQ(log.lines, (Lines{"abort #root"}));
    EXPECT_EQ(log.rootDisposals, 1);
    // The parse entered and left COM: the thread is out again.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(XmlParserCom, RunsOnAThreadOfTheOtherApartmentModel) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    Log log;
    EXPECT_TRUE(ParseText("<a/>", log));
    // Its CoInitialize was refused, so it must not have left COM for the thread.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
}

TEST(SaxContentHandlerTest, AnswersOutsideTheDocument) {
    Log log;
    SaxContentHandler handler(std::make_unique<Probe>(log, "#root").release());
    void* object = nullptr;
    EXPECT_EQ(handler.QueryInterface(IID_ISAXContentHandler, &object), S_OK);
    EXPECT_EQ(object, static_cast<ISAXContentHandler*>(&handler));
    EXPECT_EQ(handler.QueryInterface(IID_ISAXXMLReader, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(handler.AddRef(), 0u);
    EXPECT_EQ(handler.Release(), 0u);
    // Before the document: text has no state to go to; an end tag is harmless.
    EXPECT_EQ(handler.characters(u"x", 1), E_FAIL);
    EXPECT_EQ(handler.endElement(u"", 0, u"a", 1, u"a", 1), S_OK);
    EXPECT_EQ(handler.startDocument(), S_OK);
    EXPECT_EQ(handler.startDocument(), E_FAIL);
    // An element with no name at all gets a placeholder name.
    EXPECT_EQ(handler.startElement(u"", 0, u"", 0, u"", 0, nullptr), S_OK);
    EXPECT_TRUE(handler.Finish(true));
    EXPECT_EQ(log.lines, (Lines{"create ---Unknown!---", "end ---Unknown!---", "end #root"}));
    EXPECT_EQ(log.rootDisposals, 1);
}

}  // namespace
