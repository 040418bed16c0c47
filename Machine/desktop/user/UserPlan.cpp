// Reading a plan and following it.
#include "Machine/desktop/user/UserPlan.h"

#include <algorithm>
#include <charconv>

#include "Machine/desktop/KeyNames.h"
#include "Machine/desktop/user/UserRoutines.h"
#include "Platform/base/Utf.h"

namespace {

using Words = std::vector<std::string>;

// Reads the word that starts at or after `at`, moving `at` past it; false
// when only blanks are left.
bool NextWord(std::string_view text, size_t& at, std::string& word) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // Reached after the leading blanks are skipped: nothing but blanks means no word.
    if (at == text.size()) return false;
    word.clear();
    // A quote toggles quoting anywhere in a word and is itself dropped. So a"b c"d reads as the
    // one word ab cd, and blanks inside quotes stay in the word.
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (!quoted && (c == ' ' || c == '\t')) break;
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted && c == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) {
            word += text[++at];
        } else {
            word += c;
        }
    }
    // A quote still open at the end of the text is an error for the whole text, not just the end
    // of the word.
    if (quoted) throw UserPlanError("a quote is left open in \"" + std::string(text) + "\"");
    return true;
}

// The plan's steps as written, split at each ';' outside quotes.
std::vector<std::string> SplitSteps(std::string_view plan) {
    // The list starts with one empty step, so an empty plan yields one empty step, which
    // ReadUserPlan reports as empty.
    std::vector<std::string> steps(1);
    bool quoted = false;
    for (size_t i = 0; i < plan.size(); ++i) {
        const char c = plan[i];
        // Inside quotes a backslash and the character after it are copied as a pair, and that
        // character is never taken as a quote or a ';'. An escaped quote therefore does not end
        // the quoting, and NextWord decodes the pair later.
        if (quoted && c == '\\' && i + 1 < plan.size()) {
            steps.back() += c;
            steps.back() += plan[++i];
            continue;
        }
        // The quotes stay in the step's text so that NextWord can read them again.
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) steps.emplace_back();
        else steps.back() += c;
    }
    return steps;
}

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
    // When the text is all blanks, both searches give npos and the result is empty.
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first, last - first + 1));
}

// A whole number, in decimal or with 0x in hexadecimal; false for anything else.
bool ReadNumber(std::string_view word, long long& value) {
    int base = 10;
    if (word.starts_with("0x") || word.starts_with("0X")) {
        word.remove_prefix(2);
        base = 16;
    }
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // "0x" alone leaves an empty word, which the empty check refuses. Trailing characters, as in
    // "12a", fail the end check.
    return !word.empty() && error == std::errc() && end == word.data() + word.size();
}

int ControlId(const std::string& word) {
    long long id = 0;
    // Ids outside -65536..65535 are refused, and hexadecimal such as 0x3E9 is accepted.
    if (!ReadNumber(word, id) || id < -65536 || id > 65535)
        throw UserPlanError("\"" + word + "\" is not a control id");
    return static_cast<int>(id);
}

WORD VirtualKey(const std::string& word) {
    const auto key = ParseVirtualKey(word);
    if (!key) throw UserPlanError("\"" + word + "\" is not a key");
    return *key;
}

// A picture's name becomes part of a file name: no folders, nothing hidden.
const std::string& PictureName(const std::string& word) {
    const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
    // With only letters, digits, '-', '_' and '.', and no leading '.', a name can hold no '/' and
    // cannot be "..".
    if (word.empty() || word[0] == '.' || !plain)
        throw UserPlanError("\"" + word + "\" is not a picture name (letters, digits, '-', '_' and '.')");
    return word;
}

std::string WindowNamed(const std::u16string& title) { return "the window \"" + Utf16ToUtf8(title) + "\""; }

// One generic step: its name, its usage text for messages, the range of word counts after the
// name, and the reader that turns those words into an action.
struct Generic {
    std::string_view name;
    std::string_view usage;  // the words after the name
    size_t least, most;      // how many words it takes
    // read runs when the plan is read. Its checks (ControlId, PictureName, VirtualKey, PlanNumber,
    // on/off) run there, many in capture initialisers, so a bad word fails the plan before any
    // step runs.
    UserAction (*read)(const Words& words, std::chrono::milliseconds wait);
};

// The window with the title, once it is shown with control `id` (0: any).
Desktop::Window WaitFor(DesktopUser& user, const std::u16string& title, int id, std::chrono::milliseconds wait) {
    // The name only labels the wait in what the user reports.
    const std::string name = id ? "control " + std::to_string(id) + " of " + WindowNamed(title) : WindowNamed(title);
    return user.WaitForDialog(title, id, name, wait);
}

constexpr Generic kGenericSteps[] = {
    {"wait", "TITLE", 1, 1,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         return [title = Utf8ToUtf16(w[0]), wait](DesktopUser& user) {
             user.Say("window", WaitFor(user, title, 0, wait).title);
         };
     }},
    {"read", "TITLE [ID...]", 1, SIZE_MAX,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         std::vector<int> ids;
         // Each id after the title is checked at read time; with no ids, SayDialog gets an empty
         // list.
         for (size_t i = 1; i < w.size(); ++i) ids.push_back(ControlId(w[i]));
         return [title = Utf8ToUtf16(w[0]), ids, wait](DesktopUser& user) {
             user.SayDialog(user.Look(WaitFor(user, title, 0, wait).handle), ids);
         };
     }},
    {"click", "TITLE ID", 2, 2,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         return [title = Utf8ToUtf16(w[0]), id = ControlId(w[1]), wait](DesktopUser& user) {
             // The same wait bounds both finding the control and pressing it.
             user.Press(WaitFor(user, title, id, wait).handle, id, wait);
         };
     }},
    {"type", "TITLE ID TEXT", 3, 3,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         return [title = Utf8ToUtf16(w[0]), id = ControlId(w[1]), text = Utf8ToUtf16(w[2]), wait](DesktopUser& user) {
             const auto window = WaitFor(user, title, id, wait);
             user.Say("type " + std::to_string(id), text);
             user.Check(Desktop::SetText(window.handle, id, text), "the text of control " + std::to_string(id));
         };
     }},
    {"choose", "TITLE ID N", 3, 3,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         // Item numbers go through PlanNumber: decimal only, from 0.
         const auto item = PlanNumber(w[2]);
         if (!item) throw UserPlanError("\"" + w[2] + "\" is not an item number");
         return [title = Utf8ToUtf16(w[0]), id = ControlId(w[1]), n = *item, wait](DesktopUser& user) {
             const auto window = user.Look(WaitFor(user, title, id, wait).handle);
             const Desktop::Control* control = window.Find(id);
             const std::string what = "item " + std::to_string(n) + " of control " + std::to_string(id);
             // The number is checked against the items the control holds when the step runs, not
             // when it is read.
             if (!control || static_cast<size_t>(n) >= control->items.size()) user.GiveUp(what);
             user.Say("choose " + std::to_string(id), control->items[static_cast<size_t>(n)]);
             user.Check(Desktop::Choose(window.handle, id, n), what);
         };
     }},
    {"check", "TITLE ID on|off", 3, 3,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         if (w[2] != "on" && w[2] != "off") throw UserPlanError("a box is checked \"on\" or \"off\", not \"" + w[2] + "\"");
         return [title = Utf8ToUtf16(w[0]), id = ControlId(w[1]), on = w[2] == "on", wait](DesktopUser& user) {
             const auto window = WaitFor(user, title, id, wait);
             user.Say("check " + std::to_string(id), on ? u"on" : u"off");
             user.Check(Desktop::Check(window.handle, id, on), "the check box " + std::to_string(id));
         };
     }},
    {"key", "TITLE|foreground KEY", 2, 2,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         // The word "foreground" selects the foreground window, so a window titled exactly
         // "foreground" cannot be named by this step.
         const bool foreground = w[0] == "foreground";
         return [title = Utf8ToUtf16(w[0]), name = w[1], key = VirtualKey(w[1]), foreground, wait](DesktopUser& user) {
             uint64_t window = 0;
             std::u16string heard = u"the foreground window";
             if (!foreground) {
                 // A window is waited for only when a title is given; otherwise handle 0 goes to
                 // Desktop::Key.
                 window = WaitFor(user, title, 0, wait).handle;
                 heard = title;
             }
             user.Say("key " + name, heard);
             user.Check(Desktop::Key(window, key), "the key " + name);
         };
     }},
    {"close", "TITLE", 1, 1,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         return [title = Utf8ToUtf16(w[0]), wait](DesktopUser& user) {
             const auto window = WaitFor(user, title, 0, wait);
             user.Say("close", title);
             user.Check(Desktop::Close(window.handle), "the close box of " + WindowNamed(title));
         };
     }},
    {"picture", "TITLE NAME", 2, 2,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         return [title = Utf8ToUtf16(w[0]), name = PictureName(w[1]), wait](DesktopUser& user) {
             user.Picture(WaitFor(user, title, 0, wait).handle, name);
         };
     }},
    {"screen", "NAME", 1, 1,
     [](const Words& w, std::chrono::milliseconds) -> UserAction {
         return [name = PictureName(w[0])](DesktopUser& user) { user.PictureOfScreen(name); };
     }},
    {"gone", "TITLE", 1, 1,
     [](const Words& w, std::chrono::milliseconds wait) -> UserAction {
         return [title = Utf8ToUtf16(w[0]), wait](DesktopUser& user) {
             // The windows are listed once, and each one with the title is waited on in turn. With
             // none listed, the step says gone at once, and windows that open later are not waited
             // for.
             std::vector<Desktop::Window> windows;
             user.Check(Desktop::List(windows), "the list of windows");
             for (const auto& window : windows)
                 if (window.title == title) user.WaitForClose(window.handle, WindowNamed(title) + " to close", wait);
             user.Say("gone", title);
         };
     }},
};

UserAction ReadStep(std::string_view text, std::chrono::milliseconds wait) {
    // Every step, a routine's too, reads as plan words: no quote left open.
    Words words = PlanWords(text);
    if (words.empty()) throw UserPlanError("it is empty");
    const std::string name = words.front();
    words.erase(words.begin());
    for (const auto& step : kGenericSteps) {
        if (name != step.name) continue;
        // Counts are of the words after the name: "click T" has one word where click needs two, so
        // it is told click's usage.
        if (words.size() < step.least || words.size() > step.most)
            throw UserPlanError(std::string(step.name) + " takes " + std::string(step.usage));
        return step.read(words, wait);
    }
    // Generic names are matched first, so a routine that shares a name with one is never reached.
    for (const auto& routine : UserRoutines()) {
        if (name != routine.name) continue;
        std::string error;
        // A routine reads the text after its name as it stands.
        size_t at = 0;
        std::string first;
        // The first word is skipped with NextWord rather than by the name's length, because the
        // name may have been written in quotes.
        NextWord(text, at, first);
        // The routine gets the rest as raw text, quotes and escapes intact, and splits it itself
        // with PlanWords.
        UserAction action = routine.read(Trimmed(text.substr(at)), error);
        if (!action) throw UserPlanError(error);
        // The routine speaks as its program, once the program runs.
        return [&routine, action = std::move(action)](DesktopUser& user) {
            // The action runs as the routine's named user, and only after its program has been
            // found running within the routine's start wait.
            DesktopUser as = user.As(std::string(routine.name));
            as.WaitForProgram(routine.program, routine.startWait);
            action(as);
        };
    }
    // An unknown name is told together with the whole usage list.
    throw UserPlanError("no step or program is called \"" + name + "\"\n" + PlanStepsUsage());
}

}  // namespace

std::string PlanStepsUsage() {
    // Generic steps are listed first, then routines, each on its own indented line as name and
    // usage.
    std::string usage = "  steps:";
    for (const auto& step : kGenericSteps) usage += "\n    " + std::string(step.name) + " " + std::string(step.usage);
    usage += "\n  programs' routines:";
    for (const auto& routine : UserRoutines())
        usage += "\n    " + std::string(routine.name) + " " + std::string(routine.usage);
    return usage;
}

std::vector<std::string> PlanWords(std::string_view text) {
    std::vector<std::string> words;
    size_t at = 0;
    for (std::string word; NextWord(text, at, word);) words.push_back(word);
    return words;
}

std::string PlanWord(std::string_view text) {
    // The text is returned bare only when NextWord would read it back unchanged as one word.
    // Otherwise it is quoted with '"' and '\' escaped: C:\x becomes "C:\\x", which NextWord reads
    // back as C:\x.
    if (!text.empty() && text.find_first_of(" \t\";\\") == std::string_view::npos) return std::string(text);
    std::string word = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') word += '\\';
        word += c;
    }
    return word + '"';
}

std::optional<int> PlanNumber(std::string_view word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Decimal only, with no sign and no 0x: "3" gives 3, while "-1", "0x2", "3a" and values past
    // int's range give nullopt.
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || value < 0) return std::nullopt;
    return value;
}

std::vector<UserPlanStep> ReadUserPlan(std::string_view plan, std::chrono::milliseconds wait) {
    std::vector<UserPlanStep> steps;
    const auto texts = SplitSteps(plan);
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string text = Trimmed(texts[i]);
        // A plan may end with a ';'.
        if (text.empty() && i + 1 == texts.size() && i > 0) break;
        try {
            // Every step is read before any runs, so one bad step stops the plan with nothing
            // done.
            steps.push_back({text, ReadStep(text, wait)});
        } catch (const UserPlanError& e) {
            // Errors are prefixed with the step's number from 1 and its trimmed text, as in step 2
            // ("editor 1").
            throw UserPlanError("step " + std::to_string(i + 1) + " (\"" + text + "\"): " + e.what());
        }
    }
    return steps;
}

void FollowUserPlan(const std::vector<UserPlanStep>& steps, DesktopUser& user) {
    // Steps run in the order written, all on the same user.
    for (const auto& step : steps) step.run(user);
}

void RunUserPlan(std::string_view plan, DesktopUser& user, std::chrono::milliseconds wait) {
    FollowUserPlan(ReadUserPlan(plan, wait), user);
}
