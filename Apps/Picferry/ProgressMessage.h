// The box the wizard shows while it reads its source (dialog 129), made and
// shown when constructed and gone when destroyed.
#pragma once

#include "Platform/ui/afx/AfxWin.h"

class ProgressMessage final : public CDialog {
public:
    explicit ProgressMessage(CWnd* parent = nullptr);
    ~ProgressMessage() override;
    BOOL OnInitDialog() override;

    static constexpr UINT kTemplate = 129;
    static constexpr int kTextId = 1021;
};
