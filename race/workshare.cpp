#include "race/workshare.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kMostParts = 4;
// items below which a loop stays on the caller: waking a helper costs about as much as a
// hundred boats' placement
constexpr int kLeastPerPart = 128;
// a loop's chunks: small enough to even out the threads, large enough that taking one is
// little next to its work
constexpr int kChunksPerPart = 8;
constexpr int kLeastChunk = 16;
// A replay step hands out several loops in quick succession: a helper that finished one
// looks for the next this long before it sleeps, as waking it costs more than the wait.
constexpr auto kStayAwake = std::chrono::microseconds(300);

// a loop asked for inside a loop's part runs there: the helpers are taken
thread_local bool t_inLoop = false;

int chunkFor(int items, int parts)
{
    // chunks taken as the threads come free: a thread whose share waits on memory longer
    // takes fewer
    return std::max(kLeastChunk, items / (parts * kChunksPerPart));
}

// The helper threads, one fewer than the parts: the caller takes part 0 of every loop.
class Crew {
public:
    explicit Crew(int helpers)
    {
        for (int h = 0; h < helpers; ++h)
            m_threads.emplace_back([this, h] { serve(h + 1); });
    }

    ~Crew()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    int helpers() const { return int(m_threads.size()); }

    void run(int count, const std::function<void(int)>& work)
    {
        // the background loop first: it holds the helpers
        finish(m_background.load(std::memory_order_relaxed), std::this_thread::get_id());
        std::lock_guard<std::mutex> one(m_running); // one loop at a time
        m_work = &work;
        m_count = count;
        m_pending.store(helpers(), std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_round.fetch_add(1, std::memory_order_release);
        }
        m_wake.notify_all();
        // parts beyond the helpers go to the caller, after its own
        for (int part = 0; part < count; part += helpers() + 1)
            work(part);
        while (m_pending.load(std::memory_order_acquire) > 0)
            QThread::yieldCurrentThread();
        m_work = nullptr;
    }

    // The helpers take chunks of work(begin, end) until none is left; the caller goes on.
    void start(const void* owner, int items, int chunk, std::function<void(int, int)> work)
    {
        // the caller's background loop before, as for any loop
        finish(m_background.load(std::memory_order_relaxed), std::this_thread::get_id());
        m_running.lock(); // held until finish: one loop at a time
        m_chunkWork = std::move(work);
        m_items = items;
        m_chunk = chunk;
        m_next.store(0, std::memory_order_relaxed);
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        m_background.store(owner, std::memory_order_relaxed);
        m_takeChunks = [this](int) { takeChunks(); };
        m_work = &m_takeChunks;
        m_count = helpers() + 1; // one part for each helper; the caller's is in finish
        m_pending.store(helpers(), std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_round.fetch_add(1, std::memory_order_release);
        }
        m_wake.notify_all();
    }

    // The chunks still left on the caller, then the wait for the helpers' last ones; nothing
    // unless `owner`'s loop is running and the caller started it.
    void finish(const void* owner, std::thread::id caller)
    {
        if (!owner || m_background.load(std::memory_order_relaxed) != owner
            || m_owner.load(std::memory_order_relaxed) != caller)
            return;
        takeChunks();
        while (m_pending.load(std::memory_order_acquire) > 0)
            QThread::yieldCurrentThread();
        m_work = nullptr;
        m_takeChunks = nullptr;
        m_chunkWork = nullptr;
        m_background.store(nullptr, std::memory_order_relaxed);
        m_running.unlock();
    }

private:
    void takeChunks()
    {
        const bool outer = t_inLoop;
        t_inLoop = true;
        for (int begin = m_next.fetch_add(m_chunk); begin < m_items;
             begin = m_next.fetch_add(m_chunk))
            m_chunkWork(begin, std::min(m_items, begin + m_chunk));
        t_inLoop = outer;
    }

    void serve(int part)
    {
        quint64 seen = 0;
        for (;;) {
            const auto since = std::chrono::steady_clock::now();
            while (m_round.load(std::memory_order_acquire) == seen
                   && std::chrono::steady_clock::now() - since < kStayAwake) {
            }
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] {
                    return m_stop || m_round.load(std::memory_order_acquire) != seen;
                });
                if (m_stop)
                    return;
                seen = m_round.load(std::memory_order_acquire);
            }
            for (int p = part; p < m_count; p += helpers() + 1)
                (*m_work)(p);
            m_pending.fetch_sub(1, std::memory_order_release);
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_running;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<quint64> m_round { 0 };
    std::atomic<int> m_pending { 0 };
    const std::function<void(int)>* m_work = nullptr;
    int m_count = 0;
    bool m_stop = false;
    // the background loop: the chunks, who started it and on which thread
    std::function<void(int, int)> m_chunkWork;
    std::function<void(int)> m_takeChunks;
    int m_items = 0;
    int m_chunk = 1;
    std::atomic<int> m_next { 0 };
    std::atomic<const void*> m_background { nullptr };
    std::atomic<std::thread::id> m_owner;
};

Crew& crew()
{
    static Crew helpers(workshare::parts() - 1);
    return helpers;
}

} // namespace

namespace workshare {

int parts()
{
    // MARIVO_THREADS sets the count, for a machine shared with other work and for comparison
    static const int count = [] {
        bool ok = false;
        const int wanted = qEnvironmentVariableIntValue("MARIVO_THREADS", &ok);
        return std::clamp(ok && wanted > 0 ? wanted : QThread::idealThreadCount(), 1,
                          kMostParts);
    }();
    return count;
}

int partsFor(int items)
{
    return std::clamp(items / kLeastPerPart, 1, parts());
}

void run(int count, const std::function<void(int part)>& work)
{
    if (count <= 1 || t_inLoop || crew().helpers() == 0) {
        for (int part = 0; part < count; ++part)
            work(part);
        return;
    }
    t_inLoop = true;
    crew().run(count, [&work](int part) {
        const bool outer = t_inLoop;
        t_inLoop = true;
        work(part);
        t_inLoop = outer;
    });
    t_inLoop = false;
}

void forChunks(int items, int parts, const std::function<void(int begin, int end)>& work)
{
    if (parts <= 1 || items <= 0) {
        if (items > 0)
            work(0, items);
        return;
    }
    const int chunk = chunkFor(items, parts);
    std::atomic<int> next { 0 };
    run(parts, [&](int) {
        for (int begin = next.fetch_add(chunk); begin < items; begin = next.fetch_add(chunk))
            work(begin, std::min(items, begin + chunk));
    });
}

Background::~Background()
{
    finish();
}

void Background::start(int items, int parts, std::function<void(int begin, int end)> work)
{
    finish();
    if (items <= 0)
        return;
    if (parts <= 1 || t_inLoop || crew().helpers() == 0) {
        work(0, items);
        return;
    }
    crew().start(this, items, chunkFor(items, parts), std::move(work));
    m_started = true;
}

void Background::finish()
{
    // the crew is not made for a loop that never went to it
    if (!m_started)
        return;
    crew().finish(this, std::this_thread::get_id());
    m_started = false;
}

} // namespace workshare
