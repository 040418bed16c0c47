// The shell's path text helpers. They work on the text alone, with
// backslashes as separators, in buffers of MAX_PATH characters; only
// PathFileExistsW looks at the file system.
#pragma once

#include "Platform/base/WinTypes.h"

// Appends `more` as the last component with exactly one backslash between
// (leading backslashes of `more` are dropped), then resolves "." and "..".
// FALSE, with `path` untouched, when the result would not fit in MAX_PATH.
BOOL WINAPI PathAppendW(LPWSTR path, LPCWSTR more);

// `dir` and `file` joined as PathAppendW joins them; a `file` with a drive or
// a UNC start replaces `dir`, one with a single leading backslash goes under
// dir's root. Null (and `dest` emptied) when the result would not fit.
LPWSTR WINAPI PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file);

// Resolves "." and ".." components, leaving letter case and a trailing
// backslash as they are; ".." never climbs above a root. FALSE when the
// source is longer than MAX_PATH.
BOOL WINAPI PathCanonicalizeW(LPWSTR dest, LPCWSTR src);

// The extension of the last component, from its last dot with the dot, or
// the terminator when the name has none.
LPWSTR WINAPI PathFindExtensionW(LPCWSTR path);

// The last component ("C:\a\b.txt" -> "b.txt").
LPWSTR WINAPI PathFindFileNameW(LPCWSTR path);

// True when something (a file or a folder) exists under that name.
BOOL WINAPI PathFileExistsW(LPCWSTR path);

// Encloses the text in double quotes when it holds a blank and the result
// fits in MAX_PATH; TRUE when it did.
BOOL WINAPI PathQuoteSpacesW(LPWSTR path);
// Removes enclosing double quotes.
void WINAPI PathUnquoteSpacesW(LPWSTR path);

// Drops the last component ("C:\a\b" -> "C:\a", "C:\a" -> "C:\"); TRUE
// when something was removed.
BOOL WINAPI PathRemoveFileSpecW(LPWSTR path);

// Adds a trailing backslash unless there is one; the new end, or null when
// it would not fit.
LPWSTR WINAPI PathAddBackslashW(LPWSTR path);

// True for a path with neither a drive nor a leading backslash.
BOOL WINAPI PathIsRelativeW(LPCWSTR path);
