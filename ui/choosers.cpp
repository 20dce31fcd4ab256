// Race and gate menus of the main window.
#include "ui/mainwindow.h"

#include "app/config.h"
#include "app/version.h"
#include "map/karte.h"
#include "race/gateitem.h"
#include "race/regatta.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

void MainWindow::updateTitle()
{
    setWindowTitle(QStringLiteral("%1 %2").arg(kVersionString, regatta ? regatta->name : QString()));
}

void MainWindow::fillRaceMenu(const QList<RegattaEntry*>& raceList, int eventId, int taskId)
{
    races = raceList;
    RegattaEntry* candidate = nullptr;
    for (RegattaEntry* entry : std::as_const(races)) {
        addRaceAction(entry->name);
        if (entry->eventId == eventId && entry->taskId == taskId)
            candidate = entry;
    }
    if (candidate && regatta) {
        raceMenu->setEnabled(false);
        regatta->selectRegatta(candidate);
        raceMenu->setEnabled(true);
        showCompleteTracks = candidate->showCompleteTracks;
        completeTracksBox->setChecked(showCompleteTracks);
    }
    updateTitle();
    QCoreApplication::processEvents();
    karte->invalidate();
}

void MainWindow::fillGateMenu(const QList<GateItem*>& gateItems)
{
    gates = gateItems;
    gateMenu->clear();
    for (GateItem* gate : std::as_const(gates))
        addGateAction(gate->name);
}

void MainWindow::addRaceAction(const QString& name)
{
    auto* action = new QAction(name, this);
    connect(action, &QAction::triggered, this, &MainWindow::chooseRace);
    raceMenu->addAction(action);
}

void MainWindow::addGateAction(const QString& name)
{
    auto* action = new QAction(name, this);
    connect(action, &QAction::triggered, this, &MainWindow::chooseGate);
    gateMenu->addAction(action);
}

void MainWindow::chooseRace()
{
    auto* action = qobject_cast<QAction*>(sender());
    // a race chosen while another one loads would rebuild the fleet under that load
    if (!action || !regatta || loadingFleet)
        return;
    for (RegattaEntry* entry : std::as_const(races)) {
        if (entry->name != action->text())
            continue;
        stopAnimation();
        raceMenu->setEnabled(false);
        regatta->selectRegatta(entry);
        raceMenu->setEnabled(true);
        showCompleteTracks = entry->showCompleteTracks;
        completeTracksBox->setChecked(showCompleteTracks);
        updateTitle();
        karte->invalidate();
    }
}

void MainWindow::chooseGate()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    for (GateItem* gate : std::as_const(gates)) {
        if (gate->name != action->text())
            continue;
        karte->latitude = gate->centerLat;
        karte->longitude = gate->centerLng;
        karte->invalidate();
    }
}

void MainWindow::aboutOsm()
{
    QDesktopServices::openUrl(QUrl(config::osmUrl()));
}
