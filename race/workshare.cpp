#include "race/workshare.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

constexpr int kMostParts = 4;
// items below which a loop stays on the caller: waking a helper costs about as much as a
// hundred boats' placement
constexpr int kLeastPerPart = 128;

// The helpers' own pool: the global one may hold long tasks, and a step must not wait on them.
// Its threads stay, as a replay asks for them many times a second.
QThreadPool& pool()
{
    static QThreadPool workers;
    static const bool setUp = [] {
        workers.setMaxThreadCount(std::max(1, workshare::parts() - 1));
        workers.setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(setUp);
    return workers;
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
    if (count <= 1) {
        work(0);
        return;
    }
    QSemaphore done;
    for (int part = 1; part < count; ++part) {
        pool().start([&work, &done, part] {
            work(part);
            done.release();
        });
    }
    work(0);
    done.acquire(count - 1);
}

Slice slice(int total, int part, int count)
{
    const int share = total / count;
    const int extra = total % count;
    const int begin = part * share + std::min(part, extra);
    return { begin, begin + share + (part < extra ? 1 : 0) };
}

} // namespace workshare
