// The user of the printing preferences the photo tool shows before it
// prints (the document sheet of the queue, "<queue> Printing Preferences"),
// as the routine "printphoto":
//   table <n> full|shrink   on the colour page, pick colour table n (0 the
//                           first) and the full-page or shrunk picture, then OK
// The user says each table the list offers and the choice it made, and
// takes a picture of the page with each other table shown, then with the
// choice made.
#pragma once

#include "Machine/desktop/user/UserRoutines.h"

UserAction ReadPreferencesUser(std::string_view words, std::string& error);
