// The signal state a program started by the tool begins with: nothing
// blocked and every signal at its default, whatever the tool blocks or
// ignores (the demo blocks the signals it waits for on a thread of its own).
#pragma once

#include <spawn.h>

// Sets it on `attributes` (initialised), with `extraFlags` (POSIX_SPAWN_SETSID ...).
void SetFreshSignalState(posix_spawnattr_t& attributes, short extraFlags = 0);
