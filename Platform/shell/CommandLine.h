// Command lines as Windows programs see them: one text, split into
// arguments by the Windows rules (blanks separate; double quotes group;
// backslashes escape only before a quote; the program name at the head is
// taken as it stands, up to its closing quote or the first blank).
//
// A program here is an ELF executable started with an argv, so the text is
// rebuilt from the process's argv, each argument quoted so that splitting
// the text again gives the same argv.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/base/WinTypes.h"

using HLOCAL = void*;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// The local heap: one block the caller frees with LocalFree. LocalFree
// answers null on success, the block itself when it could not free it.
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL WINAPI LocalFree(HLOCAL memory);

// The command line of this process; the text lives as long as the process.
LPWSTR WINAPI GetCommandLineW();

// Splits `commandLine` into an array of arguments in one LocalAlloc block
// (free it with LocalFree) and stores the count in *numArgs. An empty text
// gives one argument, the path of this program. Null with
// ERROR_INVALID_PARAMETER for a null count.
LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR commandLine, int* numArgs);

// The same split, as strings.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// One argument after the program name, quoted only when it has to be (it is
// empty or holds a blank, a tab or a double quote).
std::u16string QuoteArgument(std::u16string_view argument);
// The program name at the head of a command line: in double quotes when it
// holds a blank or a tab. A program name cannot hold a double quote; any is
// dropped.
std::u16string QuoteProgramName(std::u16string_view program);
// A command line that splits into exactly `arguments`.
std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);
