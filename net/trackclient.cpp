#include "net/trackclient.h"

#include "app/config.h"
#include "app/version.h"
#include "race/regatta.h"
#include "ui/mainwindow.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

QString trackingUrl(const QString& path)
{
    return config::trackingBaseUrl() + path;
}

QNetworkRequest trackRequest(const QString& url)
{
    QNetworkRequest request { QUrl(url) };
    request.setRawHeader("User-Agent", kVersionString.toLatin1());
    // a server that accepts and never answers must not hold a blocking wait for ever
    request.setTransferTimeout(config::netTimeoutMs());
    return request;
}

void sendTrackRequest(const QString& url, int tag, TrackRequestKind kind, int eventId, int boatId)
{
    if (!mainWindow)
        return;
    QNetworkRequest request = trackRequest(url);
    request.setRawHeader("Track-Type",
                         kind == TrackRequestKind::Fleet ? QByteArray("getnewboats")
                                                         : QByteArray("getnewpos"));
    request.setAttribute(kTagAttribute, tag);
    if (kind == TrackRequestKind::Position) {
        request.setAttribute(kEventAttribute, eventId);
        request.setAttribute(kBoatAttribute, boatId);
    }
    // the fleet is waited for, so it goes ahead of any queued position requests
    if (kind == TrackRequestKind::Fleet)
        request.setPriority(QNetworkRequest::HighPriority);
    QNetworkReply* reply = mainWindow->manager->get(request);
    mainWindow->setNetLedOn();
    if (kind == TrackRequestKind::Fleet)
        mainWindow->waitForReply(reply);
}
