// The simulated user of the photo transfer wizard.
#include "Apps/Picferry/SimulatedUser.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "Apps/Picferry/CPicferryApp.h"
#include "Apps/Picferry/CSelectImagesPage.h"
#include "Apps/Picferry/CSelectLocationPage.h"
#include "Apps/Picferry/CTransferringPage.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/Utf.h"
#include "Platform/shell/BrowseForFolder.h"
#include "Platform/shell/FolderBrowserAutomation.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/ListView.h"
#include "Platform/ui/MessageBox.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/UserScript.h"
#include "Platform/ui/WinUser.h"

namespace {

using namespace std::chrono_literals;

// The steps read from the plan text. The defaults mean no photo chosen, no scan, browse, typed
// folder or editor, originals kept, Abort as the answer and Finish at the end. An empty string
// means that step was not given.
struct Plan {
    bool selectAll = false;
    std::vector<int> photos;  // 0-based
    std::u16string scan;    // chosen in the folder browser of a card too deep to read whole
    std::u16string browse;  // chosen in the folder browser
    std::u16string folder;
    int editor = -1;  // 0-based
    bool deleteOriginals = false;
    int answer = IDABORT;
    bool finish = true;
};

// Strips only spaces, not tabs; an empty or all-space string gives "". For example, "  select 2 "
// becomes "select 2".
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Splits the text on ';', then splits each step into a verb (up to its first space) and a trimmed
// rest. A repeated verb overwrites the earlier value, except "select <n>", whose numbers are
// appended. Empty steps, such as one after a trailing ';', are skipped. For example, "select 1,3;
// editor 2" gives photos {0, 2} and editor 1.
Plan ReadPlan(const std::string& text, UserScript& user) {
    Plan plan;
    std::stringstream steps(text);
    for (std::string step; std::getline(steps, step, ';');) {
        step = Trim(step);
        const size_t blank = step.find(' ');
        const std::string verb = step.substr(0, blank), rest = blank == std::string::npos ? "" : Trim(step.substr(blank));
        if (verb == "select" && rest == "all") {
            plan.selectAll = true;
        } else if (verb == "select") {
            std::stringstream numbers(rest);
            for (std::string n; std::getline(numbers, n, ',');) plan.photos.push_back(std::atoi(n.c_str()) - 1);
        } else if (verb == "scan") {
            plan.scan = Utf8ToUtf16(rest);
        } else if (verb == "browse") {
            plan.browse = Utf8ToUtf16(rest);
        } else if (verb == "folder") {
            plan.folder = Utf8ToUtf16(rest);
        } else if (verb == "editor") {
            plan.editor = std::atoi(rest.c_str()) - 1;
        } else if (verb == "delete") {
            plan.deleteOriginals = true;
        } else if (verb == "answer") {
            // Any word other than "retry" or "ignore" counts as Abort.
            plan.answer = rest == "retry" ? IDRETRY : rest == "ignore" ? IDIGNORE : IDABORT;
        } else if (verb == "finish" || verb == "cancel") {
            // When both verbs appear, the last one decides.
            plan.finish = verb == "finish";
        } else if (!step.empty()) {
            // Any other non-empty step ends the run through GiveUp and names the step.
            user.GiveUp("a plan it understands (" + step + ")");
        }
    }
    return plan;
}

// The page of the sheet that has control `id`, once it shows.
HWND WaitForPage(UserScript& user, HWND sheet, int id, std::string_view name) {
    // Polls for up to 30s until the sheet's current page has the control and is shown. Waiting for
    // idle afterwards lets the page finish handling its setup messages before the caller reads or
    // clicks it.
    HWND page = nullptr;
    if (!Automation::WaitUntil([&] {
            page = Automation::CurrentSheetPage(sheet);
            return page && Automation::FindControl(page, id) && Automation::IsShown(page);
        }, 30s))
        user.GiveUp(std::string(name));
    Automation::WaitForIdle(sheet);
    return page;
}

// A message box of the wizard (its caption is the sheet's), if one is up.
HWND MessageBoxShown(const std::u16string& caption) {
    // Checking for the message-box text control tells a box apart from any other top window with
    // the same caption.
    HWND box = Automation::FindTopWindow(caption);
    return box && Automation::FindControl(box, kMessageBoxTextId) ? box : nullptr;
}

// Answers a box: the plan's answer when it offers it, else its only button.
void Answer(UserScript& user, HWND box, int answer) {
    // Its buttons are made after its text: look once it waits for the user.
    Automation::WaitForIdle(box);
    user.Say("message", Automation::ControlText(box, kMessageBoxTextId));
    // Falls back to OK when the box lacks the planned button, as in a box that offers only OK.
    const int button = Automation::FindControl(box, answer) ? answer : IDOK;
    user.Press(box, button);
    // Waits for the box to close so the next poll does not find it again; a timeout here is not
    // treated as a failure.
    Automation::WaitUntil([&] { return !IsWindow(box); }, 30s);
}

void SelectPhotos(UserScript& user, HWND sheet, HWND page, const Plan& plan) {
    HWND list = Automation::FindControl(page, CSelectImagesPage::kListId);
    // Reports the count and every title before selecting. Each title is read into a MAX_PATH
    // buffer.
    const auto count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    user.Say("photos", Utf8ToUtf16(std::to_string(count)));
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR title[MAX_PATH] = {};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = title;
        item.cchTextMax = MAX_PATH;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        user.Say("photo " + std::to_string(i + 1), title);
    }
    if (plan.selectAll) {
        user.Press(page, CSelectImagesPage::kSelectAllId);
    } else {
        // Clicks the planned indexes in plan order; an index the list cannot click ends the run,
        // naming it 1-based.
        for (int photo : plan.photos)
            if (!Automation::ClickListItem(list, photo, true)) user.GiveUp("photo " + std::to_string(photo + 1));
    }
    // Waits for idle so the picture shows the selection.
    Automation::WaitForIdle(sheet);
    user.Picture(sheet, "photos");
}

void ChooseDestination(UserScript& user, HWND sheet, HWND page, const Plan& plan) {
    using P = CSelectLocationPage;
    // Browsing comes before the typed folder, so a plan with both ends up with the typed one.
    if (!plan.browse.empty()) {
        user.Press(page, P::kBrowseId);
        HWND browser = user.WaitForDialog(kBrowseForFolderCaption, kBrowseListId, "the folder browser");
        if (!Automation::ChooseFolderInBrowser(browser, plan.browse))
            user.GiveUp("folder " + Utf16ToUtf8(plan.browse) + " in the folder browser");
        Automation::WaitForIdle(sheet);
    }
    if (!plan.folder.empty())
        SendMessageW(Automation::FindControl(page, P::kFolderId), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(plan.folder.c_str()));
    // Reported after both steps, so it is the folder the transfer will use.
    user.Say("folder", Automation::ControlText(page, P::kFolderId));
    HWND editors = Automation::FindControl(page, P::kEditorsId);
    const auto titles = Automation::ComboItems(editors);
    for (size_t i = 0; i < titles.size(); ++i) user.Say("editor " + std::to_string(i + 1), titles[i]);
    // The editor is chosen only after pressing the open-editor box, which enables the editor list.
    if (plan.editor >= 0) {
        user.Press(page, P::kOpenEditorId);
        Automation::WaitForIdle(sheet);
        if (!Automation::SelectComboItem(editors, plan.editor)) user.GiveUp("editor " + std::to_string(plan.editor + 1));
    }
    if (plan.deleteOriginals) user.Press(page, P::kDeleteId);
    Automation::WaitForIdle(sheet);
    user.Picture(sheet, "destination");
}

// Until the transfer has ended, answering the questions on the way.
void WatchTransfer(UserScript& user, HWND sheet, HWND page, const std::u16string& caption, const Plan& plan) {
    using T = CTransferringPage;
    // True once either of the page's closing texts shows.
    auto ended = [&] {
        return Automation::IsShown(Automation::FindControl(page, T::kCompletedId)) ||
               Automation::IsShown(Automation::FindControl(page, T::kFailedId));
    };
    // Each pass waits up to 120s for the sheet to go, a box to appear or the transfer to end. A
    // box is answered with the plan's answer and the wait starts again, so every Retry question in
    // turn gets answered. `box` is reset each pass, so only a box seen in this pass is answered.
    for (;;) {
        HWND box = nullptr;
        if (!Automation::WaitUntil([&] { return !IsWindow(sheet) || (box = MessageBoxShown(caption)) || ended(); },
                                   120s))
            user.GiveUp("the transfer to end");
        if (box) {
            user.Picture(sheet, "transfer-question");
            Answer(user, box, plan.answer);
            continue;
        }
        // With no box found, the wait ended because the sheet closed or the transfer ended.
        if (!IsWindow(sheet) || ended()) break;
    }
    // A wizard that closes itself, as after a refused delete, leaves nothing to read.
    if (!IsWindow(sheet)) return;
    Automation::WaitForIdle(sheet);
    user.Picture(sheet, "transfer-done");
    user.Say("progress", Automation::ControlText(page, T::kPercentId) + u" " +
                             Automation::ControlText(page, T::kPhotoNumberId));
    // Reports whichever closing text is shown.
    user.Say("transfer", Automation::IsShown(Automation::FindControl(page, T::kCompletedId))
                             ? Automation::ControlText(page, T::kCompletedId)
                             : Automation::ControlText(page, T::kFailedId));
    // Deleting the originals may bring a message of its own.
    if (HWND box = MessageBoxShown(caption)) Answer(user, box, IDOK);
}

}  // namespace

// Follows the wizard in order: the optional scan browser, the photos page, the destination page,
// then either the no-such-folder box or the transfer page, and finally Finish or Cancel.
void RunSimulatedUser(const std::string& text) {
    UserScript user("Picferry");
    const Plan plan = ReadPlan(text, user);
    const std::u16string caption = StResourceString(kStringCaption).Text();
    if (!plan.scan.empty()) {
        // With a scan step, the folder browser comes up before the wizard, so it is awaited first,
        // for up to 60s.
        HWND browser = user.WaitForDialog(kBrowseForFolderCaption, kBrowseListId, "the folder browser", 60s);
        user.Say("browse", Automation::ControlText(browser, kBrowseFolderId));
        if (!Automation::ChooseFolderInBrowser(browser, plan.scan))
            user.GiveUp("folder " + Utf16ToUtf8(plan.scan) + " in the folder browser");
    }
    HWND sheet = user.WaitForDialog(caption, ID_WIZNEXT, "the photo wizard", 60s);
    HWND page = WaitForPage(user, sheet, CSelectImagesPage::kListId, "the photos");
    SelectPhotos(user, sheet, page, plan);
    user.Press(sheet, ID_WIZNEXT);
    page = WaitForPage(user, sheet, CSelectLocationPage::kFolderId, "the destination page");
    ChooseDestination(user, sheet, page, plan);
    user.Press(sheet, ID_WIZNEXT);
    // A folder that does not exist keeps the page, with a message.
    HWND box = nullptr;
    // After Next, either a box or the transfer page may come first; the wait records which.
    if (!Automation::WaitUntil([&] {
            HWND shown = Automation::CurrentSheetPage(sheet);
            return (box = MessageBoxShown(caption)) ||
                   (shown && Automation::FindControl(shown, CTransferringPage::kProgressId));
        }, 30s))
        user.GiveUp("the transfer page");
    // The transfer may ask its first question before the sheet has shown its
    // page: that box offers Abort, Retry and Ignore, the folder's only OK.
    if (box && Automation::WaitUntil([&] {
            // A box's buttons may not exist yet, so this waits until it has OK or Abort, or has
            // closed. Only a box with OK is taken as the folder message.
            return Automation::FindControl(box, IDOK) || Automation::FindControl(box, IDABORT) || !IsWindow(box);
        }, 30s) && Automation::FindControl(box, IDOK)) {
        Answer(user, box, IDOK);
        // The destination page stays after the folder message, so the run ends here with Cancel.
        user.Press(sheet, IDCANCEL);
        return;
    }
    // Otherwise any box found is a transfer question, which WatchTransfer answers.
    page = WaitForPage(user, sheet, CTransferringPage::kProgressId, "the transfer page");
    WatchTransfer(user, sheet, page, caption, plan);
    if (!IsWindow(sheet)) return;
    user.Press(sheet, plan.finish ? ID_WIZFINISH : IDCANCEL);
    // Ends the run through GiveUp if the sheet has not closed within 30s of Finish or Cancel.
    if (!Automation::WaitUntil([&] { return !IsWindow(sheet); }, 30s)) user.GiveUp("the wizard to close");
    user.Say("wizard", u"closed");
}
