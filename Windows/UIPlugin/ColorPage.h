// The colour-correction page (dialog 600): colour or greyscale, the colour
// table (or none), and a full-page or shrunk picture, with a preview of the
// combination. On the document sheet the choice goes into the document's
// private DEVMODE block, on the printer sheet into the printer's driver
// data, from which new documents take their defaults.
//
// The stored choice index has fixed meanings (0 and 1 the first and second
// table, 2 no correction, 3 greyscale); the list shows at most the first two
// tables of the model and then the no-correction entry, so that every entry
// has a meaning that can be stored.
#pragma once

#include <memory>
#include <string>

#include "Windows/UIPlugin/ColorChoiceList.h"
#include "Windows/UIPlugin/PropertyPage.h"

class ColorPage final : public PropertyPage {
public:
    static constexpr UINT kTemplateId = 600;

    // Controls of dialog 600.
    static constexpr int kColorRadio = 603;
    static constexpr int kGrayRadio = 604;
    static constexpr int kFullPageRadio = 1015;
    static constexpr int kShrinkRadio = 1016;
    static constexpr int kTableCombo = 1009;
    static constexpr int kTableLabel = 1022;
    static constexpr int kPreview = 1017;
    static constexpr int kPrinterPicture = 1020;
    static constexpr int kPhotoPicture = 1021;

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    UINT GetTemplateId() const override { return kTemplateId; }
    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The private block's value on the document sheet, else the driver
    // data's (0 when it can't be read).
    int GetImageSize();
    void StoreImageSize(int value);
    unsigned GetCcIndex();
    // The index and the filter and table names that go with it.
    void StoreCcChoice(unsigned index, const std::string& filter, const std::string& table);

    BOOL OnChanged();
    void FillChoiceCombo(unsigned index);
    void EnableChoice(bool enable);
    void UpdatePreview();
    void SetBitmap(int control, UINT bitmap);

private:
    // Tables shown in the list (at most two), and the list position of a
    // stored index and back.
    int ShownTables() const;
    int PositionOf(unsigned index) const;
    unsigned IndexAt(int position) const;

    std::unique_ptr<ColorChoiceList> m_list;
};
