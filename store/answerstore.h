#pragma once

#include <QSqlQuery>
#include <QString>

// Writes what the tracking server answers: fixes into table track, boats into table ship.
namespace answerstore {

// Begins a transaction on the default connection; false when none could be begun.
bool begin();
void commit();

class FixWriter {
public:
    FixWriter();
    void insert(int shipId, int regattaId, double lat, double lng, int tstamp);
    static void updateLastget(int shipId, int lastget);

private:
    QSqlQuery m_insert;
    bool m_failed = false;
};

struct FleetRow {
    int id = 0;
    int regattaId = 0;
    QString name;
    QString skipper;
    QString team;
    QString klasse;
    QString farbe;
    QString startnr;
};

class FleetWriter {
public:
    FleetWriter();
    // Inserts a new boat (shown, not followed, lastget 0) or updates its texts, then
    // drops its stored fixes of the event the fleet was asked for.
    void write(const FleetRow& row, int requestedEventId);

private:
    QSqlQuery m_lookup;
    QSqlQuery m_insert;
    QSqlQuery m_update;
    QSqlQuery m_delete;
    bool m_failed = false;
};

} // namespace answerstore
