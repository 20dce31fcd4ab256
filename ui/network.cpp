// The main window's side of the tracking-server client: replies, polling, indicator and
// the update check.
#include "ui/mainwindow.h"

#include "app/notify.h"
#include "app/version.h"
#include "map/karte.h"
#include "net/csvanswer.h"
#include "net/trackclient.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "store/answerstore.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

bool addressHas(const QString& url, const char* marker)
{
    return url.contains(QLatin1String(marker), Qt::CaseInsensitive);
}

} // namespace

// On an error the body stays unread, so nothing is stored and only the connected flag drops. Both
// outcomes must reach setNetLedOff, which takes one transfer off the count; an early return would
// leave the indicator on and gettingData set.
void MainWindow::handleNetworkData(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        connected = false;
        qDebug() << " not connected..." << reply->errorString();
        reply->abort();
    } else {
        handleAnswer(reply->url(), reply->request(), reply->readAll());
    }
    reply->deleteLater();
    setNetLedOff();
}

// The address alone picks the handler, by a case-insensitive search of the whole URL, query
// included. The tests are independent rather than a chain, so an address holding two markers runs
// both branches.
void MainWindow::handleAnswer(const QUrl& address, const QNetworkRequest& request,
                              const QByteArray& body)
{
    const QString url = address.toString();
    if (addressHas(url, "getPosition.php"))
        storePositionAnswer(request, body);
    if (addressHas(url, "getBoats.php"))
        storeFleetAnswer(request, body);
    if (addressHas(url, "isup.html")) {
        qDebug() << " connected !";
        connected = true;
    }
    if (addressHas(url, "version.html") && offersOtherVersion(body))
        updateAvailable = true;
}

// The tag is a boat index and is checked against the present fleet: with 12 boats, 0 to 11 pass
// and 12 gives null. Event and boat ids are compared only where the request carries them. Callers
// must expect null.
Ship* MainWindow::boatForAnswer(const QNetworkRequest& request) const
{
    const int tag = request.attribute(kTagAttribute).toInt();
    const QList<Ship*> boats = fleet();
    if (!regatta || tag < 0 || tag >= boats.size())
        return nullptr;
    Ship* boat = boats.at(tag);
    // the fleet may have been rebuilt for another race while the request was out
    const QVariant event = request.attribute(kEventAttribute);
    const QVariant boatId = request.attribute(kBoatAttribute);
    if ((event.isValid() && event.toInt() != regatta->eventId)
        || (boatId.isValid() && boatId.toInt() != boat->id))
        return nullptr;
    return boat;
}

void MainWindow::storePositionAnswer(const QNetworkRequest& request, const QByteArray& body)
{
    const int tag = request.attribute(kTagAttribute).toInt();
    Ship* boat = boatForAnswer(request);
    if (!boat) {
        qDebug() << "MainWindow::handleNetworkData, position answer for boat index" << tag
                 << "no longer matches the active fleet, dropped";
        return;
    }

    const QList<PositionLine> lines = parsePositionAnswer(body);
    // Opened only once the boat is known, so the early return above never leaves a begin without
    // its commit.
    answerstore::begin();
    answerstore::FixWriter writer;
    int previousTime = 0;
    int newest = 0;
    int added = 0;
    boat->track.makeRoom(lines.size());
    for (const PositionLine& line : lines) {
        if (!line.ok) {
            std::printf(" shipidx (httpFinished) = %d, ungleich 5...\n", tag);
            std::fflush(stdout);
            continue;
        }
        newest = std::max(newest, line.time);
        // Drops a fix with the same time as the one accepted just before it; only neighbours are
        // compared. Times 100, 100, 105, 100 add three fixes and leave newest at 105. As
        // previousTime starts at 0, a leading fix with time 0 is dropped too.
        if (line.time == previousTime)
            continue;
        boat->track.addFix(line.time, line.lat, line.lng, line.course);
        writer.insert(boat->id, boat->regattaId, line.lat, line.lng, line.time);
        ++added;
        previousTime = line.time;
    }
    boat->fixCount += added;
    // the next poll asks from the newest accepted fix; an answer of older fixes never moves it back
    if (newest > boat->lastget) {
        boat->lastget = newest;
        answerstore::FixWriter::updateLastget(boat->id, boat->lastget);
    }
    lastQueryLabel->setText(
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    answerstore::commit();
    boat->hasFixes = true;
    regatta->updateShips();
}

// Here the tag holds the requested event, not a boat index as in position requests. Malformed
// lines are skipped and the others still written. Rows go to the store only; the fleet in memory
// is not touched.
void MainWindow::storeFleetAnswer(const QNetworkRequest& request, const QByteArray& body)
{
    const int requestedEvent = request.attribute(kTagAttribute).toInt();
    const QList<FleetLine> lines = parseFleetAnswer(body);
    answerstore::begin();
    answerstore::FleetWriter writer;
    for (const FleetLine& line : lines) {
        if (!line.ok) {
            qDebug() << "MainWindow::handleNetworkData, ungleich 10 ...";
            continue;
        }
        answerstore::FleetRow row;
        row.id = line.id;
        row.regattaId = line.eventId;
        row.name = line.name;
        row.team = line.team;
        row.skipper = line.skipper;
        row.klasse = line.klasse;
        row.farbe = line.farbe;
        row.startnr = line.startnr;
        writer.write(row, requestedEvent);
    }
    answerstore::commit();
}

void MainWindow::waitForReply(QNetworkReply* reply)
{
    // other replies (positions of the race just left, say) finish meanwhile and are handled,
    // but only this one, its time-out or the window closing ends the wait
    if (m_closed || reply->isFinished())
        return;
    QEventLoop loop;
    // The loop is the connection's context object, so the connection ends with it and the lambda
    // cannot run later with a dangling reference.
    connect(manager, &QNetworkAccessManager::finished, &loop, [&loop, reply](QNetworkReply* done) {
        if (done == reply)
            loop.quit();
    });
    connect(this, &MainWindow::closing, &loop, &QEventLoop::quit);
    loop.exec();
}

// Returns the shared flag, not this reply's own result: handleAnswer raises it for the probe page
// and handleNetworkData clears it on an error. Once the window is closed the wait ends at once and
// the last known value comes back.
bool MainWindow::isServerUp()
{
    QNetworkRequest request = trackRequest(trackingUrl(kProbePath));
    request.setPriority(QNetworkRequest::HighPriority);
    waitForReply(manager->get(request));
    return connected;
}

// The cheap checks come first, so no probe is sent without a race, before its start or while its
// fleet loads. isServerUp then blocks in a nested event loop, and only after it are the timer and
// gettingData touched.
void MainWindow::getData()
{
    focusMap();
    qDebug() << "MainWindow::getData";
    if (!regatta)
        return;
    const int now = nowSeconds();
    if (now < regatta->von) {
        qDebug() << now << " >= " << regatta->von;
        return;
    }
    // a race being rebuilt must not be walked from a nested wait
    if (loadingFleet) {
        qDebug() << " fleet is loading...";
        return;
    }
    if (!isServerUp()) {
        qDebug() << " connection not available????";
        return;
    }
    // Events were handled during the probe, so another getData may have begun a load or a fleet
    // rebuild may have started; hence loadingFleet is read a second time.
    if (gettingData) {
        qDebug() << " still getting data...";
        return;
    }
    if (loadingFleet) {
        qDebug() << " fleet is loading...";
        return;
    }
    // Stopped here and started again after the requests, so the next poll comes a full interval
    // after this load, even one begun by hand. With pollMinutes at 5 the interval is 300000 ms.
    if (autoLoad && pollTimer->isActive()) {
        pollTimer->stop();
        qDebug() << "MainWindow::getData() timer stopped";
    }
    gettingData = true;
    regatta->loadShipsNewPos();
    if (autoLoad) {
        pollTimer->setInterval(pollMinutes * 60000);
        pollTimer->start();
        qDebug() << "MainWindow::getData() timer started";
    }
}

void MainWindow::setNetLedOn()
{
    ++netLoadCount;
    loadButton->setIcon(autoLoad ? loadAutoIcon : loadIcon);
    loadButton->setToolTip(QStringLiteral("Übertragung stoppen"));
}

// Counts transfers still out: three started give 3, and only the third finish reaches 0, restores
// the idle icon and lets getData load again. The clamp matters because from -1 the next start and
// finish would go to 0 and back to -1, never meeting the zero test, and gettingData would stay
// set.
void MainWindow::setNetLedOff()
{
    --netLoadCount;
    if (netLoadCount < 0)
        netLoadCount = 0;
    if (netLoadCount == 0) {
        loadButton->setIcon(autoLoad ? idleAutoIcon : idleIcon);
        loadButton->setToolTip(QStringLiteral("neueste Positionsdaten holen"));
        gettingData = false;
    }
}

// The box is greyed but keeps its tick; with autoLoad cleared, getData neither stops nor restarts
// the timer.
void MainWindow::disableNetControls()
{
    loadButton->setEnabled(false);
    autoLoadBox->setEnabled(false);
    autoLoad = false;
}

void MainWindow::enableNetControls()
{
    loadButton->setEnabled(true);
    autoLoadBox->setEnabled(true);
    toggleAutoLoad();
}

// The flag is raised by handleAnswer while this waits; a failed request leaves it as it was.
bool MainWindow::newVersionAvailable()
{
    QNetworkRequest request = trackRequest(trackingUrl(kVersionPath));
    request.setPriority(QNetworkRequest::HighPriority);
    waitForReply(manager->get(request));
    return updateAvailable;
}

void MainWindow::checkForUpdate()
{
    if (!newVersionAvailable())
        return;
    Message prompt;
    prompt.icon = QMessageBox::NoIcon;
    prompt.text = QStringLiteral("Eine neue Programmversion steht am Server zum Download bereit! ");
    prompt.informativeText = QStringLiteral("Möchten Sie diese nun herunterladen und installieren? ");
    prompt.buttons = QMessageBox::Yes | QMessageBox::No;
    prompt.defaultButton = QMessageBox::Yes;
    prompt.buttonTexts = { { QMessageBox::Yes, QStringLiteral("Ja") },
                           { QMessageBox::No, QStringLiteral("Nein") } };
    if (notify::show(prompt) != QMessageBox::Yes)
        return;
    // The program ends only if the browser accepted the address; otherwise it keeps running and
    // shows the error.
    if (openBrowser(QUrl(trackingUrl(kDownloadPath)))) {
        exitProgram();
        return;
    }
    Message failure;
    failure.icon = QMessageBox::Critical;
    failure.title = QStringLiteral("Marivo Info");
    failure.text = QStringLiteral("Beim Versuch das Update herunterzuladen gab es einen Fehler.\n"
                                  "Probieren Sie es bitte später noch einmal.");
    failure.buttons = QMessageBox::Cancel;
    notify::show(failure);
}
