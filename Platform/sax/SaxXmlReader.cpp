// The SAX reader class SAXXMLReader40 on expat: expat's element, text and
// namespace events become the ISAXContentHandler calls, with the document
// events expat lacks added around them and a gate that stops every event
// after the first failing callback.
#include <expat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/com/ComApi.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/WinPath.h"
#include "Platform/sax/Sax.h"

const CLSID CLSID_SAXXMLReader40 = MakeGuid("EF9E6FAF-0D70-4534-96E1-12D77B5F2FC6");

namespace {

// expat reports a name in a namespace as "uri<sep>local<sep>prefix". A C0
// control cannot occur in a well-formed document, so the separator never
// clashes with a character of the URI.
constexpr char kNamespaceSeparator = '\x01';
constexpr DWORD kReadChunk = 64 * 1024;

// Entity expansion is bounded (expat's own accounting): once the document
// and the entity texts it expands reach kExpansionFloor bytes together, the
// expanded texts may be at most kMaxAmplification times the bytes read so
// far. Files with a few internal entities stay far below; entities nested to
// multiply their text end the parse.
constexpr unsigned long long kExpansionFloor = 4 * 1024;
constexpr float kMaxAmplification = 8.0f;

// windows-1252, the code page Windows writes most single-byte files in:
// bytes 0x80-0x9F as the code page maps them (-1: the five it leaves
// undefined, malformed in a document); every other byte is the character of
// the same value.
constexpr int kWindows1252High[32] = {
    0x20AC, -1,     0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, -1,     0x017D, -1,     -1,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, -1,     0x017E, 0x0178,
};

bool IsWindows1252(std::string_view name) {
    constexpr std::string_view kName = "windows-1252";
    return name.size() == kName.size() && std::equal(name.begin(), name.end(), kName.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

// expat asks for an encoding it does not know itself by its declared name.
int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (!name || !IsWindows1252(name)) return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte) info->map[byte] = byte;
    for (int i = 0; i < 32; ++i) info->map[0x80 + i] = kWindows1252High[i];
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

int Length(const std::u16string& s) { return static_cast<int>(s.size()); }

// A name as expat gives it, split into its parts.
struct SplitName {
    std::u16string uri;
    std::u16string local;
    std::u16string qualified;
};

SplitName Split(const XML_Char* name) {
    const std::string_view text(name);
    SplitName parts;
    const size_t first = text.find(kNamespaceSeparator);
    if (first == std::string_view::npos) {
        parts.local = Utf8ToUtf16(text);
        parts.qualified = parts.local;
        return parts;
    }
    parts.uri = Utf8ToUtf16(text.substr(0, first));
    const std::string_view rest = text.substr(first + 1);
    const size_t second = rest.find(kNamespaceSeparator);
    parts.local = Utf8ToUtf16(rest.substr(0, second));
    if (second == std::string_view::npos) {
        parts.qualified = parts.local;
    } else {
        parts.qualified = Utf8ToUtf16(rest.substr(second + 1)) + u":" + parts.local;
    }
    return parts;
}

// The attributes of one start tag, in document order. Lives on the stack of
// the start-tag callback, so it counts no references.
class Attributes final : public ISAXAttributes {
public:
    explicit Attributes(const XML_Char** atts) {
        for (size_t i = 0; atts[i] != nullptr && atts[i + 1] != nullptr; i += 2) {
            m_names.push_back(std::move(Split(atts[i]).local));
            m_values.push_back(Utf8ToUtf16(atts[i + 1]));
        }
    }
    ~Attributes() override = default;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISAXAttributes) {
            *object = static_cast<ISAXAttributes*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT getLength(int* length) override {
        if (length == nullptr) return E_POINTER;
        *length = static_cast<int>(m_names.size());
        return S_OK;
    }
    HRESULT getLocalName(int index, const WCHAR** name, int* length) override { return Get(m_names, index, name, length); }
    HRESULT getValue(int index, const WCHAR** value, int* length) override { return Get(m_values, index, value, length); }

private:
    static HRESULT Get(const std::vector<std::u16string>& list, int index, const WCHAR** text, int* length) {
        if (text == nullptr || length == nullptr) return E_POINTER;
        if (index < 0 || static_cast<size_t>(index) >= list.size()) return E_INVALIDARG;
        *text = list[static_cast<size_t>(index)].c_str();
        *length = Length(list[static_cast<size_t>(index)]);
        return S_OK;
    }

    std::vector<std::u16string> m_names;
    std::vector<std::u16string> m_values;
};

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

// One parse: the expat parser, the handler and the gate.
class ParseRun final : public ISAXLocator {
public:
    explicit ParseRun(ISAXContentHandler* handler) : m_handler(handler) {}
    ~ParseRun() override = default;

    // Creates the parser and sends the document's opening events. False
    // when either failed; Result() then says why.
    bool Begin() {
        m_parser.reset(XML_ParserCreateNS(nullptr, kNamespaceSeparator));
        if (!m_parser) return Fail(E_OUTOFMEMORY);
        XML_Parser p = m_parser.get();
        XML_SetReturnNSTriplet(p, XML_TRUE);
        XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &OnStartElement, &OnEndElement);
        XML_SetCharacterDataHandler(p, &OnCharacters);
        XML_SetNamespaceDeclHandler(p, &OnStartPrefix, &OnEndPrefix);
        XML_SetProcessingInstructionHandler(p, &OnProcessingInstruction);
        XML_SetEntityDeclHandler(p, &OnEntityDeclaration);
        XML_SetUnknownEncodingHandler(p, &OnUnknownEncoding, nullptr);
        // Without the bound (an expat built without it) no entity is read.
        m_expansionBounded = XML_SetBillionLaughsAttackProtectionActivationThreshold(p, kExpansionFloor) &&
                             XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, kMaxAmplification);
        if (!m_handler) return true;
        if (!Call([&] { return m_handler->putDocumentLocator(this); })) return false;
        return Call([&] { return m_handler->startDocument(); });
    }

    // Feeds the next piece of the document; false once the parse has ended
    // in a failure.
    bool Feed(const void* data, size_t size, bool last) {
        if (FAILED(m_result)) return false;
        // expat takes an int length; feed oversized pieces in parts.
        const char* bytes = static_cast<const char*>(data);
        do {
            const size_t part = std::min<size_t>(size, 1u << 30);
            const bool final = last && part == size;
            if (XML_Parse(m_parser.get(), bytes, static_cast<int>(part), final ? XML_TRUE : XML_FALSE) !=
                XML_STATUS_OK) {
                // A stop from a failing callback already recorded its result.
                const bool overExpanded = XML_GetErrorCode(m_parser.get()) == XML_ERROR_AMPLIFICATION_LIMIT_BREACH;
                return Fail(overExpanded ? SAX_E_ENTITY_DECLARATION : SAX_E_NOT_WELL_FORMED);
            }
            bytes += part;
            size -= part;
        } while (size > 0);
        return true;
    }

    HRESULT End() {
        if (FAILED(m_result)) return m_result;
        if (m_handler) Call([&] { return m_handler->endDocument(); });
        return FAILED(m_result) ? m_result : S_OK;
    }

    HRESULT Result() const { return m_result; }

    // ISAXLocator: handed to the handler; lives for the parse only.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISAXLocator) {
            *object = static_cast<ISAXLocator*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT getLineNumber(int* line) override {
        if (line == nullptr) return E_POINTER;
        *line = m_parser ? static_cast<int>(XML_GetCurrentLineNumber(m_parser.get())) : 0;
        return S_OK;
    }
    HRESULT getColumnNumber(int* column) override {
        if (column == nullptr) return E_POINTER;
        *column = m_parser ? static_cast<int>(XML_GetCurrentColumnNumber(m_parser.get())) + 1 : 0;
        return S_OK;
    }

private:
    // Records the first failure; later ones keep it.
    bool Fail(HRESULT result) {
        if (SUCCEEDED(m_result)) m_result = result;
        return false;
    }

    // Runs one handler callback behind the gate. A failure (or an exception,
    // which must not unwind through expat) stops the parser, and from then
    // on no callback runs, not even the end tag that expat may still report
    // for an empty element whose start tag failed.
    template <class F>
    bool Call(F&& callback) {
        if (FAILED(m_result)) return false;
        HRESULT hr;
        try {
            hr = callback();
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        } catch (...) {
            hr = E_FAIL;
        }
        if (SUCCEEDED(hr)) return true;
        Fail(hr);
        if (m_parser) XML_StopParser(m_parser.get(), XML_FALSE);
        return false;
    }

    static ParseRun& Self(void* user) { return *static_cast<ParseRun*>(user); }

    static void OnStartElement(void* user, const XML_Char* name, const XML_Char** atts) {
        ParseRun& run = Self(user);
        if (!run.m_handler) return;
        run.Call([&] {
            const SplitName n = Split(name);
            Attributes attributes(atts);
            return run.m_handler->startElement(n.uri.c_str(), Length(n.uri), n.local.c_str(), Length(n.local),
                                               n.qualified.c_str(), Length(n.qualified), &attributes);
        });
    }

    static void OnEndElement(void* user, const XML_Char* name) {
        ParseRun& run = Self(user);
        if (!run.m_handler) return;
        run.Call([&] {
            const SplitName n = Split(name);
            return run.m_handler->endElement(n.uri.c_str(), Length(n.uri), n.local.c_str(), Length(n.local),
                                             n.qualified.c_str(), Length(n.qualified));
        });
    }

    static void OnCharacters(void* user, const XML_Char* s, int len) {
        ParseRun& run = Self(user);
        if (!run.m_handler) return;
        run.Call([&] {
            const std::u16string text = Utf8ToUtf16(std::string_view(s, static_cast<size_t>(len)));
            return run.m_handler->characters(text.c_str(), Length(text));
        });
    }

    static void OnStartPrefix(void* user, const XML_Char* prefix, const XML_Char* uri) {
        ParseRun& run = Self(user);
        if (!run.m_handler) return;
        run.Call([&] {
            const std::u16string p = prefix ? Utf8ToUtf16(prefix) : std::u16string();
            const std::u16string u = uri ? Utf8ToUtf16(uri) : std::u16string();
            return run.m_handler->startPrefixMapping(p.c_str(), Length(p), u.c_str(), Length(u));
        });
    }

    static void OnEndPrefix(void* user, const XML_Char* prefix) {
        ParseRun& run = Self(user);
        if (!run.m_handler) return;
        run.Call([&] {
            const std::u16string p = prefix ? Utf8ToUtf16(prefix) : std::u16string();
            return run.m_handler->endPrefixMapping(p.c_str(), Length(p));
        });
    }

    static void OnProcessingInstruction(void* user, const XML_Char* target, const XML_Char* data) {
        ParseRun& run = Self(user);
        if (!run.m_handler) return;
        run.Call([&] {
            const std::u16string t = Utf8ToUtf16(target);
            const std::u16string d = data ? Utf8ToUtf16(data) : std::u16string();
            return run.m_handler->processingInstruction(t.c_str(), Length(t), d.c_str(), Length(d));
        });
    }

    // Internal general entities are read (their expansion is bounded, see
    // kMaxAmplification). An external or unparsed entity would name a file
    // to read, and a parameter entity only shapes a DTD the reader never
    // loads: declaring any of them ends the parse.
    static void OnEntityDeclaration(void* user, const XML_Char*, int isParameterEntity, const XML_Char* value, int,
                                    const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        ParseRun& run = Self(user);
        if (FAILED(run.m_result)) return;
        if (value != nullptr && !isParameterEntity && run.m_expansionBounded) return;
        run.Fail(SAX_E_ENTITY_DECLARATION);
        XML_StopParser(run.m_parser.get(), XML_FALSE);
    }

    ISAXContentHandler* m_handler;
    ParserPtr m_parser;
    bool m_expansionBounded = false;
    HRESULT m_result = S_OK;
};

class SaxXmlReader final : public ISAXXMLReader {
public:
    SaxXmlReader() = default;
    ~SaxXmlReader() override {
        if (m_handler) m_handler->Release();
    }
    SaxXmlReader(const SaxXmlReader&) = delete;
    SaxXmlReader& operator=(const SaxXmlReader&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISAXXMLReader) {
            *object = static_cast<ISAXXMLReader*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;  // the reader owns itself through its count
        return left;
    }

    HRESULT putContentHandler(ISAXContentHandler* handler) override {
        if (handler) handler->AddRef();
        if (m_handler) m_handler->Release();
        m_handler = handler;
        return S_OK;
    }
    HRESULT getContentHandler(ISAXContentHandler** handler) override {
        if (handler == nullptr) return E_POINTER;
        *handler = m_handler;
        if (m_handler) m_handler->AddRef();
        return S_OK;
    }

    HRESULT parseURL(const WCHAR* url) override {
        if (url == nullptr || IsDevicePath(std::u16string_view(url, WideLength(url)))) return E_INVALIDARG;
        // Open before any event: a document that cannot be read never starts.
        const HANDLE opened =
            CreateFileW(url, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened == INVALID_HANDLE_VALUE) return LastErrorResult();
        const FileHandle file(opened);
        ParseRun run(m_handler);
        if (!run.Begin()) return run.Result();
        std::vector<char> buffer(kReadChunk);
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file.get(), buffer.data(), kReadChunk, &got, nullptr)) {
                const HRESULT hr = LastErrorResult();
                return FAILED(run.Result()) ? run.Result() : hr;
            }
            if (!run.Feed(buffer.data(), got, got == 0)) return run.Result();
            if (got == 0) break;
        }
        return run.End();
    }

    HRESULT parseMemory(const void* data, DWORD size) override {
        if (data == nullptr && size > 0) return E_INVALIDARG;
        ParseRun run(m_handler);
        if (!run.Begin()) return run.Result();
        if (!run.Feed(data, size, true)) return run.Result();
        return run.End();
    }

private:
    static HRESULT LastErrorResult() {
        const DWORD error = GetLastError();
        return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
    }

    std::atomic<ULONG> m_refs{0};
    ISAXContentHandler* m_handler = nullptr;
};

// The class factory of the reader: a single static object, so it counts no
// references.
class SaxXmlReaderFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        SaxXmlReader* reader = new (std::nothrow) SaxXmlReader;
        if (!reader) return E_OUTOFMEMORY;
        reader->AddRef();
        const HRESULT hr = reader->QueryInterface(iid, object);
        reader->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

SaxXmlReaderFactory g_factory;

// Registered when the program starts, as the installed class would be.
const struct Registration {
    Registration() { RegisterClassFactory(CLSID_SAXXMLReader40, &g_factory); }
} g_registration;

}  // namespace
