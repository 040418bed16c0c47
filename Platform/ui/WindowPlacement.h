// Where the platform puts a top-level window it places: inside the screen.
#pragma once

#include "Platform/ui/UiTypes.h"

// `window` moved (not resized) to lie inside `screen`: one that reaches past
// an edge comes back in; one larger than the screen keeps its top-left
// corner on it, so its title bar stays in reach.
RECT InsideScreen(const RECT& window, const RECT& screen);

namespace UiCore {

// Moves a top-level window inside the screen, as the dialog manager does
// before it shows a dialog it placed (its template's place, centred, or
// beside its owner) and that its initialisation may have widened.
void KeepInsideScreen(HWND window);

}  // namespace UiCore
