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

} // namespace workshare
