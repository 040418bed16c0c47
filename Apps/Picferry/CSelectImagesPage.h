// Page 1 of the wizard: every photo of the source as a 128 x 96 thumbnail
// with its title, where the user selects the photos to transfer and may
// rename them. Two workers fill the thumbnails behind the list: the prepare
// worker copies card photos into the temporary folder when there is room,
// the thumbnail worker decodes each photo and scales it. Next is enabled as
// soon as one photo is selected; when every photo fails, the page offers to
// read the source again.
//
// The workers touch the image records only (their atomics order the hand
// over); they reach the page's windows by posted messages alone. The window's
// thread never waits for a worker that may still be busy: a pair told to
// stop tells the page when it has ended, and a new pair starts then.
#pragma once

#include <atomic>
#include <vector>

#include "Platform/ui/afx/AfxWin.h"

class CPicferryApp;

constexpr UINT WM_THUMBNAILS_DONE = WM_USER + 27;

class CSelectImagesPage : public CPropertyPage {
public:
    explicit CSelectImagesPage(CPicferryApp& app);
    // Stops the workers and waits for them, then destroys the image list.
    ~CSelectImagesPage() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnQueryCancel() override;

    // Signalled while no pair of workers runs: the transfer waits for it on
    // its own thread, since the workers may still write a photo's temporary
    // copy and state.
    HANDLE WorkersIdle() const { return m_workersIdleEvent; }

    static constexpr UINT kTemplate = 103;
    static constexpr int kListId = 1000;
    static constexpr int kSelectAllId = 1002;
    static constexpr int kInstructionId = 1019;
    // Image-list slots: no thumbnail yet, thumbnail failed, then photo i at i + 2.
    static constexpr int kSlotEmpty = 0;
    static constexpr int kSlotFailed = 1;
    static constexpr int kFirstPhotoSlot = 2;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum class Direction { eToList, eFromList };

    void FillList();
    // Starts a pair of workers, or, while the pair told to stop still runs,
    // when that pair has ended.
    void StartWorkers();
    void StopWorkers(bool emptyList);
    // Waits until both workers have ended; only for a pair that has
    // reported its end, or once the page's window is gone.
    void WaitForWorkers();
    static DWORD WINAPI PrepareWorker(LPVOID page);
    static DWORD WINAPI ThumbnailWorker(LPVOID page);
    void RunPrepare();
    void RunThumbnails();
    // Waits for `event` or the stop; false when the workers are to stop.
    bool WaitOrStop(HANDLE event);
    void SyncSelection(Direction direction);
    void SetItemSelected(int item, bool selected);
    void UpdateWizardButtons();
    void OnSelectAll();
    void OnGetDispInfo(NMLVDISPINFOW& info);
    BOOL OnEndLabelEdit(const NMLVDISPINFOW& info);
    void OnClickList();
    void OnWorkersDone();

    CPicferryApp& m_app;
    CListCtrl m_list;
    int m_selectAll = 0;
    bool m_listFilled = false;
    HANDLE m_prepareThread = nullptr;
    HANDLE m_thumbnailThread = nullptr;
    HANDLE m_preparedEvent;
    HANDLE m_thumbnailDoneEvent;
    // Manual-reset: wakes every wait of the workers once they are to stop.
    HANDLE m_stopEvent;
    std::atomic<bool> m_stopWorkers{false};
    // Set when the prepare worker has ended, so photos left new are not waited for.
    std::atomic<bool> m_prepareEnded{false};
    // Manual-reset, set as the prepare worker's last act: the thumbnail
    // worker reports the pair's end only after it.
    HANDLE m_prepareEndedEvent;
    // Set when the thumbnail worker has ended: no pending thumbnail will free room.
    std::atomic<bool> m_thumbnailsEnded{false};
    HANDLE m_workersIdleEvent;
    // Main thread only: the page was shown again while the pair told to stop
    // still ran; a new pair starts once that one has ended.
    bool m_restartWanted = false;
    // The windows the thumbnail worker posts to, taken when the workers start:
    // the page's objects let go of their windows on the main thread.
    HWND m_pageWindow = nullptr;
    HWND m_listWindow = nullptr;
    CImageList m_imageList;
    std::vector<bool> m_thumbnailInList;
};
