#pragma once

#include "race/regatta.h"

#include "map/projection.h"

#include <QObject>
#include <QVector>
#include <QPointer>

class Karte;

// Picks the zoom and centre at which every shown boat is in view: on demand, and when a
// race was chosen, again after each update while its positions are still arriving. A race
// that is over opens on its whole course and the shown boats' tracks instead, where its
// fleet would otherwise pile up at the finish.
class FleetFit : public QObject {
    Q_OBJECT
public:
    explicit FleetFit(Karte* karte, QObject* parent = nullptr);

    void setRegatta(Regatta* race) { m_regatta = race; }

public slots:
    // False (the view as it was) when no shown boat has a position.
    bool fit();
    // The whole course and every fix of the shown boats.
    bool fitWholeRace();
    // What a chosen race opens with: fitWholeRace once it is over, fit while it runs.
    bool fitOpening();
    void raceChosen();
    void updateDone();
    // tracking-server transfers: while some are out, more boats may still arrive
    void transferStarted() { ++m_transfers; }
    void transferFinished();

private:
    bool show(const QVector<GeoPoint>& points);

    Karte* m_karte = nullptr;
    QPointer<Regatta> m_regatta;
    int m_transfers = 0;
    bool m_pending = false;
};
