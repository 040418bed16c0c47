// The rendering plug-in's data of one PDEV: the driver core's own entry
// points (one per row of the hook table), the page buffer, and the colour
// filter the document's settings name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/module/Module.h"
#include "Platform/printdriver/PrintOemUni.h"
#include "Windows/ColorFilter/ColorFilter.h"
#include "Windows/RenderPlugin/FilterTurn.h"
#include "Windows/RenderPlugin/PageBuffer.h"

// Rows of the hook table (RenderHooks.h), in table order.
enum HookRow : int {
    eHookEscape, eHookStartDoc, eHookEndDoc, eHookStartPage, eHookSendPage, eHookNextBand, eHookStartBanding,
    eHookRealizeBrush, eHookDitherColor, eHookCopyBits, eHookBitBlt, eHookStretchBlt, eHookTextOut,
    eHookStrokePath, eHookFillPath, eHookStrokeAndFillPath, eHookPaint, eHookLineTo, eHookQueryFont,
    eHookQueryFontTree, eHookQueryFontData, eHookQueryAdvanceWidths, eHookFontManagement, eHookGetGlyphMode,
    eHookStretchBltROP, eHookPlgBlt, eHookTransparentBlt, eHookAlphaBlend, eHookGradientFill,
    kHookCount
};

struct PluginPdev {
    PluginPdev() = default;
    ~PluginPdev();
    PluginPdev(const PluginPdev&) = delete;
    PluginPdev& operator=(const PluginPdev&) = delete;

    std::array<PFN, kHookCount> coreFunctions{};  // null where the core has none
    std::unique_ptr<PageBuffer> pageBuffer;
    HMODULE filterModule = nullptr;  // owned
    ColorFilter* filter = nullptr;   // the library's, shared by the process
    // The table this PDEV's rows are corrected with (full path).
    std::string tablePath;
    // The filter turn of the band being handed over.
    BandTurn bandTurn;
};

// The PDEV's plug-in data, or null.
PluginPdev* PluginPdevOf(PDEVOBJ pdevobj);
PluginPdev* PluginPdevOf(DHPDEV dhpdev);

// Builds the plug-in data of a new PDEV: the core's entry points picked from
// `coreFunctions` by function index, a page buffer without planes (its
// shrink flag from the private block) and, when the private block names the
// filter library and a table, the filter with that table loaded. Null only
// when memory runs out.
std::unique_ptr<PluginPdev> CreatePluginPdev(PDEVOBJ pdevobj, const DRVENABLEDATA* coreFunctions);

// Frees what CreatePluginPdev made for the PDEV and clears its plug-in data.
void DestroyPluginPdev(PDEVOBJ pdevobj);

// The file names the private block may give: terminated inside their
// fields, no folder, drive or stream part, not "." or "..", and for the
// library only the system's own filter. The full paths are the system
// directory, a backslash and the name; nullopt when a check fails or a path
// does not fit (256 wide characters for the library, 256 bytes for the
// table, terminators included).
struct FilterPaths {
    std::u16string library;
    std::string table;
};
std::optional<FilterPaths> CheckedFilterPaths(const char (&filter)[64], const char (&table)[256]);
