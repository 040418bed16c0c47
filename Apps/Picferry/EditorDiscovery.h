// The photo editors the destination page offers. EditorDiscovery.cpp, which
// the program links, looks for the editor table's on this computer; the
// wizard's tests link their own in its place, which a test may replace.
#pragma once

#include "Apps/Picferry/AppDatabase.h"

// Throws what the discovery throws (an environment path it cannot expand).
AppDatabase DiscoverEditors();
