// Writes the pages of the page buffer as the printer's job stream.
#pragma once

#include <functional>

#include "Platform/base/WinTypes.h"
#include "Windows/RenderPlugin/PageBuffer.h"

// One spool write: the bytes given and their count in, the bytes the spool
// stream accepted out. The rendering plug-in passes the driver core's
// DrvWriteSpoolBuf for its PDEV.
using SpoolWriter = std::function<DWORD(const void* buffer, DWORD count)>;

// Writes `copies` copies of the buffer's page, each a page header and the
// three plane blocks, shrinking the picture first when the buffer's shrink
// flag is set. Each record and each plane is one spool write that must be
// accepted whole. False when the shrink fails, when a write falls short
// (what was accepted stays in the stream) and, before anything is written,
// when the buffer has no planes. Zero or fewer copies write nothing and
// succeed.
BOOL WritePage(PageBuffer& buffer, int copies, const SpoolWriter& write);

// Writes one plane block (0 cyan, 1 magenta, 2 yellow). False, with nothing
// written, for a plane the buffer does not have; false when a write falls
// short.
BOOL WritePlane(const PageBuffer& buffer, int index, const SpoolWriter& write);
