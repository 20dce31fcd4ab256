#pragma once

#include <functional>

// Work split over the processor's cores. A replay step of a large fleet does the same for
// every boat, and the boats do not share what that changes, so its loops can run in parts.
namespace workshare {

// How many parts a loop is split into on this machine: its cores, at most four. 1: all of
// it runs on the caller.
int parts();
// The parts for a loop over `items` items: fewer for a small loop, whose parts would cost more
// to hand out than they save.
int partsFor(int items);

// Runs work(part) for every part 0 .. count - 1 at once, part 0 on the calling thread, and
// returns when all are done.
void run(int count, const std::function<void(int part)>& work);

// Runs work(begin, end) over the items 0 .. items - 1 in chunks on `parts` threads at once,
// each item once; the chunks are taken in order as threads come free.
void forChunks(int items, int parts, const std::function<void(int begin, int end)>& work);

// A loop in chunks that the helper threads start on at once while the caller goes on with
// other work: finish() takes the chunks still left on the caller and returns when every item
// is done. A loop handed out meanwhile, by run or forChunks, finishes it first, as do a second
// start() and the destructor. The caller leaves the loop's items alone until it is finished.
// Only one such loop runs at a time, started and finished on one thread.
class Background {
public:
    Background() = default;
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Without helpers, or with one part, the work is done here and now.
    void start(int items, int parts, std::function<void(int begin, int end)> work);
    void finish();

private:
    bool m_started = false;
};

} // namespace workshare
