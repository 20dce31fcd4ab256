// A position answer for one boat of the race, through the main window's answer handling.
#include "harness.h"

#include "net/csvanswer.h"
#include "net/trackclient.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "net/trackclient.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"

#include <QUrl>

namespace {
fuzzharness::World* world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    world = &fuzzharness::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // the first byte picks the boat the request was sent for
    const int tag = data[0] % world->regatta->ships().size();
    const Ship* boat = world->regatta->ships().at(tag);
    const QString url = trackingUrl(
        positionPath(fuzzharness::kEvent, fuzzharness::kTask, boat->id, world->regatta->von()));
    QNetworkRequest request = trackRequest(url);
    request.setAttribute(kTagAttribute, tag);
    request.setAttribute(kEventAttribute, fuzzharness::kEvent);
    request.setAttribute(kBoatAttribute, boat->id);
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    world->window->trackClient()->handleAnswer(QUrl(url), request, body);
    fuzzharness::restore(*world);
    return 0;
}
