// The two pages of one plug-in object, and how they are added to the
// driver's document and printer sheets: each page is one COMPROPSHEETUI
// with a carrier option item and one dialog page, handed to the sheet's
// function.
#pragma once

#include <memory>
#include <optional>

#include "Windows/UIPlugin/ColorPage.h"
#include "Windows/UIPlugin/StatusPage.h"

class PageSet {
public:
    PageSet();
    ~PageSet();
    PageSet(const PageSet&) = delete;
    PageSet& operator=(const PageSet&) = delete;

    LONG DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
    LONG DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
    void SetUiParam(POEMUIPSPARAM param);

    ColorPage& GetColorPage() { return *m_colorPage; }
    StatusPage& GetStatusPage() { return *m_statusPage; }

private:
    enum class Sheet { eDocument, ePrinter };
    LONG PropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam, Sheet sheet);
    // The result of the sheet's function, or nullopt when the page was left out.
    std::optional<LONG> AddPage(PPROPSHEETUI_INFO info, POEMUIPSPARAM param, PropertyPage& page, Sheet sheet);

    std::unique_ptr<StatusPage> m_statusPage;
    std::unique_ptr<ColorPage> m_colorPage;
};
