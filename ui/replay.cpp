// Replay clock, animation and frame capture of the main window.
#include "ui/mainwindow.h"

#include "map/karte.h"
#include "race/ship.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

void MainWindow::setTimeRange(int minimum, int maximum)
{
    timeSlider->setMinimum(minimum);
    timeSlider->setMaximum(maximum);
    timeSlider->setPageStep(120);
    timeSlider->setSingleStep(1);
}

void MainWindow::setUhrzeit(int tstamp)
{
    int t = tstamp;
    if (t == 0)
        t = timeSlider->value();
    const QDateTime moment = t == 0 ? QDateTime::currentDateTime()
                                    : QDateTime::fromSecsSinceEpoch(t, Qt::LocalTime);
    const QString text = moment.toString(QStringLiteral("dd.MM.yyyy hh:mm"));

    // the frame shows the map as it stood when the new time arrived
    if (capturing)
        captureFrame(t);
    clockLabel->setText(text);

    if (t <= timeSlider->maximum()) {
        for (Ship* ship : fleet()) {
            if (!ship->hasFixes || ship->fixCount <= 0)
                continue;
            const std::optional<TrackFix> position = ship->positionAt(t);
            if (position) {
                ship->current = position;
                ship->replayTime = t;
                ship->showIcon = true;
                ship->showTrack = true;
                if (ship->follow) {
                    karte->latitude = position->lat;
                    karte->longitude = position->lng;
                }
            } else if (ship->follow && ship->current) {
                karte->latitude = ship->current->lat;
                karte->longitude = ship->current->lng;
            }
        }
        karte->invalidate();
    }
    if (!animating)
        focusMap();
}

void MainWindow::animOnOff()
{
    if (!animating && timeSlider->maximum() != 0) {
        animTimer->setInterval(30);
        animTimer->start();
        playButton->setIcon(pauseIcon);
        playButton->setToolTip(QStringLiteral("Animation beenden"));
        animating = true;
    } else {
        animTimer->stop();
        playButton->setIcon(playIcon);
        playButton->setToolTip(QStringLiteral("Animation starten"));
        animating = false;
    }
    focusMap();
}

void MainWindow::advanceFrame()
{
    const qint64 v = qint64(timeSlider->value()) + 10;
    if (v < timeSlider->maximum()) {
        timeSlider->setValue(static_cast<int>(v));
    } else {
        stopAnimation();
        timeSlider->setValue(timeSlider->maximum());
    }
}

void MainWindow::stopAnimation()
{
    if (!animating)
        return;
    animTimer->stop();
    playButton->setIcon(playIcon);
    playButton->setToolTip(QStringLiteral("Animation starten"));
    animating = false;
}

void MainWindow::captureOnOff()
{
    capturing = !capturing;
    if (captureAction)
        captureAction->setChecked(capturing);
    if (capturing) {
        m_captureErrorShown = false;
        if (!QDir().mkpath(QStringLiteral("movie")))
            statusBar()->showMessage(QStringLiteral("Ordner movie kann nicht angelegt werden"), 10000);
    }
}

bool MainWindow::captureFrame(int t)
{
    QImage image(karte->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    karte->render(&painter);
    painter.end();
    const QString fileName = QStringLiteral("movie/scene.%1.jpg").arg(t);
    if (image.save(fileName, "jpg", 95))
        return true;
    // report once per switch-on instead of on every frame
    if (!m_captureErrorShown) {
        m_captureErrorShown = true;
        statusBar()->showMessage(
            QStringLiteral("Bild %1 konnte nicht gespeichert werden").arg(fileName), 10000);
    }
    qWarning() << "MainWindow::captureFrame, cannot save" << fileName;
    return false;
}
