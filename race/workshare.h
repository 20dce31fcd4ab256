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

// The items begin .. end - 1 of `total` that part `part` of `count` takes: equal shares in
// order, the first parts one more where they do not divide.
struct Slice {
    int begin = 0;
    int end = 0;
};
Slice slice(int total, int part, int count);

} // namespace workshare
