// The graphics-engine entry points the rendering plug-in hooks for its
// PDEVs. Most pass straight through to the driver core's own; the page
// hooks take over the page: the plug-in turns the core's 24-bit surface into
// the printer's job stream and writes it itself.
#pragma once

#include "Platform/printdriver/PrintOemUni.h"
#include "Windows/RenderPlugin/PluginPdev.h"

// The hooks by function index, in the order of HookRow.
extern const DRVFN kHookTable[kHookCount];

BOOL HookStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL HookStartPage(SURFOBJ* pso);
BOOL HookSendPage(SURFOBJ* pso);
BOOL HookNextBand(SURFOBJ* pso, POINTL* pptl);
BOOL HookRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                      ULONG iHatch);

// Writes every copy of the surface PDEV's current page into the job's
// spool stream. False without plug-in data or page buffer, or when the
// stream could not be written whole.
BOOL WritePage(SURFOBJ* pso);

// Takes one raster row of a banded page: corrects it and adds it to the
// page buffer. False when the row was not taken.
bool TakeBandRow(PDEVOBJ pdevobj, PBYTE row, DWORD byteCount);
