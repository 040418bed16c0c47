// A user at the screen, for runs of the photo transfer wizard that have none
// (the end-to-end tests, the demo). The environment variable
// QRN_SIMULATED_USER holds the user's plan, steps separated by ';':
//   scan <path>                      the folder to read of a source too deep to read whole
//   select all | select <n>,<n>...   the photos to transfer (1 is the first)
//   browse <path>                    choose the destination in the folder browser
//   folder <path>                    type another destination folder
//   editor <n>                       open the copies in editor n of the list
//   delete                           delete the photos from the source afterwards
//   answer abort|retry|ignore        the answer to a failed copy (abort if none)
//   finish | cancel                  how the wizard ends (finish if none)
// The user says what each page shows (the photos, the folder, the editors,
// the progress and how the transfer ended) and every message the wizard
// shows, as "Picferry ..." lines through UserScript.
#pragma once

#include <string>

// The user's steps for `plan`; runs on the user's own thread (SimulatedUserThread).
void RunSimulatedUser(const std::string& plan);
