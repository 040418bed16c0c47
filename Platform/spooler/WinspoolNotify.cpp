// Printer change notifications over the spooler service. Each handle is a
// waitable object with a watcher thread of its own that keeps one wait
// request outstanding at the service; when the service answers that changes
// are waiting, the object becomes signalled until FindNext takes them.
#include "Platform/spooler/WinspoolNotify.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/base/WaitHub.h"
#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/spooler/ChangeProtocol.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/SpoolerProtocol.h"
#include "Platform/sync/Waitable.h"

namespace {

constexpr DWORD kNotifyVersion = 2;

// What the object and its watcher thread share. The object owns it; the
// thread runs until Close() has seen it end, so it never outlives it.
struct WatchState {
    std::shared_ptr<SpoolerClient> client;
    RemotePrinterHandle watch;   // the service's watch id on the printer handle's connection
    Waitable* object = nullptr;  // the handle's object, whose waits a change wakes
    bool signalled = false;      // guarded by the wait hub's mutex
    DWORD lostError = 0;         // why the watch was lost (0: it was not); guarded by the wait hub's mutex

    std::mutex mutex;
    std::condition_variable wake;
    bool rearm = false;    // FindNext took the changes: wait for the next ones
    bool closing = false;  // the handle is going
    bool ended = false;    // the watcher thread is done with this state

    template <class Request, class Reply>
    DWORD Call(ChangeMessage type, const Request& request, Reply& reply) {
        std::vector<uint8_t> answer;
        if (DWORD e = client->CallRaw(static_cast<uint16_t>(type), EncodePayload(request), answer, watch)) return e;
        if (!DecodePayload(answer, reply)) return RPC_S_CALL_FAILED;
        return reply.error;
    }

    // Ends the watch at the service, which also ends an outstanding wait,
    // and returns once the watcher thread has ended.
    void Close() {
        std::unique_lock lock(mutex);
        if (!closing) {
            closing = true;
            wake.notify_all();
            lock.unlock();
            WatchErrorReply reply;
            Call(ChangeMessage::eFindCloseChange, WatchRequest{watch.handle}, reply);
            lock.lock();
        }
        wake.wait(lock, [&] { return ended; });
    }
};

void WatchChanges(WatchState* state) {
    for (;;) {
        WatchErrorReply reply;
        // A watch that is closed, a session that ends or a broken connection
        // ends the watcher. Unless the handle is going, the object is then
        // signalled for good: its holder learns that the watch is lost from
        // FindNext, which fails, as it does once the spooler has gone.
        if (DWORD e = state->Call(ChangeMessage::eWaitChange, WatchRequest{state->watch.handle}, reply)) {
            std::unique_lock lock(state->mutex);
            if (state->closing) break;
            lock.unlock();
            std::unique_lock hub(WaitHubMutex());
            state->lostError = e;
            state->signalled = true;
            WakeWaiters(hub, *state->object);
            break;
        }
        {
            std::unique_lock hub(WaitHubMutex());
            state->signalled = true;
            WakeWaiters(hub, *state->object);
        }
        std::unique_lock lock(state->mutex);
        state->wake.wait(lock, [&] { return state->rearm || state->closing; });
        if (state->closing) break;
        state->rearm = false;
    }
    // Told under the lock: once Close() sees it, this thread touches nothing more.
    std::lock_guard lock(state->mutex);
    state->ended = true;
    state->wake.notify_all();
}

class PrinterChangeObject final : public Waitable {
public:
    explicit PrinterChangeObject(std::unique_ptr<WatchState> state) : m_state(std::move(state)) {
        m_state->object = this;
        std::thread([s = m_state.get()] { WatchChanges(s); }).detach();
    }
    ~PrinterChangeObject() override { m_state->Close(); }

    bool IsSignalledFor(DWORD) override { return m_state->signalled; }
    DWORD LostError() const {
        std::lock_guard hub(WaitHubMutex());
        return m_state->lostError;
    }

    WatchState& state() { return *m_state; }

    // The changes are taken: unsignalled until the service reports more.
    void Rearm() {
        {
            std::lock_guard hub(WaitHubMutex());
            m_state->signalled = false;
        }
        {
            std::lock_guard lock(m_state->mutex);
            m_state->rearm = true;
        }
        m_state->wake.notify_all();
    }

private:
    std::unique_ptr<WatchState> m_state;
};

// The printer fields the options ask for; false for options that are not
// version 2 or ask for more fields than a watch keeps.
bool PrinterFields(const PRINTER_NOTIFY_OPTIONS* options, std::vector<uint16_t>& fields) {
    fields.clear();
    if (!options) return true;
    if (options->Version != kNotifyVersion || (options->Count > 0 && !options->pTypes)) return false;
    for (DWORD t = 0; t < options->Count; ++t) {
        const PRINTER_NOTIFY_OPTIONS_TYPE& type = options->pTypes[t];
        // Job fields are not collected; jobs are read with EnumJobsW.
        if (type.Type != PRINTER_NOTIFY_TYPE) continue;
        if (type.Count > 0 && !type.pFields) return false;
        if (fields.size() + type.Count > kMaxWatchedFields) return false;
        fields.insert(fields.end(), type.pFields, type.pFields + type.Count);
    }
    return true;
}

constexpr size_t Aligned(size_t n) { return (n + 7) & ~size_t{7}; }

// One block the caller frees with FreePrinterNotifyInfo: the header, the
// entries, then each entry's bytes.
PRINTER_NOTIFY_INFO* LayOutInfo(const FindNextChangeReply& reply) {
    const size_t count = reply.entries.size();
    const size_t head = Aligned(offsetof(PRINTER_NOTIFY_INFO, aData) + std::max<size_t>(count, 1) *
                                                                          sizeof(PRINTER_NOTIFY_INFO_DATA));
    size_t total = head;
    for (const auto& e : reply.entries)
        if (e.isData) total += Aligned(e.data.size());
    auto* block = static_cast<uint8_t*>(std::calloc(1, total));
    if (!block) return nullptr;
    auto* info = reinterpret_cast<PRINTER_NOTIFY_INFO*>(block);
    info->Version = kNotifyVersion;
    info->Flags = reply.flags;
    info->Count = static_cast<DWORD>(count);
    size_t at = head;
    for (size_t i = 0; i < count; ++i) {
        const ChangeEntry& e = reply.entries[i];
        PRINTER_NOTIFY_INFO_DATA& d = info->aData[i];
        d.Type = e.type;
        d.Field = e.field;
        d.Id = e.id;
        if (e.isData) {
            d.NotifyData.Data.cbBuf = static_cast<DWORD>(e.data.size());
            d.NotifyData.Data.pBuf = e.data.empty() ? nullptr : block + at;
            if (!e.data.empty()) std::memcpy(block + at, e.data.data(), e.data.size());
            at += Aligned(e.data.size());
        } else {
            d.NotifyData.adwData[0] = e.numbers[0];
            d.NotifyData.adwData[1] = e.numbers[1];
        }
    }
    return info;
}

}  // namespace

HANDLE WINAPI FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD fdwOptions,
                                                 LPVOID pPrinterNotifyOptions) {
    auto fail = [](DWORD e) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    };
    std::vector<uint16_t> fields;
    if (fdwOptions != 0 || !PrinterFields(static_cast<const PRINTER_NOTIFY_OPTIONS*>(pPrinterNotifyOptions), fields))
        return fail(ERROR_INVALID_PARAMETER);
    ResolvedPrinterHandle h;
    if (!ResolvePrinterHandle(hPrinter, h)) return fail(ERROR_INVALID_HANDLE);

    FindFirstChangeRequest request{h.remote.handle, fdwFilter, std::move(fields)};
    std::vector<uint8_t> answer;
    if (DWORD e = h.client->CallRaw(static_cast<uint16_t>(ChangeMessage::eFindFirstChange), EncodePayload(request),
                                    answer, h.remote))
        return fail(e);
    WatchReply reply;
    if (!DecodePayload(answer, reply)) return fail(RPC_S_CALL_FAILED);
    if (reply.error) return fail(reply.error);

    auto state = std::make_unique<WatchState>();
    state->client = std::shared_ptr<SpoolerClient>(h.keep, h.client);
    state->watch = RemotePrinterHandle{reply.watch, h.remote.connection};
    return RegisterHandle(std::make_shared<PrinterChangeObject>(std::move(state)));
}

BOOL WINAPI FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID /*pvReserved*/,
                                              LPVOID* ppPrinterNotifyInfo) {
    if (ppPrinterNotifyInfo) *ppPrinterNotifyInfo = nullptr;
    auto object = LookupHandleAs<PrinterChangeObject>(hChange);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (DWORD lost = object->LostError()) {
        SetLastError(lost);
        return FALSE;
    }
    FindNextChangeReply reply;
    if (DWORD e = object->state().Call(ChangeMessage::eFindNextChange, WatchRequest{object->state().watch.handle},
                                       reply)) {
        SetLastError(e);
        return FALSE;
    }
    object->Rearm();
    if (pdwChange) *pdwChange = reply.change;
    if (ppPrinterNotifyInfo && (!reply.entries.empty() || reply.flags)) {
        *ppPrinterNotifyInfo = LayOutInfo(reply);
        if (!*ppPrinterNotifyInfo) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL WINAPI FindClosePrinterChangeNotification(HANDLE hChange) {
    auto object = LookupHandleAs<PrinterChangeObject>(hChange);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->state().Close();
    return CloseHandle(hChange);
}

BOOL WINAPI FreePrinterNotifyInfo(PPRINTER_NOTIFY_INFO pPrinterNotifyInfo) {
    std::free(pPrinterNotifyInfo);
    return TRUE;
}
