// A readable listing of a machine: its files as a tree under each drive,
// and every registry key with its values, types and sizes.
#pragma once

#include <ostream>

void ShowFiles(std::ostream& out);
void ShowRegistry(std::ostream& out);
// Both, under a heading naming the machine root.
void ShowMachine(std::ostream& out);
