// The answer to the update check, through the main window's answer handling.
#include "harness.h"

#include "net/csvanswer.h"
#include "net/trackclient.h"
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
    // The request and the handler's URL argument are both built from this one string, so the
    // answer matches the path that was asked for.
    const QString url = trackingUrl(kVersionPath);
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    world->window->trackClient()->handleAnswer(QUrl(url), trackRequest(url), body);
    // The window lives for the whole process, so an offer raised by this body must not reach the
    // next input.
    world->window->trackClient()->forgetUpdateOffer();
    return 0;
}
