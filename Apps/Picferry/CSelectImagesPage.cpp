// CSelectImagesPage: the list, the two workers and the selection.
#include "Apps/Picferry/CSelectImagesPage.h"

#include <stdexcept>
#include <utility>

#include "Apps/Picferry/CPicferryApp.h"
#include "Apps/Picferry/CPicferryPropertySheet.h"
#include "Apps/Picferry/Image.h"
#include "Apps/Picferry/ImageFiles.h"
#include "Common/Headers/BannerDialog.h"
#include "Platform/fs/FileApi.h"
#include "Platform/sync/Event.h"
#include "Platform/sync/Thread.h"
#include "Platform/sync/Wait.h"
#include "Apps/Picferry/WizardMessageBox.h"

namespace {

// FillList adds these two pictures in this order, the empty one first, so they land in image-list
// slots kSlotEmpty (0) and kSlotFailed (1).
constexpr UINT kBitmapEmpty = 132;
constexpr UINT kBitmapFailed = 131;
// The list's width, less a vertical scroll bar, is split into kColumns cells, each kRowHeight
// pixels tall.
constexpr int kRowHeight = 140;
constexpr int kColumns = 3;

// True when the text holds any character that Windows file names forbid; OnEndLabelEdit refuses
// such a title.
bool HasForbiddenCharacter(std::u16string_view text) {
    return text.find_first_of(u"/\\:*?\"<>|") != std::u16string_view::npos;
}

// The acquire load pairs with the workers' release stores, so writes made before a photo was
// marked failed (its m_selected = false) are visible here.
bool IsFailed(const Image& image) { return image.m_state.load(std::memory_order_acquire) == Image::eFailed; }

}  // namespace

// The prepared and thumbnail-done events are auto-reset, so each signal wakes one wait. The stop
// and prepare-ended events are manual-reset, so they stay set for every wait. Workers-idle starts
// signalled because no pair runs yet.
CSelectImagesPage::CSelectImagesPage(CPicferryApp& app)
    : CPropertyPage(kTemplate),
      m_app(app),
      m_preparedEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_thumbnailDoneEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_prepareEndedEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_workersIdleEvent(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

// StopWorkers(false) joins any running pair before the events its threads wait on are closed, and
// it destroys the image list instead of touching the list control.
CSelectImagesPage::~CSelectImagesPage() {
    StopWorkers(false);
    CloseHandle(m_preparedEvent);
    CloseHandle(m_thumbnailDoneEvent);
    CloseHandle(m_stopEvent);
    CloseHandle(m_prepareEndedEvent);
    CloseHandle(m_workersIdleEvent);
}

void CSelectImagesPage::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, kSelectAllId, m_selectAll);
    DDX_Control(dx, kListId, m_list);
}

BOOL CSelectImagesPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    SetControlTextFromResource(this, kInstructionId, kStringPageText);
    SetControlTextFromResource(this, kSelectAllId, kStringSelectAll);
    SetWindowTextFromResource(this, kStringCaption);
    return TRUE;
}

// The list is filled only on the first showing, and later showings only start workers again. If
// filling or starting throws, the user is warned, the wizard is cancelled, and FALSE keeps the
// page from showing.
BOOL CSelectImagesPage::OnSetActive() {
    try {
        if (auto* sheet = dynamic_cast<CPicferryPropertySheet*>(GetSheet())) sheet->PlacePage(this);
        if (!m_listFilled) {
            m_listFilled = true;
            FillList();
        }
        StartWorkers();
        UpdateWizardButtons();
        return CPropertyPage::OnSetActive();
    } catch (const std::exception&) {
        WizardMessageBox(m_hWnd, kStringPageFailed, MB_ICONWARNING);
        if (CPropertySheet* sheet = GetSheet()) sheet->EndDialog(IDCANCEL);
        return FALSE;
    }
}

// Clearing m_restartWanted stops a pair that is still finishing from being restarted when it
// reports its end, unless the page is shown again first.
BOOL CSelectImagesPage::OnKillActive() {
    // The workers finish the photo at hand and end; nobody waits for them here.
    m_restartWanted = false;
    m_stopWorkers = true;
    SetEvent(m_stopEvent);
    return CPropertyPage::OnKillActive();
}

// Cancel only signals the workers; the destructor waits for them.
BOOL CSelectImagesPage::OnQueryCancel() {
    m_stopWorkers = true;
    SetEvent(m_stopEvent);
    return CPropertyPage::OnQueryCancel();
}

// Slots 0 and 1 hold the fixed pictures, and SetImageCount reserves n more slots that
// OnGetDispInfo fills on demand, so photo i sits at slot i + 2. For n = 5 the image list has 7
// slots.
void CSelectImagesPage::FillList() {
    const size_t n = m_app.m_images.GetImageCount();
    if (!m_imageList.GetSafeHandle() &&
        !m_imageList.Create(kThumbnailWidth, kThumbnailHeight, ILC_COLOR32, 0, static_cast<int>(n + 2)))
        throw std::runtime_error("the image list cannot be made");
    // On a refill after Retry this empties the old slots, so the two fixed pictures land again at
    // 0 and 1.
    m_imageList.Remove(-1);
    CBitmap empty, failed;
    if (!empty.LoadBitmap(kBitmapEmpty) || !failed.LoadBitmap(kBitmapFailed))
        throw std::runtime_error("the cell pictures are missing");
    m_imageList.Add(&empty, nullptr);
    m_imageList.Add(&failed, nullptr);
    m_imageList.SetImageCount(static_cast<UINT>(n + 2));
    m_list.SetImageList(&m_imageList, LVSIL_NORMAL);
    // No photo's thumbnail has been drawn into the image list yet.
    m_thumbnailInList.assign(n, false);
    m_list.SetExtendedStyle(LVS_EX_BORDERSELECT);
    for (size_t i = 0; i < n; ++i)
        m_list.InsertItem(static_cast<int>(i), m_app.m_images.GetImage(i)->m_title.c_str(), I_IMAGECALLBACK);
    RECT list{};
    m_list.GetWindowRect(&list);
    // For example, a list 400 pixels wide with a 17-pixel scroll bar gives cells (400 - 17) / 3 =
    // 127 pixels wide.
    m_list.SetIconSpacing((list.right - list.left - ::GetSystemMetrics(SM_CXVSCROLL)) / kColumns, kRowHeight);
}

void CSelectImagesPage::StartWorkers() {
    // One pair at a time: the pair told to stop when the page was left may
    // still finish its photo; its end (WM_THUMBNAILS_DONE) starts this one.
    if (m_prepareThread || m_thumbnailThread) {
        m_restartWanted = true;
        return;
    }
    // Clears every flag and manual-reset event the previous pair left set. Workers-idle is reset
    // before the threads exist, so a waiting transfer never sees it signalled while this pair
    // runs.
    m_restartWanted = false;
    m_stopWorkers = false;
    m_prepareEnded = false;
    m_thumbnailsEnded = false;
    ResetEvent(m_stopEvent);
    ResetEvent(m_prepareEndedEvent);
    ResetEvent(m_workersIdleEvent);
    m_pageWindow = m_hWnd;
    m_listWindow = m_list.m_hWnd;
    m_prepareThread = CreateThread(nullptr, 0, &PrepareWorker, this, 0, nullptr);
    if (!m_prepareThread) {
        // The thumbnails go on without it, passing over the photos left new.
        m_prepareEnded = true;
        // These events stand in for the missing prepare worker's end. The thumbnail worker then
        // passes over new photos and reports the pair's end without waiting.
        SetEvent(m_preparedEvent);
        SetEvent(m_prepareEndedEvent);
    }
    m_thumbnailThread = CreateThread(nullptr, 0, &ThumbnailWorker, this, 0, nullptr);
    // With no thumbnail worker, nobody would report the pair's end. The main thread therefore
    // stops and joins the prepare worker itself and sets workers-idle for it.
    if (!m_thumbnailThread) {
        m_stopWorkers = true;
        SetEvent(m_stopEvent);
        WaitForWorkers();
        SetEvent(m_workersIdleEvent);
    }
    // The exception reaches OnSetActive or OnWorkersDone, which warn the user and cancel the
    // wizard.
    if (!m_prepareThread || !m_thumbnailThread) throw std::runtime_error("the workers cannot start");
}

// Joins each started thread and closes its handle, leaving it null so that StartWorkers sees no
// pair running.
void CSelectImagesPage::WaitForWorkers() {
    for (HANDLE* thread : {&m_prepareThread, &m_thumbnailThread}) {
        if (!*thread) continue;
        WaitForSingleObject(*thread, INFINITE);
        CloseHandle(std::exchange(*thread, nullptr));
    }
}

// emptyList is true for a Retry that refills this page, so the image list and the items are
// emptied but kept. It is false on destruction, where the image list is destroyed.
void CSelectImagesPage::StopWorkers(bool emptyList) {
    m_stopWorkers = true;
    SetEvent(m_stopEvent);
    WaitForWorkers();
    if (emptyList) {
        m_imageList.Remove(-1);
        if (m_list.m_hWnd) m_list.DeleteAllItems();
    } else {
        m_imageList.DeleteImageList();
    }
}

// The stop event comes first, so it wins when both are signalled, because WaitForMultipleObjects
// reports the lowest index. m_stopWorkers is checked as well, since the awaited event may already
// have been set. A failed wait gives false.
bool CSelectImagesPage::WaitOrStop(HANDLE event) {
    const HANDLE handles[] = {m_stopEvent, event};
    return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 && !m_stopWorkers;
}

// Thread entry point; the parameter is the page that StartWorkers passed in.
DWORD WINAPI CSelectImagesPage::PrepareWorker(LPVOID page) {
    static_cast<CSelectImagesPage*>(page)->RunPrepare();
    return 0;
}

DWORD WINAPI CSelectImagesPage::ThumbnailWorker(LPVOID page) {
    static_cast<CSelectImagesPage*>(page)->RunThumbnails();
    return 0;
}

// counter grows with every index, including skipped photos, so photo i always gets temporary name
// number i + 1. Every new photo it reaches ends up ePrepared, with or without a copy.
void CSelectImagesPage::RunPrepare() {
    const std::u16string temp = TemporaryFolder();
    unsigned counter = 1;
    ImageDatabase& images = m_app.m_images;
    const size_t n = images.GetImageCount();
    // There is room only when free space covers the photo plus kTempSpaceReserve; a failed query
    // counts as no room.
    auto roomFor = [&](uint64_t size) {
        ULARGE_INTEGER available{};
        return GetDiskFreeSpaceExW(temp.c_str(), &available, nullptr, nullptr) &&
               available.QuadPart >= size + kTempSpaceReserve;
    };
    for (size_t i = 0; i < n && !m_stopWorkers; ++i, ++counter) {
        const std::shared_ptr<Image> image = images.GetImage(i);
        // Photos handled by an earlier pair (prepared, thumbnailed or failed) are skipped.
        if (image->m_state.load(std::memory_order_acquire) != Image::eNew) continue;
        try {
            // With no temporary folder, the photo is only marked prepared.
            if (!temp.empty()) {
                const std::u16string name = MakeTempFileName(temp, counter, image->m_extension);
                const uint64_t size = image->GetSize();
                bool room = roomFor(size);
                while (!room && !m_stopWorkers) {
                    // Room only a finished thumbnail can free: the first photo
                    // with both a temporary copy and its thumbnail gives it up.
                    ResetEvent(m_thumbnailDoneEvent);
                    bool freed = false, pending = false;
                    // One photo that has a temporary copy and a finished thumbnail is freed. A
                    // prepared photo still waiting for its thumbnail, while the thumbnail worker
                    // runs, means room may come later.
                    for (size_t j = 0; j < n && !freed; ++j) {
                        const std::shared_ptr<Image> other = images.GetImage(j);
                        if (other->m_tempPath.empty()) continue;
                        if (other->GetThumbnail()) {
                            other->DeleteTempCopy();
                            freed = true;
                        } else if (!m_thumbnailsEnded &&
                                   other->m_state.load(std::memory_order_acquire) == Image::ePrepared) {
                            pending = true;
                        }
                    }
                    // Nothing to free and nothing pending: the photo goes on without a copy.
                    if (!freed && !pending) break;
                    // The event was reset before the scan, so a thumbnail that finishes during the
                    // scan still wakes this wait.
                    if (!freed && !WaitOrStop(m_thumbnailDoneEvent)) break;
                    room = roomFor(size);
                }
                // The name comes from the card: it must stay in the temporary folder.
                if (room && IsEntryOf(name, temp)) {
                    try {
                        image->CopyTo(name);
                        // m_tempPath is set only after CopyTo returns, so a copy that throws
                        // leaves it empty.
                        image->m_tempPath = name;
                    } catch (const std::exception&) {
                        // The photo is read from the card instead; nothing is shown.
                    }
                }
            }
        } catch (const std::exception&) {
            // A photo that cannot be looked at (its size unreadable) fails on
            // its own: it goes on without a temporary copy, its thumbnail
            // shows whether it can be read, and the photos after it are
            // prepared as ever.
        }
        // The release store publishes m_tempPath before the thumbnail worker's acquire load can
        // see ePrepared.
        image->m_state.store(Image::ePrepared, std::memory_order_release);
        SetEvent(m_preparedEvent);
    }
    // The flag is set before the events, so a thumbnail worker woken by them stops waiting for
    // photos left new.
    m_prepareEnded = true;
    SetEvent(m_preparedEvent);
    SetEvent(m_prepareEndedEvent);
}

void CSelectImagesPage::RunThumbnails() {
    ImageDatabase& images = m_app.m_images;
    const size_t n = images.GetImageCount();
    try {
        for (size_t i = 0; i < n && !m_stopWorkers; ++i) {
            const std::shared_ptr<Image> image = images.GetImage(i);
            bool stopped = false;
            while (image->m_state.load(std::memory_order_acquire) == Image::eNew) {
                // A photo the prepare worker will never reach is passed over.
                if (m_prepareEnded) break;
                if (!WaitOrStop(m_preparedEvent)) {
                    stopped = true;
                    break;
                }
            }
            if (stopped) break;
            // Only prepared photos get a thumbnail. A photo left new once preparing ended, or one
            // finished by an earlier pair, is passed over.
            if (image->m_state.load(std::memory_order_acquire) != Image::ePrepared) continue;
            try {
                image->MakeThumbnail(kThumbnailWidth, kThumbnailHeight);
                image->m_state.store(Image::eThumbnailReady, std::memory_order_release);
            } catch (...) {
                image->m_selected = false;
                image->m_state.store(Image::eFailed, std::memory_order_release);
            }
            // Posted, never sent: the main thread may be waiting for this worker.
            ::PostMessageW(m_listWindow, LVM_REDRAWITEMS, WPARAM(i), LPARAM(i));
            // Wakes a prepare worker that is waiting for room, since this photo's copy may now be
            // freeable.
            SetEvent(m_thumbnailDoneEvent);
        }
    } catch (const std::exception&) {
    }
    // The pair has ended once the prepare worker has too; it never waits for
    // a thumbnail that will not come.
    m_thumbnailsEnded = true;
    // Wakes a prepare worker waiting for room; with m_thumbnailsEnded set, it finds nothing
    // pending and goes on without a copy.
    SetEvent(m_thumbnailDoneEvent);
    // Waiting for the prepare worker's last act means the join in OnWorkersDone does not block.
    WaitForSingleObject(m_prepareEndedEvent, INFINITE);
    SetEvent(m_workersIdleEvent);
    // Nothing is posted once the page's window is gone; the destructor then joins the threads.
    if (::IsWindow(m_pageWindow)) ::PostMessageW(m_pageWindow, WM_THUMBNAILS_DONE, 0, 0);
}

LRESULT CSelectImagesPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_THUMBNAILS_DONE) {
        OnWorkersDone();
        return 0;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}

BOOL CSelectImagesPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kSelectAllId && HIWORD(wParam) == BN_CLICKED) {
        OnSelectAll();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// Only the list's notifications are handled here. For a label edit, *result carries the answer,
// where TRUE keeps the new text.
BOOL CSelectImagesPage::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->idFrom != kListId) return FALSE;
    switch (header->code) {
    case LVN_GETDISPINFOW:
        OnGetDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
        *result = 0;
        return TRUE;
    case LVN_ENDLABELEDITW:
        *result = OnEndLabelEdit(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
        return TRUE;
    case NM_CLICK:
        OnClickList();
        *result = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

// Items outside the list or the database are left unchanged. A drawn photo reuses its slot;
// otherwise the thumbnail is drawn once into slot i + 2, so photo 3 uses slot 5.
void CSelectImagesPage::OnGetDispInfo(NMLVDISPINFOW& info) {
    const int i = info.item.iItem;
    if (i < 0 || size_t(i) >= m_thumbnailInList.size() || size_t(i) >= m_app.m_images.GetImageCount()) return;
    if (m_thumbnailInList[size_t(i)]) {
        info.item.iImage = i + kFirstPhotoSlot;
        return;
    }
    const std::shared_ptr<Image> image = m_app.m_images.GetImage(size_t(i));
    if (!image->GetThumbnail()) {
        // A photo whose thumbnail was tried and cannot be shown (it failed, it
        // would not scale, or it is too large to decode) shows the cross, as
        // its cell is drawn elsewhere; one still waiting shows the empty cell.
        const int state = image->m_state.load(std::memory_order_acquire);
        info.item.iImage = state == Image::eFailed || state == Image::eThumbnailReady ? kSlotFailed : kSlotEmpty;
        return;
    }
    // The cell is drawn once, the first time the list asks for it.
    HDC screen = ::GetDC(m_hWnd);
    CDC* screenDc = CDC::FromHandle(screen);
    CBitmap cell;
    CDC memory;
    bool drawn = cell.CreateCompatibleBitmap(screenDc, kThumbnailWidth, kThumbnailHeight) &&
                 memory.CreateCompatibleDC(screenDc);
    if (drawn) {
        CBitmap* old = memory.SelectObject(&cell);
        image->Draw(memory.GetSafeHdc(), RECT{0, 0, int(kThumbnailWidth), int(kThumbnailHeight)});
        // The old bitmap is selected back before Replace, so the memory DC no longer holds the
        // cell.
        memory.SelectObject(old);
        drawn = m_imageList.Replace(i + kFirstPhotoSlot, &cell, nullptr) != FALSE;
    }
    ::ReleaseDC(m_hWnd, screen);
    if (!drawn) {
        info.item.iImage = kSlotFailed;
        return;
    }
    m_thumbnailInList[size_t(i)] = true;
    info.item.iImage = i + kFirstPhotoSlot;
}

// A null text means the edit was cancelled. Returning FALSE keeps the old label, as it also does
// for a refused title.
BOOL CSelectImagesPage::OnEndLabelEdit(const NMLVDISPINFOW& info) {
    if (!info.item.pszText) return FALSE;
    const std::u16string text(info.item.pszText);
    if (HasForbiddenCharacter(text)) {
        WizardMessageBox(m_hWnd, kStringBadTitle, MB_ICONERROR, kStringCaption);
        return FALSE;
    }
    m_app.m_images.GetImage(size_t(info.item.iItem))->m_title = text;
    return TRUE;
}

// The list's selection after the click becomes the photos' selection; failed photos stay
// unselected.
void CSelectImagesPage::OnClickList() {
    SyncSelection(Direction::eFromList);
    UpdateWizardButtons();
}

// UpdateData(TRUE) reads the check box before its state is applied to every photo.
void CSelectImagesPage::OnSelectAll() {
    UpdateData(TRUE);
    for (size_t i = 0; i < m_app.m_images.GetImageCount(); ++i) m_app.m_images.GetImage(i)->m_selected = m_selectAll == 1;
    SyncSelection(Direction::eToList);
    UpdateWizardButtons();
    m_list.SetFocus();
}

// Failed photos end up unselected in both places, whichever the direction.
void CSelectImagesPage::SyncSelection(Direction direction) {
    for (size_t i = 0; i < m_app.m_images.GetImageCount(); ++i) {
        const std::shared_ptr<Image> image = m_app.m_images.GetImage(i);
        const int item = static_cast<int>(i);
        if (IsFailed(*image)) {
            image->m_selected = false;
            SetItemSelected(item, false);
        } else if (direction == Direction::eToList) {
            SetItemSelected(item, image->m_selected);
        } else {
            image->m_selected = (m_list.GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        }
    }
}

// The item is changed and redrawn only when its state differs.
void CSelectImagesPage::SetItemSelected(int item, bool selected) {
    const bool now = (m_list.GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    if (now == selected) return;
    m_list.SetItemState(item, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
    m_list.Update(item);
}

// The box is ticked when some photo has not failed and all such photos are selected. For example,
// with n = 4, 1 failed and 3 selected, 3 == 4 - 1 gives 1. With all 4 failed, failed < n is false
// and the box stays clear.
void CSelectImagesPage::UpdateWizardButtons() {
    UpdateData(TRUE);
    size_t failed = 0, selected = 0;
    const size_t n = m_app.m_images.GetImageCount();
    for (size_t i = 0; i < n; ++i) {
        const std::shared_ptr<Image> image = m_app.m_images.GetImage(i);
        if (IsFailed(*image)) ++failed;
        else if (image->m_selected) ++selected;
    }
    m_selectAll = failed < n && selected == n - failed ? 1 : 0;
    if (CPropertySheet* sheet = GetSheet()) sheet->SetWizardButtons(selected > 0 ? PSWIZB_NEXT : 0);
    UpdateData(FALSE);
}

void CSelectImagesPage::OnWorkersDone() {
    // Both workers have done their last act: joining them takes no time.
    WaitForWorkers();
    // The page was shown again while this pair ran, so a new pair starts now and the all-failed
    // check is skipped.
    if (m_restartWanted) {
        try {
            StartWorkers();
            UpdateWizardButtons();
        } catch (const std::exception&) {
            WizardMessageBox(m_hWnd, kStringPageFailed, MB_ICONWARNING);
            if (CPropertySheet* sheet = GetSheet()) sheet->EndDialog(IDCANCEL);
        }
        return;
    }
    const size_t n = m_app.m_images.GetImageCount();
    bool allFailed = n == 0;
    // An empty source always counts as all failed; otherwise the check runs only when the pair was
    // not stopped.
    if (!m_stopWorkers && n > 0) {
        allFailed = true;
        for (size_t i = 0; i < n && allFailed; ++i) allFailed = IsFailed(*m_app.m_images.GetImage(i));
    }
    if (!allFailed) return;
    // Any answer but Retry ends the wizard.
    if (WizardMessageBox(m_hWnd, kStringAllFailed, MB_ICONWARNING | MB_RETRYCANCEL) != IDRETRY) {
        if (CPropertySheet* sheet = GetSheet()) sheet->EndDialog(IDCANCEL);
        return;
    }
    // The threads have already ended; this empties the list and the image list before the source
    // is read again.
    StopWorkers(true);
    try {
        // A reread that fails or throws ends the wizard.
        if (!m_app.InitializeImageDatabase()) {
            if (CPropertySheet* sheet = GetSheet()) sheet->EndDialog(IDCANCEL);
            return;
        }
    } catch (const std::exception&) {
        if (CPropertySheet* sheet = GetSheet()) sheet->EndDialog(IDCANCEL);
        return;
    }
    // The list is refilled from the reread database, and a fresh pair starts with its flags reset.
    FillList();
    StartWorkers();
    UpdateWizardButtons();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}
