// Test support: runs parser states over a document with the real SAX reader
// and keeps the first exception a state (or a conversion) throws, which the
// library's own handler turns into a plain failure.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Headers/ParserException.h"
#include "Common/Headers/ParserState.h"
#include "Common/Headers/TSException.h"
#include "Common/Headers/wc2string.h"
#include "Platform/com/ComApi.h"
#include "Platform/sax/Sax.h"

// What a failed run recorded: the first ParserException or TSException that a state or a
// conversion threw inside a handler callback.
struct StateFailure {
    std::string message;
    std::string file;
    int line = 0;
    int code = 0;  // ParserException's code; 0 for other exceptions
};

// parsed is true only when the reader reported success and no failure was recorded. A run whose
// reader could not be created keeps both at their defaults.
struct StateRun {
    bool parsed = false;
    std::optional<StateFailure> failure;
};

// Pushes and pops states as the library's handler does (same element-name
// and attribute rules) but records the exception that fails a callback.
class RecordingStateHandler final : public ISAXContentHandler {
public:
    // The root is held apart until startDocument pushes it, so a parse that never starts still has
    // its root aborted by Finish.
    explicit RecordingStateHandler(ParserState* root) : m_root(root) {}
    // Aborts whatever is still open if Finish was not called. After a Finish the stack is empty
    // and the root is null, so this does nothing.
    ~RecordingStateHandler() override { Finish(false); }

    std::optional<StateFailure> failure;

    // After a successful parse with no failure, ends the open states from the innermost out. The
    // first End that throws records the failure, and that state and every one below it are aborted
    // instead. With parsed false, every open state is aborted.
    void Finish(bool parsed) {
        while (!m_stack.empty()) {
            ParserState* top = m_stack.back();
            if (parsed && !failure && Guard([&] { top->End(); })) {
                m_stack.pop_back();
                continue;
            }
            top->Abort();
            m_stack.pop_back();
        }
        if (m_root) m_root->Abort();
        m_root = nullptr;
    }

    // The handler lives on the caller's stack, so it answers every interface request with itself
    // and keeps no reference count.
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return 0; }
    ULONG Release() override { return 0; }
    HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
    HRESULT startDocument() override {
        // Moving the root onto the stack and clearing m_root keeps Finish from aborting it twice.
        m_stack.push_back(m_root);
        m_root = nullptr;
        return S_OK;
    }
    HRESULT endDocument() override { return S_OK; }
    HRESULT startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
    HRESULT endPrefixMapping(const WCHAR*, int) override { return S_OK; }
    HRESULT startElement(const WCHAR* uri, int uriLength, const WCHAR* local, int localLength, const WCHAR* qname,
                         int qnameLength, ISAXAttributes* attributes) override {
        // A false Guard becomes E_FAIL, which ends the parse.
        return Guard([&] {
                   std::string name;
                   std::string part;
                   // With a namespace URI the name is the URI followed by the local name, so uri
                   // "urn:a" and local "b" give "urn:ab". Without one, the qualified name is used
                   // as written, prefix included.
                   if (uriLength > 0) {
                       wc2string(name, uri, uriLength);
                       wc2string(part, local, localLength);
                       name += part;
                   } else {
                       wc2string(name, qname, qnameLength);
                   }
                   AttributeMap map;
                   int count = 0;
                   attributes->getLength(&count);
                   for (int i = 0; i < count; ++i) {
                       const WCHAR* n = nullptr;
                       const WCHAR* v = nullptr;
                       int nl = 0;
                       int vl = 0;
                       attributes->getLocalName(i, &n, &nl);
                       attributes->getValue(i, &v, &vl);
                       std::string key;
                       std::string value;
                       wc2string(key, n, nl);
                       wc2string(value, v, vl);
                       // Attributes are keyed by local name only. emplace keeps the first of two
                       // attributes with the same local name.
                       map.emplace(key, value);
                   }
                   ParserState* child = m_stack.back()->CreateChild(name, map);
                   // An element that no state knows still gets an UnknownElementState, so each end
                   // tag pops exactly one entry.
                   m_stack.push_back(child ? child : new UnknownElementState);
               })
                   ? S_OK
                   : E_FAIL;
    }
    HRESULT endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override {
        // A state whose End throws stays on the stack, so Finish aborts it rather than ending it a
        // second time.
        if (!Guard([&] { m_stack.back()->End(); })) return E_FAIL;
        m_stack.pop_back();
        return S_OK;
    }
    HRESULT characters(const WCHAR* chars, int length) override {
        return Guard([&] {
                   std::string text;
                   wc2string(text, chars, length);
                   // One element's text may arrive over several calls. Each piece goes to the top
                   // state as it comes.
                   m_stack.back()->Characters(text);
               })
                   ? S_OK
                   : E_FAIL;
    }
    HRESULT ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
    HRESULT processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
    HRESULT skippedEntity(const WCHAR*, int) override { return S_OK; }

private:
    // Runs one callback body. ParserException is caught first so that its code is kept; any other
    // exception type passes through uncaught.
    template <class F>
    bool Guard(F&& f) {
        try {
            f();
            return true;
        } catch (const Tessary::ParserException& e) {
            if (!failure) failure = StateFailure{e.message, e.file, e.line, e.code};
        } catch (const Tessary::TSException& e) {
            if (!failure) failure = StateFailure{e.message, e.file, e.line, 0};
        }
        return false;
    }

    std::vector<ParserState*> m_stack;
    ParserState* m_root;
};

inline StateRun RunStates(const std::string& document, std::unique_ptr<ParserState> root) {
    StateRun run;
    CoInitialize(nullptr);
    void* object = nullptr;
    // If the reader cannot be created, the root is never released from its unique_ptr and is
    // destroyed with it. The run then reports not parsed and no failure.
    if (SUCCEEDED(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, &object))) {
        auto* reader = static_cast<ISAXXMLReader*>(object);
        RecordingStateHandler handler(root.release());
        reader->putContentHandler(&handler);
        run.parsed = SUCCEEDED(reader->parseMemory(document.data(), static_cast<DWORD>(document.size())));
        // The reader is released before Finish, so no further callback can reach the handler while
        // its stack is unwound.
        reader->Release();
        handler.Finish(run.parsed);
        run.failure = handler.failure;
        // A recorded failure overrides a successful parse result.
        if (run.failure) run.parsed = false;
    }
    CoUninitialize();
    return run;
}
