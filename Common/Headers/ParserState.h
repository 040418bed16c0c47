// The XML reader's parser states: one per open element, each deciding which
// child elements it accepts, what it does with its text and what it commits
// when its element ends. The base states here give the shared behaviours:
// self-disposal, ignoring text, collecting text.
#pragma once

#include <map>
#include <string>

// The attributes of one start tag by local name (prefix dropped).
using AttributeMap = std::map<std::string, std::string>;

class ParserState {
public:
    virtual ~ParserState();

    // A new state for the child element `name`, or null when this state does
    // not accept the child (the reader then skips the child with everything
    // in it). The returned state belongs to the reader's stack, which ends or
    // aborts it exactly once; it disposes of itself there.
    virtual ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) = 0;
    // A piece of the element's character data, in arrival order.
    virtual void Characters(const std::string& text) = 0;
    // The element ended, or the parse succeeded while the state was open.
    virtual void End();
    // The parse failed while the state was open.
    virtual void Abort();
};

// A state that destroys itself at its end or abort. A state that commits
// data at its end overrides End, does its work and then calls
// DisposableState::End; when the work throws, the state is still alive and
// the reader aborts it.
class DisposableState : public virtual ParserState {
public:
    void End() override;
    void Abort() override;

protected:
    // Pushed states are owned by the reader's stack and end themselves.
    void Dispose();
};

// The state of an element that holds child elements: its text is ignored.
class ContainerState : public DisposableState {
public:
    void Characters(const std::string& text) override;
};

// The state of a text element: accepts no child and collects its text
// exactly as it arrives, pieces joined, white space kept.
class TextState : public DisposableState {
public:
    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;
    void Characters(const std::string& text) override;

    std::string text;
};

// A text element whose text goes to an operation of its owner at the end tag.
template <class Owner>
class CallbackTextState : public TextState {
public:
    using Operation = void (Owner::*)(const std::string&);
    CallbackTextState(Owner& owner, Operation operation) : m_owner(owner), m_operation(operation) {}

    void End() override {
        (m_owner.*m_operation)(std::string(text));
        DisposableState::End();
    }

private:
    Owner& m_owner;
    Operation m_operation;
};

// A text element whose text replaces a string of its parent state at the end tag.
class TargetTextState : public TextState {
public:
    explicit TargetTextState(std::string* target) : m_target(target) {}
    void End() override;

private:
    std::string* m_target;
};

// The state of a skipped element and of everything inside it: one object
// answers every descendant with itself, counting the stack entries it holds,
// and goes when the skipped element ends.
class UnknownElementState : public ParserState {
public:
    UnknownElementState() = default;

    ParserState* CreateChild(const std::string& name, const AttributeMap& attributes) override;
    void Characters(const std::string& text) override;
    void End() override;
    void Abort() override;

    int count = 1;
};
