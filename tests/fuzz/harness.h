#pragma once

// One main window with a finished race of three boats over a scratch store, built once per
// fuzzing process; each input is fed through the program's own answer handling.

#include <QByteArray>
#include <QList>

class MainWindow;
class Regatta;
class Ship;

namespace fuzzharness {

// Event and task of the loaded race.
inline constexpr int kEvent = 10;
inline constexpr int kTask = 88;

struct World {
    MainWindow* window = nullptr;
    Regatta* regatta = nullptr;
};

// Offscreen application, working directory, database, window and race; quiet output.
World& setUp(int* argc, char*** argv);

// Puts boats, fixes and the in-memory tracks back as setUp left them.
void restore(World& world);

} // namespace fuzzharness
