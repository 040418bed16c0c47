// The photo editors of this computer: the editor table's that are there.
#include "Apps/Picferry/EditorDiscovery.h"

AppDatabase DiscoverEditors() { return AppDatabase(kApplicationEntries); }
