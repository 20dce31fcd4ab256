#pragma once

#include "race/regatta.h"

#include <QObject>
#include <QPointer>

class Karte;

// Picks the zoom and centre at which every shown boat is in view: on demand, and when a
// race was chosen, again after each update while its positions are still arriving.
class FleetFit : public QObject {
    Q_OBJECT
public:
    explicit FleetFit(Karte* karte, QObject* parent = nullptr);

    void setRegatta(Regatta* race) { m_regatta = race; }

public slots:
    // False (the view as it was) when no shown boat has a position.
    bool fit();
    void raceChosen();
    void updateDone();
    // tracking-server transfers: while some are out, more boats may still arrive
    void transferStarted() { ++m_transfers; }
    void transferFinished();

private:
    Karte* m_karte = nullptr;
    QPointer<Regatta> m_regatta;
    int m_transfers = 0;
    bool m_pending = false;
};
