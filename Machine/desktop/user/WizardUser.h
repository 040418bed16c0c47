// The user of the photo transfer wizard (Picferry.exe), as the routine
// "Picferry". Its words are steps separated by ',':
//   scan <path>                      the folder to read of a source too deep to read whole
//   select all | select <n>,<n>...   the photos to transfer (1 is the first)
//   browse <path>                    choose the destination in the folder browser
//   folder <path>                    type another destination folder
//   editor <n>                       open the copies in editor n of the list (1 is the first)
//   delete                           delete the photos from the source afterwards
//   answer abort|retry|ignore        the answer to a failed copy (abort if none)
//   finish | cancel                  how the wizard ends (finish if none)
// A path holding a ',' is written in double quotes. The user waits for the
// wizard's window to come (the status monitor starts the wizard when a card
// goes in), says what each page shows (the photos, the folder, the editors,
// the progress and how the transfer ended) and every message the wizard
// shows, and takes pictures of the pages once they have settled: the photos
// page once every thumbnail is drawn.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Machine/desktop/user/UserRoutines.h"

struct WizardPlan {
    enum class Answer { eAbort, eRetry, eIgnore };

    bool selectAll = false;
    std::vector<int> photos;  // 0-based
    std::u16string scan;
    std::u16string browse;
    std::u16string folder;
    std::optional<int> editor;  // 0-based
    bool deleteOriginals = false;
    Answer answer = Answer::eAbort;
    bool finish = true;

    bool operator==(const WizardPlan&) const = default;
};

// The plan the routine's words say; nullopt with `error` saying what is
// wrong with them.
std::optional<WizardPlan> ReadWizardPlan(std::string_view words, std::string& error);

UserAction ReadWizardUser(std::string_view words, std::string& error);
