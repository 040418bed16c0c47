// CTransferringPage: the transfer worker, its progress and the deletion.
#include "Apps/Picferry/CTransferringPage.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Apps/Picferry/CPicferryApp.h"
#include "Apps/Picferry/CPicferryPropertySheet.h"
#include "Apps/Picferry/CSelectImagesPage.h"
#include "Apps/Picferry/Image.h"
#include "Apps/Picferry/PhotoTransfer.h"
#include "Apps/Picferry/WizardMessageBox.h"
#include "Common/Headers/BannerDialog.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/PathApi.h"
#include "Platform/sync/Event.h"
#include "Platform/sync/Thread.h"
#include "Platform/sync/Wait.h"

CTransferringPage::CTransferringPage(CPicferryApp& app, CSelectImagesPage& selectPage)
    : CPropertyPage(kTemplate),
      m_app(app),
      m_selectPage(selectPage),
      m_cancelEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CTransferringPage::~CTransferringPage() {
    m_cancelTransfer = true;
    SetEvent(m_cancelEvent);
    WaitForTransfer();
    CloseHandle(m_cancelEvent);
}

void CTransferringPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kPhotoNumberId, m_photoNumber);
    DDX_Control(dx, kPercentId, m_percent);
    DDX_Control(dx, kPreviewId, m_preview);
    DDX_Control(dx, kProgressId, m_progress);
    DDX_Control(dx, kCompletedId, m_completed);
    DDX_Control(dx, kFailedId, m_failed);
}

BOOL CTransferringPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    SetControlTextFromResource(this, kHeadingId, kStringTransferHeading);
    SetControlTextFromResource(this, kProgressLabelId, kStringTransferProgress);
    SetControlTextFromResource(this, kCompletedId, kStringTransferComplete);
    SetDlgItemText(kPhotoNumberId, u"");
    SetWindowTextFromResource(this, kStringCaption);
    return TRUE;
}

BOOL CTransferringPage::OnSetActive() {
    // Without a destination decided on page 2 (it refused to show) nothing
    // may be copied: the photos would land in whatever folder "" names.
    if (m_app.m_destination.empty()) return FALSE;
    if (auto* sheet = dynamic_cast<CPicferryPropertySheet*>(GetSheet())) sheet->PlacePage(this);
    if (CPropertySheet* sheet = GetSheet()) sheet->SetWizardButtons(PSWIZB_DISABLEDFINISH);
    m_completed.ShowWindow(SW_HIDE);
    m_failed.ShowWindow(SW_HIDE);
    // A previous transfer has reported its end (Back is offered only then).
    WaitForTransfer();
    m_cancelTransfer = false;
    ResetEvent(m_cancelEvent);
    m_closeWhenStopped = false;
    m_pageWindow = m_hWnd;
    m_previewWindow = m_preview.m_hWnd;
    m_transferThread = CreateThread(nullptr, 0, &TransferWorker, this, 0, nullptr);
    m_transferRunning = m_transferThread != nullptr;
    if (m_transferThread) SetThreadPriority(m_transferThread, THREAD_PRIORITY_LOWEST);
    return CPropertyPage::OnSetActive();
}

void CTransferringPage::WaitForTransfer() {
    if (!m_transferThread) return;
    // The worker asks its questions on its own thread and only posts to this
    // one, so this wait never holds up a question.
    WaitForSingleObject(m_transferThread, INFINITE);
    CloseHandle(std::exchange(m_transferThread, nullptr));
}

DWORD WINAPI CTransferringPage::TransferWorker(LPVOID page) {
    static_cast<CTransferringPage*>(page)->RunTransfer();
    return 0;
}

void CTransferringPage::RunTransfer() {
    // Page 1's workers may still write a photo's temporary copy and state;
    // Cancel ends the wait, and the wizard closes without waiting for them.
    const HANDLE waits[] = {m_cancelEvent, m_selectPage.WorkersIdle()};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1 || m_cancelTransfer) {
        ::PostMessageW(m_pageWindow, WM_TRANSFER_ABORTED, 0, 0);
        return;
    }
    const std::u16string folder = m_app.m_destination;
    ImageDatabase& images = m_app.m_images;
    const size_t n = images.GetImageCount();
    size_t selected = 0;
    for (size_t i = 0; i < n; ++i) selected += images.GetImage(i)->m_selected ? 1 : 0;
    ::PostMessageW(m_pageWindow, WM_TRANSFER_START, WPARAM(selected), 0);
    TransferProgress progress(m_pageWindow, WM_TRANSFER_STEP, kProgressIntervalMs);
    bool aborted = false;
    for (size_t i = 0; i < n && !aborted && !m_cancelTransfer; ++i) {
        const std::shared_ptr<Image> image = images.GetImage(i);
        if (!image->m_selected) continue;
        aborted = TransferPhoto(i, *image, folder, progress) == Outcome::eAborted;
    }
    progress.Flush();
    if (aborted || m_cancelTransfer) {
        ::PostMessageW(m_pageWindow, WM_TRANSFER_ABORTED, 0, 0);
        return;
    }
    const Deletion deletion = m_app.m_deleteOriginals ? DeleteSources() : Deletion::eDone;
    ::PostMessageW(m_pageWindow, WM_TRANSFER_DONE, deletion == Deletion::eRefused ? 1 : 0, 0);
}

CTransferringPage::Outcome CTransferringPage::TransferPhoto(size_t index, Image& image, const std::u16string& folder,
                                                            TransferProgress& progress) {
    for (;;) {
        m_previewIndex = static_cast<int>(index);
        ::InvalidateRect(m_previewWindow, nullptr, TRUE);
        bool diskFull = false;
        UINT text = kStringCopyFailed;
        try {
            image.m_destinationPath = CopyPhotoInto(image, folder, static_cast<uint32_t>(index));
            image.m_state.store(Image::eTransferred, std::memory_order_release);
            image.DeleteTempCopy();
            progress.Step();
            return Outcome::eCopied;
        } catch (const DiskFullError&) {
            diskFull = true;
        } catch (const CopyError& e) {
            text = CopyFailureText(e.Error());
        } catch (const std::exception&) {
        }
        // The page shows what was copied before the question.
        progress.Flush();
        int answer = IDABORT;
        if (diskFull) {
            // Every other photo would fail the same way: the transfer stops.
            if (!m_cancelTransfer) WizardMessageBox(nullptr, kStringDiskFull, MB_OK | MB_ICONWARNING);
        } else if (!m_cancelTransfer) {
            answer = WizardMessageBox(nullptr, text, MB_ABORTRETRYIGNORE | MB_ICONWARNING | MB_DEFBUTTON2);
        }
        if (answer == IDRETRY && !m_cancelTransfer) continue;
        image.m_selected = false;
        return answer == IDIGNORE ? Outcome::eIgnored : Outcome::eAborted;
    }
}

UINT CTransferringPage::CopyFailureText(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return kStringCopyDenied;
    case ERROR_FILENAME_EXCED_RANGE: return kStringNameTooLong;
    default: return kStringCopyFailed;
    }
}

LRESULT CTransferringPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TRANSFER_START: OnTransferStart(static_cast<int>(wParam)); return 0;
    case WM_TRANSFER_STEP: OnTransferStep(wParam ? static_cast<int>(wParam) : 1); return 0;
    case WM_DELETE_START: OnDeleteStart(static_cast<int>(wParam)); return 0;
    case WM_DELETE_STEP: OnTransferStep(wParam ? static_cast<int>(wParam) : 1); return 0;
    case WM_TRANSFER_DONE: OnTransferDone(wParam ? Deletion::eRefused : Deletion::eDone); return 0;
    case WM_TRANSFER_ABORTED: OnTransferAborted(); return 0;
    default: return CPropertyPage::WindowProc(message, wParam, lParam);
    }
}

void CTransferringPage::OnTransferStart(int count) {
    m_progress.SetRange(0, static_cast<short>(count));
    ShowProgress(0);
}

void CTransferringPage::OnTransferStep(int steps) { ShowProgress(m_progress.GetPos() + steps); }

void CTransferringPage::OnDeleteStart(int count) {
    // The same bar, counted again for the originals.
    SetControlTextFromResource(this, kProgressLabelId, kStringDeleting);
    m_progress.SetRange(0, static_cast<short>(count));
    ShowProgress(0);
}

void CTransferringPage::ShowProgress(int done) {
    const int total = static_cast<int>(m_progress.SendMessage(PBM_GETRANGE, FALSE));
    CString text;
    text.Format(StResourceString(kStringPercent).Text(), total > 0 ? static_cast<int>(double(done) / total * 100) : 0);
    m_percent.SetWindowText(text);
    // The photo now being copied or deleted; after the last one its number stays.
    text.Format(StResourceString(kStringPhotoNumber).Text(), std::min(done + 1, std::max(total, 1)), total);
    m_photoNumber.SetWindowText(text);
    m_progress.SetPos(done);
}

void CTransferringPage::OnTransferDone(Deletion deletion) {
    m_transferRunning = false;
    SetControlTextFromResource(this, kProgressLabelId, kStringTransferProgress);
    // Cancel during the deletes stopped them between two photos.
    if (CloseIfCancelled()) return;
    if (deletion == Deletion::eRefused) {
        // The first refusal ends the wizard; the user learns that the photo
        // (and those after it) are still on the card or camera.
        WizardMessageBox(m_hWnd, kStringDeleteFailed, MB_OK | MB_ICONWARNING);
        if (CPropertySheet* sheet = GetSheet()) sheet->EndDialog(IDCANCEL);
        return;
    }
    if (CPropertySheet* sheet = GetSheet()) sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    m_completed.ShowWindow(SW_SHOW);
}

void CTransferringPage::OnTransferAborted() {
    m_transferRunning = false;
    if (CloseIfCancelled()) return;
    if (CPropertySheet* sheet = GetSheet()) sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    m_failed.ShowWindow(SW_SHOW);
}

CTransferringPage::Deletion CTransferringPage::DeleteSources() {
    ImageDatabase& images = m_app.m_images;
    // Only a photo this pass copied whole: one copied on an earlier pass
    // whose copy failed now, or whose copy went missing, keeps its original.
    std::vector<std::shared_ptr<Image>> copied;
    for (size_t i = 0; i < images.GetImageCount(); ++i) {
        std::shared_ptr<Image> image = images.GetImage(i);
        if (image->m_selected && !image->m_destinationPath.empty() && PathFileExistsW(image->m_destinationPath.c_str()))
            copied.push_back(std::move(image));
    }
    ::PostMessageW(m_pageWindow, WM_DELETE_START, WPARAM(copied.size()), 0);
    TransferProgress progress(m_pageWindow, WM_DELETE_STEP, kProgressIntervalMs);
    for (const std::shared_ptr<Image>& image : copied) {
        // Cancel stops the deletes between two photos.
        if (m_cancelTransfer) break;
        try {
            // The original as it is now must be what was copied: a photo
            // rewritten since (or another card under the same names) is
            // refused as a delete that fails is.
            if (!image->SourceMatchesCopy()) throw std::runtime_error("the original is not what was copied");
            image->DeleteSource();
        } catch (const std::exception&) {
            progress.Flush();
            return Deletion::eRefused;
        }
        progress.Step();
    }
    progress.Flush();
    return Deletion::eDone;
}

BOOL CTransferringPage::OnQueryCancel() {
    if (m_transferRunning) {
        // The photo at hand is finished first; the worker's end closes the
        // wizard, and the window answers meanwhile.
        m_cancelTransfer = true;
        SetEvent(m_cancelEvent);
        m_closeWhenStopped = true;
        return FALSE;
    }
    RemoveEmptyDestination();
    return CPropertyPage::OnQueryCancel();
}

bool CTransferringPage::CloseIfCancelled() {
    if (!m_closeWhenStopped) return false;
    CloseCancelled();
    return true;
}

void CTransferringPage::CloseCancelled() {
    RemoveEmptyDestination();
    if (CPropertySheet* sheet = GetSheet()) sheet->EndDialog(IDCANCEL);
}

void CTransferringPage::RemoveEmptyDestination() {
    // Removing a folder fails while it holds anything, so no copy can go with it.
    if (m_app.m_destinationMade) RemoveDirectoryW(m_app.m_destination.c_str());
}

BOOL CTransferringPage::OnWizardFinish() {
    if (m_app.m_editorIndex != -1) {
        std::vector<std::u16string> files;
        ImageDatabase& images = m_app.m_images;
        for (size_t i = 0; i < images.GetImageCount(); ++i) {
            const std::shared_ptr<Image> image = images.GetImage(i);
            if (image->m_selected) files.push_back(image->m_destinationPath);
        }
        try {
            m_app.m_applications[static_cast<size_t>(m_app.m_editorIndex)].Launch(m_app.m_destination, files);
        } catch (const std::exception&) {
            WizardMessageBox(m_hWnd, kStringEditorFailed, MB_ICONWARNING);
        }
    }
    return CPropertyPage::OnWizardFinish();
}

void CTransferringPage::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    const int index = m_previewIndex;
    if (id != kPreviewId || index < 0 || size_t(index) >= m_app.m_images.GetImageCount()) return;
    m_app.m_images.GetImage(size_t(index))->Draw(item->hDC, item->rcItem);
}

HBRUSH CTransferringPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = CPropertyPage::OnCtlColor(dc, wnd, ctlColor);
    const int id = wnd ? wnd->GetDlgCtrlID() : 0;
    if (id == kCompletedId || id == kFailedId) dc->SetTextColor(RGB(255, 0, 0));
    return brush;
}
