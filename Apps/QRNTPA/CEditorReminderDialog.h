// The reminder shown when the test print program closes (template 130,
// modal): install the photo editing software from its CD.
#pragma once

#include "Common/Headers/BannerDialog.h"

class CEditorReminderDialog : public BannerDialog {
public:
    CEditorReminderDialog();

    BOOL OnInitDialog() override;

    static constexpr UINT kTemplate = 130;
    static constexpr int kText = 1005;

private:
    CFont m_bold;
};
