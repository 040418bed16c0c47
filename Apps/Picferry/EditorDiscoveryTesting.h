// The photo editors in the wizard's tests (EditorDiscovery.h): the editor
// table's, unless a test puts a discovery of its own in their place.
#pragma once

#include <functional>

#include "Apps/Picferry/EditorDiscovery.h"

// Null gives the editor table's discovery back.
using EditorDiscoveryFunction = std::function<AppDatabase()>;
void SetEditorDiscovery(EditorDiscoveryFunction discovery);
