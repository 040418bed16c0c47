// The content handler of the configuration reader: turns the SAX events into
// calls on a stack of parser states, one entry per open element, with the
// root state at the bottom.
#pragma once

#include <string>
#include <vector>

#include "Common/Headers/ParserState.h"
#include "Platform/sax/Sax.h"

class SaxContentHandler final : public ISAXContentHandler {
public:
    // Takes the root state; it reaches the stack at startDocument. Whatever
    // Finish has not disposed of is aborted when the handler goes.
    explicit SaxContentHandler(ParserState* root);
    ~SaxContentHandler() override;
    SaxContentHandler(const SaxContentHandler&) = delete;
    SaxContentHandler& operator=(const SaxContentHandler&) = delete;

    // Disposes of every state still open, from the top down: End for each
    // after a successful parse, Abort otherwise (and for all below a state
    // whose End threw). A root that never reached the stack is aborted.
    // False when an End threw.
    bool Finish(bool parsed);

    // The handler lives exactly as long as one parse, so it counts nothing.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator* locator) override;
    HRESULT STDMETHODCALLTYPE startDocument() override;
    HRESULT STDMETHODCALLTYPE endDocument() override;
    HRESULT STDMETHODCALLTYPE startPrefixMapping(const WCHAR* prefix, int prefixLength, const WCHAR* uri,
                                                 int uriLength) override;
    HRESULT STDMETHODCALLTYPE endPrefixMapping(const WCHAR* prefix, int prefixLength) override;
    HRESULT STDMETHODCALLTYPE startElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR* localName,
                                           int localNameLength, const WCHAR* qualifiedName, int qualifiedNameLength,
                                           ISAXAttributes* attributes) override;
    HRESULT STDMETHODCALLTYPE endElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR* localName,
                                         int localNameLength, const WCHAR* qualifiedName,
                                         int qualifiedNameLength) override;
    HRESULT STDMETHODCALLTYPE characters(const WCHAR* chars, int length) override;
    HRESULT STDMETHODCALLTYPE ignorableWhitespace(const WCHAR* chars, int length) override;
    HRESULT STDMETHODCALLTYPE processingInstruction(const WCHAR* target, int targetLength, const WCHAR* data,
                                                    int dataLength) override;
    HRESULT STDMETHODCALLTYPE skippedEntity(const WCHAR* name, int nameLength) override;

private:
    std::vector<ParserState*> m_stack;  // last entry is the top
    ParserState* m_root;                // until it is pushed or disposed of
};
