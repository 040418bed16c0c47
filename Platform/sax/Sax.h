// The SAX interfaces of the XML reader: the reader (ISAXXMLReader), the
// content handler that it calls for each piece of the document
// (ISAXContentHandler), a start tag's attributes (ISAXAttributes) and the
// reader's position (ISAXLocator). Strings are UTF-16 pointer plus length,
// valid only during the call and not terminated; results are HRESULTs.
#pragma once

#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"
#include "Platform/com/Guid.h"
#include "Platform/com/Unknown.h"

// The reader class. Defined with the reader itself, so that naming the class
// links the reader in and registers it with CoCreateInstance.
extern const CLSID CLSID_SAXXMLReader40;

inline constexpr IID IID_ISAXXMLReader = MakeGuid("489F4DE6-5C3D-42A2-8E7A-B93FEAA6478C");
inline constexpr IID IID_ISAXContentHandler = MakeGuid("FB32943B-DCA8-4A0A-A006-7D7B756B9C2F");
inline constexpr IID IID_ISAXAttributes = MakeGuid("C5F6B0BF-9C31-4F35-A0FC-13DF64403A9D");
inline constexpr IID IID_ISAXLocator = MakeGuid("9FD5EC1C-830D-49B4-B34C-A927EC85B17C");

// Results of a parse that the document itself caused.
// The document is not well-formed XML (also: empty, no root element,
// truncated, an unsupported encoding).
constexpr HRESULT SAX_E_NOT_WELL_FORMED = static_cast<HRESULT>(0x80040201);
// The document's entities are refused: it declares an external, unparsed
// or parameter entity, or its internal entities expand into far more text
// than the document holds (more than 8 times the bytes read, past 4 KiB).
constexpr HRESULT SAX_E_ENTITY_DECLARATION = static_cast<HRESULT>(0x80040202);

class ISAXLocator : public IUnknown {
public:
    // 1-based line and column of the reader in the document.
    virtual HRESULT STDMETHODCALLTYPE getLineNumber(int* line) = 0;
    virtual HRESULT STDMETHODCALLTYPE getColumnNumber(int* column) = 0;
};

class ISAXAttributes : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE getLength(int* length) = 0;
    // The attribute's name without any namespace prefix. E_INVALIDARG for an
    // index outside 0..length-1, E_POINTER for a null output.
    virtual HRESULT STDMETHODCALLTYPE getLocalName(int index, const WCHAR** localName, int* localNameLength) = 0;
    // The normalised value (references expanded, white-space characters as blanks).
    virtual HRESULT STDMETHODCALLTYPE getValue(int index, const WCHAR** value, int* valueLength) = 0;
};

class ISAXContentHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator* locator) = 0;
    virtual HRESULT STDMETHODCALLTYPE startDocument() = 0;
    virtual HRESULT STDMETHODCALLTYPE endDocument() = 0;
    virtual HRESULT STDMETHODCALLTYPE startPrefixMapping(const WCHAR* prefix, int prefixLength, const WCHAR* uri,
                                                         int uriLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE endPrefixMapping(const WCHAR* prefix, int prefixLength) = 0;
    // The URI is empty for an element in no namespace; the qualified name is
    // the name as written (prefix:local or local).
    virtual HRESULT STDMETHODCALLTYPE startElement(const WCHAR* namespaceUri, int namespaceUriLength,
                                                   const WCHAR* localName, int localNameLength,
                                                   const WCHAR* qualifiedName, int qualifiedNameLength,
                                                   ISAXAttributes* attributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE endElement(const WCHAR* namespaceUri, int namespaceUriLength,
                                                 const WCHAR* localName, int localNameLength,
                                                 const WCHAR* qualifiedName, int qualifiedNameLength) = 0;
    // A piece of character data; a text may come in any number of pieces.
    virtual HRESULT STDMETHODCALLTYPE characters(const WCHAR* chars, int length) = 0;
    virtual HRESULT STDMETHODCALLTYPE ignorableWhitespace(const WCHAR* chars, int length) = 0;
    virtual HRESULT STDMETHODCALLTYPE processingInstruction(const WCHAR* target, int targetLength,
                                                            const WCHAR* data, int dataLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE skippedEntity(const WCHAR* name, int nameLength) = 0;
};

class ISAXXMLReader : public IUnknown {
public:
    // The handler that receives the document's events; the reader holds a
    // reference to it until it is replaced or the reader ends. Null parses
    // for well-formedness only.
    virtual HRESULT STDMETHODCALLTYPE putContentHandler(ISAXContentHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE getContentHandler(ISAXContentHandler** handler) = 0;

    // Parses the document at `url`, a Windows file path. Synchronous: every
    // callback runs on the calling thread before it returns.
    //
    // Events: putDocumentLocator and startDocument once the document is open
    // and before its first element; then its elements, properly nested, with
    // every piece of character data (white space included) through
    // characters; endDocument once the whole document parsed. The first
    // callback that fails ends the parse: no callback at all follows it, and
    // parseURL returns that callback's result.
    //
    // Encodings: UTF-8 (the default), UTF-16, ISO-8859-1, US-ASCII and
    // windows-1252. Internal entities are expanded into the text and
    // attribute values they are used in.
    //
    // Failures: the Win32 error of opening or reading the file as an HRESULT
    // (no callback at all), E_INVALIDARG for a null or device path,
    // SAX_E_NOT_WELL_FORMED, SAX_E_ENTITY_DECLARATION. No external entity or
    // DTD is ever loaded.
    virtual HRESULT STDMETHODCALLTYPE parseURL(const WCHAR* url) = 0;

    // The same for a document held in memory.
    virtual HRESULT STDMETHODCALLTYPE parseMemory(const void* data, DWORD size) = 0;
};
