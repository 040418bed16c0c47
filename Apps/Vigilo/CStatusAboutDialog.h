// The status monitor's about box (template 128 of the program's own
// resources): the product, the program, its version and a legal notice.
#pragma once

#include "Common/Headers/BannerDialog.h"

class CStatusAboutDialog : public BannerDialog {
public:
    explicit CStatusAboutDialog(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    static constexpr UINT kTemplate = 128;
    static constexpr int kProductText = 1009;
    static constexpr int kProgramText = 1010;
    // Keeps the template's own "Version 1.0": the version is the program's, not the language's.
    static constexpr int kVersionText = 1011;
    static constexpr int kNoticeText = 1012;
};
