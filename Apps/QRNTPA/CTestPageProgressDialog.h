// The small window shown while the test page goes to the spooler (template
// 129, modeless): one text, replaced as printing goes on.
#pragma once

#include "Common/Headers/BannerDialog.h"

class CTestPageProgressDialog : public BannerDialog {
public:
    CTestPageProgressDialog();

    BOOL OnInitDialog() override;
    // Stores the text and shows it in control 1004.
    void SetText(LPCWSTR text);

    static constexpr UINT kTemplate = 129;
    static constexpr int kText = 1004;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CString m_text;
    CFont m_bold;
};
