// The multiple-sources alert (template 135 of the program's own resources):
// more than one memory card or camera appeared behind the printer at once,
// so no photo transfer is started; one button closes it. The media watcher
// shows it modally on its own thread, without an owner window.
#pragma once

#include "Common/Headers/BannerDialog.h"

class CMultipleSourcesAlertDialog : public BannerDialog {
public:
    explicit CMultipleSourcesAlertDialog(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // The button, Esc and the close box all end the alert here.
    void OnCancel() override;

    static constexpr UINT kTemplate = 135;
    static constexpr int kMessageText = 1034;
};

// Shows the alert modally without an owner until the user closes it; what
// the media watcher is given to call when several sources appear at once.
void ShowMultipleSourcesAlert();
