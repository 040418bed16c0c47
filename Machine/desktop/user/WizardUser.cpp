// The photo transfer wizard's user, at its windows on the desktop.
#include "Machine/desktop/user/WizardUser.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Apps/Picferry/CSelectImagesPage.h"
#include "Apps/Picferry/CSelectLocationPage.h"
#include "Apps/Picferry/CTransferringPage.h"
#include "Machine/desktop/user/FolderBrowserUser.h"
#include "Machine/desktop/user/UserPlan.h"
#include "Platform/base/WinError.h"
#include "Platform/base/Utf.h"
#include "Platform/shell/BrowseForFolder.h"
#include "Platform/ui/MessageBox.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/UiTypes.h"

namespace {

using namespace std::chrono_literals;

constexpr std::u16string_view kProgram = u"Picferry.exe";
// The wizard (or its folder browser) comes once its program has looked at
// the source, which may be a camera still busy with another program.
constexpr auto kWizardWait = 60s;
constexpr auto kPageWait = 30s;
// Copying a card's photos takes a while; each question answered starts the wait anew.
constexpr auto kTransferWait = 120s;

// ---- Reading the plan ----

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first, last - first + 1));
}

// The steps, split at each ',' outside double quotes.
std::vector<std::string> Steps(std::string_view words) {
    std::vector<std::string> steps;
    bool quoted = false;
    for (size_t i = 0, start = 0; i <= words.size(); ++i) {
        if (i == words.size() || (words[i] == ',' && !quoted)) {
            steps.push_back(Trimmed(words.substr(start, i - start)));
            start = i + 1;
        } else if (words[i] == '"') {
            quoted = !quoted;
        } else if (words[i] == '\\' && quoted) {
            ++i;  // what follows is escaped: a quote or a backslash
        }
    }
    return steps;
}

// A path as the plan writes it: one quoted word, or the text as it stands.
std::u16string PathOf(const std::string& rest) {
    const auto words = PlanWords(rest);
    return Utf8ToUtf16(words.size() == 1 ? words[0] : rest);
}

// A number from 1, as a 0-based index.
std::optional<int> Ordinal(const std::string& word) {
    const auto n = PlanNumber(word);
    return n && *n >= 1 ? std::optional<int>(*n - 1) : std::nullopt;
}

bool ReadStep(const std::string& step, bool afterSelect, WizardPlan& plan, std::string& error) {
    const size_t blank = step.find(' ');
    const std::string verb = step.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : Trimmed(step.substr(blank));
    const auto wrong = [&](const std::string& why) {
        error = "Picferry's \"" + step + "\": " + why;
        return false;
    };
    if (afterSelect && Ordinal(step)) {
        // "select 1,3": the numbers after the first are steps of their own.
        plan.photos.push_back(*Ordinal(step));
    } else if (verb == "select") {
        if (rest == "all") {
            plan.selectAll = true;
        } else if (const auto photo = Ordinal(rest)) {
            plan.photos.push_back(*photo);
        } else {
            return wrong("select takes \"all\" or photo numbers from 1");
        }
    } else if (verb == "scan" || verb == "browse" || verb == "folder") {
        if (rest.empty()) return wrong(verb + " takes a folder");
        (verb == "scan" ? plan.scan : verb == "browse" ? plan.browse : plan.folder) = PathOf(rest);
    } else if (verb == "editor") {
        plan.editor = Ordinal(rest);
        if (!plan.editor) return wrong("editor takes an editor's number from 1");
    } else if (verb == "answer") {
        if (rest == "abort") plan.answer = WizardPlan::Answer::eAbort;
        else if (rest == "retry") plan.answer = WizardPlan::Answer::eRetry;
        else if (rest == "ignore") plan.answer = WizardPlan::Answer::eIgnore;
        else return wrong("answer takes \"abort\", \"retry\" or \"ignore\"");
    } else if ((verb == "delete" || verb == "finish" || verb == "cancel") && rest.empty()) {
        if (verb == "delete") plan.deleteOriginals = true;
        else plan.finish = verb == "finish";
    } else {
        return wrong("the steps are scan, select, browse, folder, editor, delete, answer, finish and cancel");
    }
    return true;
}

int AnswerButton(WizardPlan::Answer answer) {
    switch (answer) {
    case WizardPlan::Answer::eRetry: return IDRETRY;
    case WizardPlan::Answer::eIgnore: return IDIGNORE;
    case WizardPlan::Answer::eAbort: break;
    }
    return IDABORT;
}

// ---- At the wizard's windows ----

bool OfWizard(const Desktop::Window& window) { return window.program == kProgram; }

const Desktop::Control* Shown(const Desktop::Window* window, int id) {
    const Desktop::Control* control = window ? window->Find(id) : nullptr;
    return control && control->shown ? control : nullptr;
}

std::u16string TextOf(const Desktop::Window& window, int id) {
    const Desktop::Control* control = window.Find(id);
    return control ? control->text : std::u16string();
}

// A message box of the wizard, if one is up (the topmost).
const Desktop::Window* MessageBoxShown(const std::vector<Desktop::Window>& windows) {
    for (const auto& window : windows)
        if (window.shown && OfWizard(window) && window.Find(kMessageBoxTextId)) return &window;
    return nullptr;
}

// Waits until the sheet shows the page with control `id`, and the page has
// handled what it was sent on its way in.
void WaitForPage(DesktopUser& user, uint64_t sheet, int id, std::string_view name) {
    bool gone = false;
    user.WaitUntil(
        [&](const std::vector<Desktop::Window>& windows) {
            const Desktop::Window* listed = WindowListed(windows, sheet);
            gone = listed == nullptr;
            return gone || Shown(listed, id);
        },
        name, kPageWait);
    if (gone) user.GiveUp(std::string(name) + " (the wizard has closed)");
    user.Check(Desktop::WaitForIdle(sheet), name);
}

// Answers a box: `answer` when it offers it, else its only button.
void Answer(DesktopUser& user, uint64_t box, int answer) {
    // Its buttons are made after its text: look once it waits for the user.
    user.Check(Desktop::WaitForIdle(box), "the message");
    const Desktop::Window seen = user.Look(box);
    user.Say("message", TextOf(seen, kMessageBoxTextId));
    user.Press(box, seen.Find(answer) ? answer : IDOK);
    user.WaitForClose(box, "the message to close");
}

// The page as a person pictures it: once no photo the list has drawn still
// shows the empty cell of a thumbnail on its way. A photo whose thumbnail
// cannot be read shows the cross, which counts as drawn; after a while the
// page is pictured as it stands.
void WaitForThumbnails(DesktopUser& user, uint64_t sheet) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        const Desktop::Window page = user.Look(sheet);
        const Desktop::Control* list = page.Find(CSelectImagesPage::kListId);
        if (!list) return;
        const auto& images = list->images;
        const bool anyDrawn = std::any_of(images.begin(), images.end(), [](int32_t i) { return i >= 0; });
        const bool waiting = std::count(images.begin(), images.end(), CSelectImagesPage::kSlotEmpty) > 0;
        if ((images.empty() || anyDrawn) && !waiting) return;
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(50ms);
    }
}

void SelectPhotos(DesktopUser& user, uint64_t sheet, const WizardPlan& plan) {
    using P = CSelectImagesPage;
    const Desktop::Window page = user.Look(sheet);
    const Desktop::Control* list = page.Find(P::kListId);
    if (!list) user.GiveUp("the list of photos");
    user.Say("photos", Utf8ToUtf16(std::to_string(list->items.size())));
    for (size_t i = 0; i < list->items.size(); ++i) user.Say("photo " + std::to_string(i + 1), list->items[i]);
    if (plan.selectAll) {
        user.Press(sheet, P::kSelectAllId);
    } else {
        for (int photo : plan.photos) {
            const std::string which = "photo " + std::to_string(photo + 1);
            if (static_cast<size_t>(photo) >= list->items.size()) user.GiveUp(which);
            // A click with Ctrl held: the photos chosen before stay chosen.
            user.Check(Desktop::Choose(sheet, P::kListId, photo, true), which);
        }
    }
    user.Check(Desktop::WaitForIdle(sheet), "the photos page");
    WaitForThumbnails(user, sheet);
    user.Picture(sheet, "photos");
}

void ChooseDestination(DesktopUser& user, uint64_t sheet, const WizardPlan& plan) {
    using P = CSelectLocationPage;
    if (!plan.browse.empty()) {
        user.Press(sheet, P::kBrowseId);
        const auto browser = user.WaitForWindow(OfWizard, kBrowseListId, "the folder browser");
        ChooseFolderInBrowser(user, browser.handle, plan.browse);
        user.Check(Desktop::WaitForIdle(sheet), "the destination page");
    }
    if (!plan.folder.empty()) {
        user.Check(Desktop::SetText(sheet, P::kFolderId, plan.folder), "the destination folder's box");
        user.Check(Desktop::WaitForIdle(sheet), "the destination page");
    }
    const Desktop::Window page = user.Look(sheet);
    user.Say("folder", TextOf(page, P::kFolderId));
    const Desktop::Control* editors = page.Find(P::kEditorsId);
    const auto titles = editors ? editors->items : std::vector<std::u16string>{};
    for (size_t i = 0; i < titles.size(); ++i) user.Say("editor " + std::to_string(i + 1), titles[i]);
    if (plan.editor) {
        const std::string which = "editor " + std::to_string(*plan.editor + 1);
        user.Press(sheet, P::kOpenEditorId);
        user.Check(Desktop::WaitForIdle(sheet), "the destination page");
        if (static_cast<size_t>(*plan.editor) >= titles.size()) user.GiveUp(which);
        user.Check(Desktop::Choose(sheet, P::kEditorsId, *plan.editor), which);
    }
    if (plan.deleteOriginals) user.Press(sheet, P::kDeleteId);
    user.Check(Desktop::WaitForIdle(sheet), "the destination page");
    user.Picture(sheet, "destination");
}

// Until the transfer has ended, answering the questions on the way; false
// when the wizard closed meanwhile.
bool WatchTransfer(DesktopUser& user, uint64_t sheet, const WizardPlan& plan) {
    using T = CTransferringPage;
    for (;;) {
        uint64_t box = 0;
        bool gone = false, ended = false;
        user.WaitUntil(
            [&](const std::vector<Desktop::Window>& windows) {
                const Desktop::Window* listed = WindowListed(windows, sheet);
                const Desktop::Window* question = MessageBoxShown(windows);
                gone = listed == nullptr;
                box = question ? question->handle : 0;
                ended = Shown(listed, T::kCompletedId) || Shown(listed, T::kFailedId);
                return gone || box || ended;
            },
            "the transfer to end", kTransferWait);
        if (box) {
            user.Picture(sheet, "transfer-question");
            Answer(user, box, AnswerButton(plan.answer));
            continue;
        }
        if (gone) return false;
        break;
    }
    user.Check(Desktop::WaitForIdle(sheet), "the transfer page");
    user.Picture(sheet, "transfer-done");
    const Desktop::Window page = user.Look(sheet);
    user.Say("progress", TextOf(page, T::kPercentId) + u" " + TextOf(page, T::kPhotoNumberId));
    user.Say("transfer", TextOf(page, Shown(&page, T::kCompletedId) ? T::kCompletedId : T::kFailedId));
    // Deleting the originals may bring a message of its own.
    std::vector<Desktop::Window> windows;
    user.Check(Desktop::List(windows), "the list of windows");
    if (const Desktop::Window* box = MessageBoxShown(windows)) Answer(user, box->handle, IDOK);
    return true;
}

void Run(DesktopUser& user, const WizardPlan& plan) {
    if (!plan.scan.empty()) {
        const auto browser = user.WaitForWindow(OfWizard, kBrowseListId, "the folder browser", kWizardWait);
        user.Say("browse", TextOf(user.Look(browser.handle), kBrowseFolderId));
        ChooseFolderInBrowser(user, browser.handle, plan.scan);
    }
    const uint64_t sheet = user.WaitForWindow(OfWizard, ID_WIZNEXT, "the photo wizard", kWizardWait).handle;
    WaitForPage(user, sheet, CSelectImagesPage::kListId, "the photos");
    SelectPhotos(user, sheet, plan);
    user.Press(sheet, ID_WIZNEXT);
    WaitForPage(user, sheet, CSelectLocationPage::kFolderId, "the destination page");
    ChooseDestination(user, sheet, plan);
    user.Press(sheet, ID_WIZNEXT);
    // A folder that does not exist keeps the page, with a message.
    uint64_t box = 0;
    user.WaitUntil(
        [&](const std::vector<Desktop::Window>& windows) {
            const Desktop::Window* question = MessageBoxShown(windows);
            box = question ? question->handle : 0;
            return box || Shown(WindowListed(windows, sheet), CTransferringPage::kProgressId);
        },
        "the transfer page", kPageWait);
    // The transfer may ask its first question before the sheet has shown its
    // page: that box offers Abort, Retry and Ignore, the folder's only OK.
    if (box) {
        bool onlyOk = false;
        user.WaitUntil(
            [&](const std::vector<Desktop::Window>& windows) {
                const Desktop::Window* listed = WindowListed(windows, box);
                onlyOk = listed && listed->Find(IDOK);
                return !listed || onlyOk || listed->Find(IDABORT);
            },
            "the message's buttons", kPageWait);
        if (onlyOk) {
            Answer(user, box, IDOK);
            user.Press(sheet, IDCANCEL);
            return;
        }
    }
    WaitForPage(user, sheet, CTransferringPage::kProgressId, "the transfer page");
    if (!WatchTransfer(user, sheet, plan)) return;
    user.Press(sheet, plan.finish ? ID_WIZFINISH : IDCANCEL);
    user.WaitForClose(sheet, "the wizard to close");
    user.Say("wizard", u"closed");
}

}  // namespace

std::optional<WizardPlan> ReadWizardPlan(std::string_view words, std::string& error) {
    WizardPlan plan;
    if (Trimmed(words).empty()) {
        error = "Picferry takes its steps: select all, finish ...";
        return std::nullopt;
    }
    bool afterSelect = false;
    for (const std::string& step : Steps(words)) {
        if (step.empty()) {
            error = "Picferry's steps are separated by one ','";
            return std::nullopt;
        }
        if (!ReadStep(step, afterSelect, plan, error)) return std::nullopt;
        afterSelect = step.starts_with("select ") ? !plan.selectAll : afterSelect && Ordinal(step);
    }
    return plan;
}

UserAction ReadWizardUser(std::string_view words, std::string& error) {
    const auto plan = ReadWizardPlan(words, error);
    if (!plan) return {};
    return [plan = *plan](DesktopUser& user) { Run(user, plan); };
}
