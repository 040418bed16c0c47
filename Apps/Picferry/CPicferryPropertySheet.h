// The wizard's sheet: its pages moved right to make room for a blue band
// down the left edge with the program's logo on it, painted as the sheet's
// background.
#pragma once

#include "Platform/ui/afx/AfxWin.h"

class CPicferryPropertySheet final : public CPropertySheet {
public:
    CPicferryPropertySheet(LPCWSTR title, CWnd* parent, UINT firstPage);

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void PaintBackground(CDC* dc);
    // Puts the page back where the sheet moved the page area; every page
    // calls it first when it is shown.
    void PlacePage(CWnd* page);

    static constexpr UINT kLogoBitmap = 130;
    static constexpr COLORREF kBandColor = RGB(0, 115, 198);
    static constexpr int kBandWidth = 48;

    CBitmap m_logo;
    RECT m_pageRect{0, 0, 0, 0};
};
