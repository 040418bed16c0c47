// The configuration files' parse driver.
#include "Common/Headers/XmlParser.h"

#include <functional>

#include "Common/Headers/SaxContentHandler.h"
#include "Platform/com/ComApi.h"
#include "Platform/sax/Sax.h"

namespace {

// COM for the duration of one parse, undone only when entering succeeded.
class ComScope {
public:
    ComScope() : m_result(CoInitialize(nullptr)) {}
    ~ComScope() {
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_result;
};

struct ReaderReleaser {
    void operator()(ISAXXMLReader* reader) const { reader->Release(); }
};
using ReaderPtr = std::unique_ptr<ISAXXMLReader, ReaderReleaser>;

bool Run(std::unique_ptr<ParserState> root, const std::function<HRESULT(ISAXXMLReader&)>& parse) {
    try {
        // The handler takes the root first, so that every path below ends or
        // aborts it, also when the reader cannot be had.
        SaxContentHandler handler(root.release());
        const ComScope com;
        void* object = nullptr;
        if (FAILED(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, &object)) ||
            object == nullptr) {
            handler.Finish(false);
            return false;
        }
        // Released before the handler goes.
        const ReaderPtr reader(static_cast<ISAXXMLReader*>(object));
        reader->putContentHandler(&handler);
        const bool parsed = SUCCEEDED(parse(*reader));
        const bool ended = handler.Finish(parsed);
        return parsed && ended;
    } catch (...) {
        return false;
    }
}

}  // namespace

XmlParser::~XmlParser() = default;

bool XmlParser::Parse(const XmlFileSource& source, std::unique_ptr<ParserState> root) {
    return Run(std::move(root), [&](ISAXXMLReader& reader) { return reader.parseURL(source.GetWidePath()); });
}

bool XmlParser::ParseMemory(std::span<const uint8_t> document, std::unique_ptr<ParserState> root) {
    return Run(std::move(root), [&](ISAXXMLReader& reader) {
        return reader.parseMemory(document.data(), static_cast<DWORD>(document.size()));
    });
}
