// SAX events onto the parser-state stack.
#include "Common/Headers/SaxContentHandler.h"

#include <algorithm>
#include <exception>

#include "Common/Headers/wc2string.h"

namespace {

constexpr const char* kUnknownName = "---Unknown!---";

}  // namespace

SaxContentHandler::SaxContentHandler(ParserState* root) : m_root(root) {}

SaxContentHandler::~SaxContentHandler() { Finish(false); }

bool SaxContentHandler::Finish(bool parsed) {
    bool ended = true;
    while (!m_stack.empty()) {
        ParserState* top = m_stack.back();
        if (top && parsed && ended) {
            try {
                top->End();
                m_stack.pop_back();
                continue;
            } catch (...) {
                // The state is still alive; it is aborted with everything below.
                ended = false;
            }
        }
        try {
            if (top) top->Abort();
        } catch (...) {
            // Nothing more can be done for a state that fails to abort.
        }
        m_stack.pop_back();
    }
    if (m_root) {
        // The document never started: the root was never on the stack.
        try {
            m_root->Abort();
        } catch (...) {
        }
        m_root = nullptr;
    }
    return ended;
}

HRESULT SaxContentHandler::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISAXContentHandler) {
        *object = static_cast<ISAXContentHandler*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG SaxContentHandler::AddRef() { return 0; }

ULONG SaxContentHandler::Release() { return 0; }

HRESULT SaxContentHandler::putDocumentLocator(ISAXLocator*) { return S_OK; }

HRESULT SaxContentHandler::startDocument() {
    if (!m_stack.empty() || m_root == nullptr) return E_FAIL;
    try {
        m_stack.push_back(m_root);
    } catch (...) {
        return E_FAIL;
    }
    m_root = nullptr;  // the stack has it now
    return S_OK;
}

HRESULT SaxContentHandler::endDocument() { return S_OK; }

HRESULT SaxContentHandler::startPrefixMapping(const WCHAR*, int, const WCHAR*, int) { return S_OK; }

HRESULT SaxContentHandler::endPrefixMapping(const WCHAR*, int) { return S_OK; }

HRESULT SaxContentHandler::startElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR* localName,
                                        int localNameLength, const WCHAR* qualifiedName, int qualifiedNameLength,
                                        ISAXAttributes* attributes) {
    try {
        std::string name;
        if (namespaceUriLength > 0) {
            std::string local;
            wc2string(name, namespaceUri, namespaceUriLength);
            wc2string(local, localName, localNameLength);
            name += local;
        } else if (qualifiedNameLength > 0) {
            wc2string(name, qualifiedName, qualifiedNameLength);
        } else {
            name = kUnknownName;
        }
        if (m_stack.empty() || m_stack.back() == nullptr) return S_OK;

        AttributeMap map;
        int count = 0;
        if (attributes && FAILED(attributes->getLength(&count))) return E_FAIL;
        for (int i = 0; i < count; ++i) {
            const WCHAR* wideName = nullptr;
            const WCHAR* wideValue = nullptr;
            int nameLength = 0;
            int valueLength = 0;
            if (FAILED(attributes->getLocalName(i, &wideName, &nameLength)) ||
                FAILED(attributes->getValue(i, &wideValue, &valueLength))) {
                return E_FAIL;
            }
            std::string key;
            std::string value;
            wc2string(key, wideName, nameLength);
            wc2string(value, wideValue, valueLength);
            map.emplace(std::move(key), std::move(value));  // the first of a local name stays
        }

        // Room for the new entry first, so that a state, once created (or an
        // unknown state, once counted), always reaches the stack. The room
        // doubles, so that deep nesting costs no more than wide documents.
        if (m_stack.size() == m_stack.capacity()) m_stack.reserve(std::max<size_t>(16, 2 * m_stack.capacity()));
        ParserState* child = m_stack.back()->CreateChild(name, map);
        if (child == nullptr) child = new UnknownElementState;  // disposes of itself at its end
        m_stack.push_back(child);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT SaxContentHandler::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) {
    if (m_stack.empty()) return S_OK;
    try {
        if (ParserState* top = m_stack.back()) top->End();
    } catch (...) {
        return E_FAIL;  // the state stays on the stack and is aborted with the rest
    }
    m_stack.pop_back();
    return S_OK;
}

HRESULT SaxContentHandler::characters(const WCHAR* chars, int length) {
    if (m_stack.empty() || m_stack.back() == nullptr) return E_FAIL;
    try {
        std::string text;
        wc2string(text, chars, length);
        m_stack.back()->Characters(text);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT SaxContentHandler::ignorableWhitespace(const WCHAR*, int) { return S_OK; }

HRESULT SaxContentHandler::processingInstruction(const WCHAR*, int, const WCHAR*, int) { return S_OK; }

HRESULT SaxContentHandler::skippedEntity(const WCHAR*, int) { return S_OK; }
