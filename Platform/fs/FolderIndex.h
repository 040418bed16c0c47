// Windows finds a name in a folder without regard to case; the host's file
// system tells only exact names. A name that is not there as written would
// mean reading the whole folder at each look, so each folder read is kept,
// by folded name, and watched: every change any process makes to it comes
// to the index before the next look, and a folder that changed past telling
// (the watch's queue overflowed, the folder went or moved) is read again.
// Only folders on the machine's own disks are kept: a network share's
// changes made elsewhere are never told, so there each look reads the folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The names of the entries of the host folder `dir` that are `name` in any
// case (more than one only where the host holds names Windows could not
// tell apart). A name listed may be gone by the time it is used.
std::vector<std::string> EntriesNamedNoCase(const std::filesystem::path& dir, const std::u16string& name);
