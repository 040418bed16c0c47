// The plug-in data of a PDEV and the loading of the colour filter.
#include "Windows/RenderPlugin/PluginPdev.h"

#include <new>

#include "Platform/base/DefaultLocale.h"
#include "Platform/fs/FileApi.h"
#include "Windows/RenderPlugin/RenderHooks.h"
#include "Windows/UIPlugin/devmode/DriverDataDefaults.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace {

constexpr size_t kLibraryPathLimit = 256;  // wide characters with the terminator
constexpr size_t kTablePathLimit = 256;    // bytes with the terminator

std::optional<std::u16string> SystemDirectory() {
    WCHAR buffer[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return std::u16string(buffer, length);
}

}  // namespace

PluginPdev::~PluginPdev() {
    // Before the library goes: its filter may go with it.
    LeaveFilter(*this);
    if (filterModule) FreeLibrary(filterModule);
}

PluginPdev* PluginPdevOf(PDEVOBJ pdevobj) { return pdevobj ? static_cast<PluginPdev*>(pdevobj->pdevOEM) : nullptr; }

PluginPdev* PluginPdevOf(DHPDEV dhpdev) { return PluginPdevOf(reinterpret_cast<PDEVOBJ>(dhpdev)); }

std::optional<FilterPaths> CheckedFilterPaths(const char (&filter)[64], const char (&table)[256]) {
    const auto filterName = FieldText(filter);
    const auto tableName = FieldText(table);
    if (!filterName || !tableName) return std::nullopt;
    // The library is loaded into the spooler: only the system's own filter,
    // whatever else the system directory holds.
    if (!IsKnownFilterLibrary(*filterName)) return std::nullopt;
    // An empty table name names no table; anything else must be a file of
    // the system directory itself.
    if (!tableName->empty() && !IsBareFileName(*tableName)) return std::nullopt;
    const auto directory = SystemDirectory();
    if (!directory) return std::nullopt;
    FilterPaths paths;
    paths.library = *directory + u"\\" + DefaultLocaleToWide(*filterName);
    if (paths.library.size() + 1 > kLibraryPathLimit) return std::nullopt;
    std::string narrowDirectory;
    if (!WideToDefaultLocale(*directory, narrowDirectory)) return std::nullopt;
    paths.table = narrowDirectory + "\\" + std::string(*tableName);
    if (paths.table.size() + 1 > kTablePathLimit) return std::nullopt;
    return paths;
}

std::unique_ptr<PluginPdev> CreatePluginPdev(PDEVOBJ pdevobj, const DRVENABLEDATA* coreFunctions) {
    std::unique_ptr<PluginPdev> pdev;
    try {
        pdev = std::make_unique<PluginPdev>();
        pdev->pageBuffer = std::make_unique<PageBuffer>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (coreFunctions && coreFunctions->pdrvfn) {
        for (int row = 0; row < kHookCount; ++row) {
            for (ULONG i = 0; i < coreFunctions->c; ++i) {
                if (coreFunctions->pdrvfn[i].iFunc == kHookTable[row].iFunc) {
                    pdev->coreFunctions[size_t(row)] = coreFunctions->pdrvfn[i].pfn;
                    break;
                }
            }
        }
    }
    const auto* given = pdevobj ? static_cast<const PrivateDevmode*>(pdevobj->pOEMDM) : nullptr;
    if (!given) return pdev;
    // The block comes with the document: one that is not a valid block of
    // ours counts as the printer's defaults.
    PrivateDevmode defaults{};
    const PrivateDevmode* block = given;
    if (!IsValidPrivateDevmode(*given)) {
        FillDefaultDevmode(&defaults, ReadDevmodeDefaults(pdevobj->hPrinter));
        block = &defaults;
    }
    pdev->pageBuffer->SetShrink(block->dwImageSize != 0);
    if (block->szCcFilter[0] == '\0') return pdev;

    const auto paths = CheckedFilterPaths(block->szCcFilter, block->szCcFilterData);
    if (!paths) return pdev;
    pdev->filterModule = LoadLibraryW(paths->library.c_str());
    if (!pdev->filterModule) return pdev;
    const auto getFilter = reinterpret_cast<GetFilterFunction>(GetProcAddress(pdev->filterModule, kGetFilterExport));
    if (!getFilter) return pdev;
    ColorFilter* filter = getFilter();
    // Without a table name the document is printed uncorrected; the shared
    // filter keeps the table other PDEVs loaded.
    if (!filter || block->szCcFilterData[0] == '\0') return pdev;
    pdev->filter = filter;
    pdev->tablePath = paths->table;
    JoinFilter(*pdev);
    return pdev;
}

void DestroyPluginPdev(PDEVOBJ pdevobj) {
    std::unique_ptr<PluginPdev> pdev(PluginPdevOf(pdevobj));
    if (!pdev) return;
    pdevobj->pdevOEM = nullptr;
    if (pdev->pageBuffer) pdev->pageBuffer->Free();
}
