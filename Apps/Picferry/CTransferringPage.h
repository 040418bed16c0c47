// Page 3 of the wizard: a worker copies every selected photo into the
// destination page 2 decided, one after the other, under a name that does not
// exist there yet, while the page shows the photo being copied, a progress
// bar, the percentage and "photo n of m". A failed copy asks the user to
// abort, retry or ignore; a full disk stops the transfer. After a complete
// transfer the photos are deleted from the source when the user asked for
// it; Finish starts the chosen editor on the copies.
//
// The worker runs at the lowest priority and reports by posted messages
// alone, at most a few a second, so the copy never waits for the page; it
// asks its questions on its own thread. It also proves and deletes the
// originals, one after the other, while the page shows how far it is. The
// page never waits for it either: the worker itself waits for page 1's
// workers before it copies (Cancel does not wait for them), and Cancel
// during a transfer or its deletes closes the wizard once the photo at hand
// is done.
#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/ui/afx/AfxWin.h"

class CPicferryApp;
class CSelectImagesPage;
class Image;
class TransferProgress;

// wParam: 1 when an original could not be deleted (the wizard ends), else 0.
constexpr UINT WM_TRANSFER_DONE = WM_USER + 13;
constexpr UINT WM_TRANSFER_ABORTED = WM_USER + 14;
constexpr UINT WM_TRANSFER_START = WM_USER + 15;  // wParam: the photos selected
// wParam: the photos copied since the last report (0 counts as one).
constexpr UINT WM_TRANSFER_STEP = WM_USER + 16;
// The copies are complete and the originals go: wParam, how many.
constexpr UINT WM_DELETE_START = WM_USER + 17;
// wParam: the originals deleted since the last report.
constexpr UINT WM_DELETE_STEP = WM_USER + 18;

// The progress is reported at most once in this many milliseconds (and when
// the worker is about to ask, or ends).
constexpr uint64_t kProgressIntervalMs = 250;

class CTransferringPage : public CPropertyPage {
public:
    // The transfer starts only once `selectPage`'s workers have ended.
    CTransferringPage(CPicferryApp& app, CSelectImagesPage& selectPage);
    // Cancels a transfer still running and waits for it.
    ~CTransferringPage() override;

    BOOL OnInitDialog() override;
    // Starts the transfer; refuses (FALSE) without a destination from page 2.
    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    BOOL OnWizardFinish() override;

    static constexpr UINT kTemplate = 130;
    static constexpr int kHeadingId = 1019;
    static constexpr int kPreviewId = 1013;
    static constexpr int kProgressLabelId = 1018;
    static constexpr int kProgressId = 1012;
    static constexpr int kPercentId = 1016;
    static constexpr int kPhotoNumberId = 1015;
    static constexpr int kCompletedId = 1014;
    static constexpr int kFailedId = 1017;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    enum class Outcome { eCopied, eIgnored, eAborted };
    enum class Deletion { eDone, eRefused };

    static DWORD WINAPI TransferWorker(LPVOID page);
    void RunTransfer();
    // Copies photo `index` until it is copied, ignored or the transfer aborted.
    Outcome TransferPhoto(size_t index, Image& image, const std::u16string& folder, TransferProgress& progress);
    // The text the user reads when a copy failed with `error`.
    static UINT CopyFailureText(DWORD error);
    void WaitForTransfer();
    void OnTransferStart(int count);
    void OnTransferStep(int steps);
    void OnDeleteStart(int count);
    void OnTransferDone(Deletion deletion);
    void OnTransferAborted();
    // Shows step `done` of the range on the bar, the percentage and the
    // photo number (the next one, or the last after the last).
    void ShowProgress(int done);
    // Ends the wizard when Cancel was pressed during the transfer; true then.
    bool CloseIfCancelled();
    // Closes the wizard as cancelled; the dated folder made for this
    // transfer goes when nothing was copied into it.
    void CloseCancelled();
    void RemoveEmptyDestination();
    // On the worker, after a complete transfer: proves and deletes each
    // copied original in turn until Cancel or the first that cannot go.
    Deletion DeleteSources();

    CPicferryApp& m_app;
    CSelectImagesPage& m_selectPage;
    CWnd m_photoNumber;
    CWnd m_percent;
    CWnd m_preview;
    CProgressCtrl m_progress;
    CWnd m_completed;
    CWnd m_failed;
    HANDLE m_transferThread = nullptr;
    std::atomic<bool> m_cancelTransfer{false};
    // Manual-reset, set with m_cancelTransfer: ends the worker's wait for
    // page 1's workers.
    HANDLE m_cancelEvent;
    // Main thread only: the worker has not yet reported its end; Cancel was
    // pressed meanwhile and the wizard closes at that end.
    bool m_transferRunning = false;
    bool m_closeWhenStopped = false;
    std::atomic<int> m_previewIndex{-1};
    // The windows the worker posts to and paints, taken when it starts.
    HWND m_pageWindow = nullptr;
    HWND m_previewWindow = nullptr;
};
