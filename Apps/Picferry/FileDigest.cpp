// Digesting a file, now or beside the caller.
#include "Apps/Picferry/FileDigest.h"

#include <xxhash.h>
// The library picks the widest vector unit the processor has.
#include <xxh_x86dispatch.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "Apps/Picferry/ReadOnlyFile.h"

namespace {

// Large enough that the calls cost nothing beside the bytes, small enough
// to stay in the processor's cache between the read and the digest.
constexpr DWORD kChunk = 1 << 16;

class Digester {
public:
    Digester() : m_state(XXH3_createState()) {
        if (!m_state || XXH3_128bits_reset(m_state.get()) != XXH_OK) throw std::bad_alloc();
    }
    void Add(const void* bytes, size_t size) { XXH3_128bits_update_dispatch(m_state.get(), bytes, size); }
    ContentDigest Result() const {
        const XXH128_hash_t hash = XXH3_128bits_digest(m_state.get());
        return ContentDigest{hash.high64, hash.low64};
    }

private:
    struct Free {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    std::unique_ptr<XXH3_state_t, Free> m_state;
};

// The digest of the open file's bytes from where it stands to its end.
std::optional<ContentDigest> DigestOf(const ReadOnlyFile& in) {
    if (!in.IsOpen()) return std::nullopt;
    const auto buffer = std::make_unique<uint8_t[]>(kChunk);
    Digester digest;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.Get(), buffer.get(), kChunk, &got, nullptr)) return std::nullopt;
        if (got == 0) return digest.Result();
        digest.Add(buffer.get(), got);
    }
}

}  // namespace

std::optional<ContentDigest> DigestOfFile(const std::u16string& path) { return DigestOf(ReadOnlyFile(path)); }

namespace {

// One thread reads the copies back, in the order they were made. It stands
// until the program ends, when the copies not read yet are left unproven.
class ReadBackQueue {
public:
    using Task = std::packaged_task<std::optional<ContentDigest>()>;

    // Throws std::system_error when no thread can be started.
    static ReadBackQueue& Instance() {
        static ReadBackQueue queue;
        return queue;
    }

    std::shared_future<std::optional<ContentDigest>> Add(ReadOnlyFile file) {
        Task task([file = std::move(file)] { return DigestOf(file); });
        auto digest = task.get_future().share();
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return digest;
    }

    ~ReadBackQueue() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_tasks.clear();
        }
        m_wake.notify_one();
        m_reader.join();
    }

private:
    ReadBackQueue() : m_reader([this] { Run(); }) {}

    void Run() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                if (m_stopping) return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::thread m_reader;  // last: it starts once the rest stands
};

}  // namespace

CopyDigest CopyDigest::Of(const std::u16string& path) {
    // Opened here and now: what is read is the file just made, whatever
    // comes to stand at its path meanwhile.
    ReadOnlyFile file(path);
    CopyDigest digest;
    if (file.IsOpen()) {
        try {
            digest.m_digest = ReadBackQueue::Instance().Add(std::move(file));
            return digest;
        } catch (const std::system_error&) {
            // No thread to spare: read it here.
        }
    }
    std::promise<std::optional<ContentDigest>> now;
    now.set_value(DigestOf(file));
    digest.m_digest = now.get_future().share();
    return digest;
}

std::optional<ContentDigest> CopyDigest::Get() const {
    if (!m_digest.valid()) return std::nullopt;
    try {
        return m_digest.get();
    } catch (const std::exception&) {
        return std::nullopt;  // left unread at the end, or no memory to read it with: nothing is proven
    }
}
