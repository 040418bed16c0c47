/*
 * Tests the SAX reader through a recording content handler. Recorder turns each callback into one
 * line of text, and the fixture creates the reader through COM, hands it the handler and parses
 * strings from memory or files by path. Recorder can make a chosen event return a failure code or
 * throw, which the tests use to check that no callback follows the first failure. Each case in a
 * loop must call Reset first, because the events, the joined view and the failure setting
 * otherwise carry over to the next case. TearDown checks that the reader has given back every
 * reference it took on the handler.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/base/Utf.h"
#include "Platform/com/ComApi.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/sax/Sax.h"

namespace {

// Converts a callback's counted UTF-16 span, which has no terminating NUL, to UTF-8 so that events
// can be compared as plain strings.
std::string U8(const WCHAR* text, int length) {
    return Utf16ToUtf8(std::u16string_view(text, static_cast<size_t>(length)));
}

// Writes every event as one line of text, and fails (or throws) at the
// event whose text begins with a chosen prefix.
class Recorder final : public ISAXContentHandler {
public:
    // Holds every callback in arrival order. Character callbacks appear as a bare "chars", so the
    // list shows how many pieces the text came in.
    std::vector<std::string> events;
    std::string failAt;          // prefix of the event to fail
    // The code that the matching event returns when throwInstead is false.
    HRESULT failWith = E_FAIL;
    bool throwInstead = false;
    // Counts AddRef calls minus Release calls so TearDown can check that the reader gives every
    // reference back. The object is a fixture member, so a count of zero does not delete it.
    int refs = 0;

    // Answers only IUnknown and ISAXContentHandler. The out pointer is nulled first, so a refused
    // query leaves it null, and an accepted query counts the reference it hands out.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_ISAXContentHandler) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }

    // Records only whether a locator came and answered a line-number query; the number itself is
    // not kept.
    HRESULT putDocumentLocator(ISAXLocator* locator) override {
        int line = 0;
        return Event(locator && SUCCEEDED(locator->getLineNumber(&line)) ? "locator" : "no locator");
    }
    HRESULT startDocument() override { return Event("startDocument"); }
    HRESULT endDocument() override { return Event("endDocument"); }
    HRESULT startPrefixMapping(const WCHAR* p, int pn, const WCHAR* u, int un) override {
        return Event("prefix " + U8(p, pn) + "=" + U8(u, un));
    }
    HRESULT endPrefixMapping(const WCHAR* p, int pn) override { return Event("endprefix " + U8(p, pn)); }
    HRESULT startElement(const WCHAR* uri, int un, const WCHAR* local, int ln, const WCHAR* q, int qn,
                         ISAXAttributes* attributes) override {
        // Puts the namespace URI in braces, then the local name and the qualified name, e.g.
        // "start {urn:p}b p:b".
        std::string text = "start {" + U8(uri, un) + "}" + U8(local, ln) + " " + U8(q, qn);
        int count = 0;
        // Attributes are recorded by local name and value only, in the order of the reader's
        // indexes, so two prefixed attributes with the same local name both show as "k".
        attributes->getLength(&count);
        for (int i = 0; i < count; ++i) {
            const WCHAR* name = nullptr;
            const WCHAR* value = nullptr;
            int nameLength = 0;
            int valueLength = 0;
            attributes->getLocalName(i, &name, &nameLength);
            attributes->getValue(i, &value, &valueLength);
            text += " " + U8(name, nameLength) + "=" + U8(value, valueLength);
        }
        return Event(text);
    }
    // The qualified name is left out of end events; only the URI and the local name are recorded.
    HRESULT endElement(const WCHAR* uri, int un, const WCHAR* local, int ln, const WCHAR*, int) override {
        return Event("end {" + U8(uri, un) + "}" + U8(local, ln));
    }
    HRESULT characters(const WCHAR* chars, int length) override {
        // The text is stored here before Event runs, so that Event can rebuild the joined "text"
        // entry; the raw event itself carries no text.
        m_text += U8(chars, length);
        return Event("chars");
    }
    HRESULT ignorableWhitespace(const WCHAR*, int) override { return Event("ignorable"); }
    HRESULT processingInstruction(const WCHAR* t, int tn, const WCHAR*, int) override {
        return Event("pi " + U8(t, tn));
    }
    HRESULT skippedEntity(const WCHAR* n, int nn) override { return Event("skipped " + U8(n, nn)); }

    // Forgets the events and the failure; the reference count stays.
    void Reset() {
        events.clear();
        failAt.clear();
        failWith = E_FAIL;
        throwInstead = false;
        // Both text buffers must be emptied, or the previous case's characters would become the
        // prefix of the next case's first text.
        m_text.clear();
        m_joined.clear();
    }

    // The events with consecutive character pieces joined into one "text".
    std::vector<std::string> Joined() const { return m_joined; }

private:
    // Appends to both views and then picks the return value. For "chars", a new "text " entry is
    // started only when the last joined entry is not one already, and that entry is then rewritten
    // with all text since the last other event. So the pieces "x", "&" and "y" give one "text
    // x&y". Any other event ends the run by clearing m_text.
    HRESULT Event(const std::string& text) {
        events.push_back(text);
        if (text == "chars") {
            if (m_joined.empty() || m_joined.back().rfind("text ", 0) != 0) m_joined.push_back("text ");
            m_joined.back() = "text " + m_text;
        } else {
            m_text.clear();
            m_joined.push_back(text);
        }
        // The failing event has already been recorded at this point, so the expected lists end
        // with the failing event itself. rfind at position 0 tests for a prefix.
        if (!failAt.empty() && text.rfind(failAt, 0) == 0) {
            // The exception leaves through the reader's callback, and the tests expect the parse
            // to report it as E_FAIL.
            if (throwInstead) throw std::runtime_error("handler threw");
            return failWith;
        }
        return S_OK;
    }
    std::string m_text;
    std::vector<std::string> m_joined;
};

// Gives each test a fresh reader with the recorder installed. m_root supplies the drive that the
// Windows paths in ParsesFilesByWindowsPath resolve to.
class SaxXmlReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // COM must be initialised on this thread before CoCreateInstance; TearDown balances the
        // call with CoUninitialize.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        void* object = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, &object), S_OK);
        m_reader = static_cast<ISAXXMLReader*>(object);
        // Installing the handler takes a reference, which the reader must give back by the time it
        // is released.
        m_reader->putContentHandler(&m_handler);
    }
    void TearDown() override {
        // The reader must be released first, or the reference check below could not pass.
        if (m_reader) m_reader->Release();
        EXPECT_EQ(m_handler.refs, 0) << "the reader keeps no reference after it ends";
        // Removes file faults a test set up, such as DenyAccess, so they do not carry into the
        // next test.
        ClearFileFaults();
        CoUninitialize();
    }
    // Parses the bytes of xml as an in-memory document. The size is passed as a DWORD.
    HRESULT Parse(const std::string& xml) { return m_reader->parseMemory(xml.data(), static_cast<DWORD>(xml.size())); }

    ScopedMachineRoot m_root;
    Recorder m_handler;
    ISAXXMLReader* m_reader = nullptr;
};

using Events = std::vector<std::string>;

// Each case checks the joined view of a parse that succeeds: the locator comes first, then
// startDocument, then the events in document order.
TEST_F(SaxXmlReaderTest, DeliversTheDocumentInOrder) {
    struct Case {
        const char* xml;
        Events events;  // character pieces joined
    };
    const Case cases[] = {
        {"<a><b/></a>", {"locator", "startDocument", "start {}a a", "start {}b b", "end {}b", "end {}a", "endDocument"}},
        // White space is text like any other.
        {"<?xml version='1.0'?>\n<a> <b>\n</b>\t</a>\n",
         {"locator", "startDocument", "start {}a a", "text  ", "start {}b b", "text \n", "end {}b", "text \t",
          "end {}a", "endDocument"}},
        // References, character references and CDATA join into one text.
        {"<a>x&amp;y&#65;&lt;<![CDATA[<z>]]>\r\n!</a>",
         {"locator", "startDocument", "start {}a a", "text x&yA<<z>\n!", "end {}a", "endDocument"}},
        // Attributes in document order by local name; namespace declarations
        // are prefix mappings, not attributes.
        {"<e xmlns:p='urn:p' xmlns:q='urn:q' p:k='1' q:k='2' z=' a\tb '/>",
         {"locator", "startDocument", "prefix p=urn:p", "prefix q=urn:q", "start {}e e k=1 k=2 z= a b ", "end {}e",
          "endprefix q", "endprefix p", "endDocument"}},
        // Names in a namespace: the URI apart, the name as written as the
        // qualified name.
        {"<a xmlns='urn:x'><p:b xmlns:p='urn:p'/></a>",
         {"locator", "startDocument", "prefix =urn:x", "start {urn:x}a a", "prefix p=urn:p", "start {urn:p}b p:b",
          "end {urn:p}b", "endprefix p", "end {urn:x}a", "endprefix ", "endDocument"}},
        {"<?pi data?><a/><!-- c -->",
         {"locator", "startDocument", "pi pi", "start {}a a", "end {}a", "endDocument"}},
        // Characters beyond Latin-1 and beyond the BMP arrive intact.
        {"<a n='\xC4\x80'>\xF0\x9F\x98\x80</a>",
         {"locator", "startDocument", "start {}a a n=\xC4\x80", "text \xF0\x9F\x98\x80", "end {}a", "endDocument"}},
        // windows-1252, as Windows writes single-byte files: 0x80-0x9F as
        // the code page maps them, the other bytes as Latin-1.
        {"<?xml version='1.0' encoding='windows-1252'?><a n='\xE9'>\x80\x93\x9F\xFF</a>",
         {"locator", "startDocument", "start {}a a n=\xC3\xA9", "text \xE2\x82\xAC\xE2\x80\x9C\xC5\xB8\xC3\xBF",
          "end {}a", "endDocument"}},
        {"<?xml version='1.0' encoding='Windows-1252'?><a>\x8A</a>",
         {"locator", "startDocument", "start {}a a", "text \xC5\xA0", "end {}a", "endDocument"}},
        // Internal entities, nested ones too, expand in text and attributes.
        {"<!DOCTYPE a [<!ENTITY m 'Varnel'><!ENTITY n '&m; 770'>]><a k='&n;'>&n;!</a>",
         {"locator", "startDocument", "start {}a a k=Varnel 770", "text Varnel 770!", "end {}a", "endDocument"}},
    };
    for (const auto& c : cases) {
        // Clears the previous case's events and text so that each comparison covers one parse
        // only.
        m_handler.Reset();
        EXPECT_EQ(Parse(c.xml), S_OK) << c.xml;
        EXPECT_EQ(m_handler.Joined(), c.events) << c.xml;
    }
}

// 100000 characters may arrive in several character callbacks, and Joined must show them as one
// entry. The six entries are locator, startDocument, start, text, end and endDocument, so the text
// is at index 3.
TEST_F(SaxXmlReaderTest, LongTextArrivesWhole) {
    const std::string text(100000, 'x');
    ASSERT_EQ(Parse("<a>" + text + "</a>"), S_OK);
    ASSERT_EQ(m_handler.Joined().size(), 6u);
    EXPECT_EQ(m_handler.Joined()[3], "text " + text);
}

// Each case fails one event, either by returning E_ABORT or by throwing. It expects the raw event
// list to stop at that event and the parse to return the handler's code, or E_FAIL when the
// handler threw.
TEST_F(SaxXmlReaderTest, NoEventFollowsTheFirstFailure) {
    struct Case {
        const char* what;
        const char* xml;
        std::string failAt;
        bool throwInstead;
        Events events;
        HRESULT result;
    };
    const Case cases[] = {
        // expat still reports the end of an empty element whose start tag
        // stopped it; the handler must not see it.
        {"start of an empty element", "<a><b/><c/></a>", "start {}b", false,
         {"locator", "startDocument", "start {}a a", "start {}b b"}, E_ABORT},
        {"text", "<a>t<b/></a>", "chars", false, {"locator", "startDocument", "start {}a a", "chars"}, E_ABORT},
        {"end tag", "<a><b></b><c/></a>", "end {}b", false,
         {"locator", "startDocument", "start {}a a", "start {}b b", "end {}b"}, E_ABORT},
        {"document start", "<a/>", "startDocument", false, {"locator", "startDocument"}, E_ABORT},
        {"document end", "<a/>", "endDocument", false,
         {"locator", "startDocument", "start {}a a", "end {}a", "endDocument"}, E_ABORT},
        {"exception in a start tag", "<a><b/></a>", "start {}b", true,
         {"locator", "startDocument", "start {}a a", "start {}b b"}, E_FAIL},
    };
    for (const auto& c : cases) {
        m_handler.Reset();
        m_handler.failAt = c.failAt;
        // Every returned failure uses E_ABORT, so a matching result shows that the handler's own
        // code comes back unchanged rather than a general error.
        m_handler.failWith = E_ABORT;
        m_handler.throwInstead = c.throwInstead;
        EXPECT_EQ(Parse(c.xml), c.result) << c.what;
        EXPECT_EQ(m_handler.events, c.events) << c.what;
    }
}

// Every listed case must fail with its code and must never reach endDocument. The two parses after
// the loop check that the limits still accept ordinary documents.
TEST_F(SaxXmlReaderTest, RefusesBadAndDangerousDocuments) {
    struct Case {
        const char* what;
        std::string xml;
        HRESULT result;
    };
    // In the nested case, a2 expands to 10 x 10 x 10 = 1000 characters and is used three times,
    // giving 3000 characters from a document of about 200 bytes, about 15 per byte.
    const Case cases[] = {
        {"empty", "", SAX_E_NOT_WELL_FORMED},
        {"prolog only", "<?xml version='1.0'?>\n", SAX_E_NOT_WELL_FORMED},
        {"truncated", "<a><b>text", SAX_E_NOT_WELL_FORMED},
        {"crossed tags", "<a><b></a></b>", SAX_E_NOT_WELL_FORMED},
        {"two roots", "<a/><b/>", SAX_E_NOT_WELL_FORMED},
        {"undeclared prefix", "<p:a/>", SAX_E_NOT_WELL_FORMED},
        {"undefined entity", "<a>&nope;</a>", SAX_E_NOT_WELL_FORMED},
        {"bad UTF-8", "<a>\xC3</a>", SAX_E_NOT_WELL_FORMED},
        {"NUL byte", std::string("<a>\0</a>", 8), SAX_E_NOT_WELL_FORMED},
        {"unknown encoding", "<?xml version='1.0' encoding='x-unknown'?><a/>", SAX_E_NOT_WELL_FORMED},
        {"windows-1252 byte the code page leaves undefined",
         "<?xml version='1.0' encoding='windows-1252'?><a>\x81</a>", SAX_E_NOT_WELL_FORMED},
        {"parameter entity", "<!DOCTYPE a [<!ENTITY % p 'x'>]><a/>", SAX_E_ENTITY_DECLARATION},
        {"unparsed entity", "<!DOCTYPE a [<!NOTATION n SYSTEM 'v'><!ENTITY u SYSTEM 'f' NDATA n>]><a/>",
         SAX_E_ENTITY_DECLARATION},
        {"one entity used far more often than the document is long",
         "<!DOCTYPE a [<!ENTITY k '" + std::string(1000, 'k') + "'>]><a>" + [] {
             // Builds 100 references to a 1000-character entity: 100000 characters from a document
             // of about 1340 bytes, about 75 per byte.
             std::string uses;
             for (int i = 0; i < 100; ++i) uses += "&k;";
             return uses;
         }() + "</a>",
         SAX_E_ENTITY_DECLARATION},
        {"entity expansion",
         "<!DOCTYPE a [<!ENTITY a0 'xxxxxxxxxx'><!ENTITY a1 '&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;'>"
         "<!ENTITY a2 '&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;'>]><a>&a2;&a2;&a2;</a>",
         SAX_E_ENTITY_DECLARATION},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/passwd'>]><a>&e;</a>", SAX_E_ENTITY_DECLARATION},
    };
    for (const auto& c : cases) {
        m_handler.Reset();
        EXPECT_EQ(Parse(c.xml), c.result) << c.what;
        // No refused document may be reported as finished, whatever events came before the error.
        EXPECT_TRUE(std::find(m_handler.events.begin(), m_handler.events.end(), "endDocument") ==
                    m_handler.events.end())
            << c.what;
    }
    // Entities used in moderation pass the expansion bound.
    m_handler.Reset();
    std::string uses;
    // 3000 uses of a 10-character entity give 30000 characters from a document of about 9050
    // bytes, about 3.3 per byte, and this parse must succeed.
    for (int i = 0; i < 3000; ++i) uses += "&m;";
    EXPECT_EQ(Parse("<!DOCTYPE a [<!ENTITY m 'Varnel 770'>]><a>" + uses + "</a>"), S_OK);
    EXPECT_EQ(m_handler.events.back(), "endDocument");
    // An external DTD is never fetched; the document itself still parses.
    m_handler.Reset();
    EXPECT_EQ(Parse("<!DOCTYPE a SYSTEM '/nonexistent/x.dtd'><a/>"), S_OK);
    EXPECT_EQ(m_handler.events.back(), "endDocument");
}

TEST_F(SaxXmlReaderTest, ParsesFilesByWindowsPath) {
    const auto folder = m_root.drive() / "WINDOWS" / "system32";
    std::filesystem::create_directories(folder);
    // Large enough to be read in several pieces, with a text across them.
    const std::string text(200000, 'q');
    // The file is written under the machine root with a casing that differs from the path given to
    // parseURL below.
    std::ofstream(folder / "QRN.xml") << "<a>" << text << "</a>";

    // The path differs from the file's name and folders only in case, so the parse shows that the
    // lookup ignores case. The 200000 characters must still join into the single entry at index 3.
    ASSERT_EQ(m_reader->parseURL(u"c:\\windows\\SYSTEM32\\qrn.XML"), S_OK);
    ASSERT_EQ(m_handler.Joined().size(), 6u);
    EXPECT_EQ(m_handler.Joined()[3], "text " + text);

    struct Case {
        const char16_t* path;
        HRESULT result;
    };
    // The denial is registered by Windows path, while the file itself is written through the host
    // file system, so only the reader's open of that file is refused.
    DenyAccess(u"C:\\WINDOWS\\system32\\Denied.xml");
    std::ofstream(folder / "Denied.xml") << "<a/>";
    const Case failures[] = {
        {u"C:\\WINDOWS\\system32\\Missing.xml", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {u"C:\\NoSuchFolder\\QRN.xml", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {u"C:\\WINDOWS\\system32\\Denied.xml", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {u"\\\\.\\PRN", E_INVALIDARG},
        {nullptr, E_INVALIDARG},
    };
    // Each failure returns the Win32 error as an HRESULT, or E_INVALIDARG for a device name or a
    // null path.
    for (const auto& c : failures) {
        m_handler.Reset();
        EXPECT_EQ(m_reader->parseURL(c.path), c.result);
        // A document that cannot be read never starts.
        EXPECT_TRUE(m_handler.events.empty());
    }
}

// Removing the handler must give back its reference at once. Parsing still reports
// well-formedness, and getContentHandler overwrites the pointer it was given with null.
TEST_F(SaxXmlReaderTest, WithoutAHandlerOnlyChecksTheDocument) {
    m_reader->putContentHandler(nullptr);
    EXPECT_EQ(m_handler.refs, 0);
    EXPECT_EQ(Parse("<a><b/></a>"), S_OK);
    EXPECT_EQ(Parse("<a><b></a>"), SAX_E_NOT_WELL_FORMED);
    EXPECT_TRUE(m_handler.events.empty());
    ISAXContentHandler* current = &m_handler;
    EXPECT_EQ(m_reader->getContentHandler(&current), S_OK);
    EXPECT_EQ(current, nullptr);
}

// Checks the class's COM identity. A request for an interface it lacks is refused and the out
// pointer is nulled. Two interface pointers share one count, so the first Release leaves 1 and the
// second leaves 0.
TEST(SaxXmlReaderClass, IsACountedComObject) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXContentHandler, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_IUnknown, &object), S_OK);
    auto* unknown = static_cast<IUnknown*>(object);
    void* reader = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_ISAXXMLReader, &reader), S_OK);
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(static_cast<ISAXXMLReader*>(reader)->Release(), 0u);

    // Creation fails as a test asks.
    FailCreateInstance(CLSID_SAXXMLReader40, E_OUTOFMEMORY);
    EXPECT_EQ(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, &object), E_OUTOFMEMORY);
    ClearComFaults();
    CoUninitialize();
}

}  // namespace
