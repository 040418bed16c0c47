// Keys by the names a person gives them ("Enter", "Escape", "F11", "A"), or
// by their virtual-key code in decimal or 0x-hexadecimal.
#pragma once

#include <optional>
#include <string_view>

#include "Platform/base/WinTypes.h"

// Any case; nullopt for a word that names no key.
std::optional<WORD> ParseVirtualKey(std::string_view word);
