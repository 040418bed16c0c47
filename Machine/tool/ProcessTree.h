// The processes this one started, and those they started in turn: the
// demo ends them all when it is interrupted.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

// Makes this process the parent of its orphaned descendants, so that a
// program whose starter has ended is still found among them.
void AdoptOrphanedDescendants();
// Every running (not ended) descendant of this process.
std::vector<pid_t> RunningDescendants();
// Sends SIGTERM to every descendant, waits for them for at most `grace`,
// then SIGKILL to those still running; true when none is left.
bool EndDescendants(std::chrono::milliseconds grace);
