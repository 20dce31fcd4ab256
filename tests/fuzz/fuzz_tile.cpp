// A downloaded tile body: decoded, shown and written to the tile cache.
#include "harness.h"
#include "map/tileloader.h"

#include "ui/karte.h"
#include "net/trackclient.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"

#include <QDir>
#include <QPoint>

namespace {
fuzzharness::World* world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    world = &fuzzharness::setUp(argc, argv);
    // The relative path resolves inside the scratch directory that setUp made current, so this
    // must come after setUp. 10 and 548 are the zoom and column handed to acceptTile below.
    QDir().mkpath(QStringLiteral("maps/10/548"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    Karte* karte = world->window->karte();
    karte->tiles()->acceptTile(QPoint(548, 375), 10, body);
    // Drops what this input left in memory, before the next one arrives.
    karte->tiles()->forgetPixmaps();
    return 0;
}
