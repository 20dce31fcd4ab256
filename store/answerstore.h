#pragma once

#include <QSqlQuery>
#include <QString>

// Writes what the tracking server answers: fixes into table track, boats into table ship.
// Failures are returned with the driver's words; the caller logs and shows them.
struct sqlite3_stmt;

namespace answerstore {

// A writing transaction for one answer: it takes the store's write lock at once, waiting at
// most `busyMs` for another writer, so no later statement of the answer waits again.
bool beginWriting(int busyMs, QString* error);
bool commitWriting(QString* error);
void rollbackWriting();

class FixWriter {
public:
    FixWriter();
    ~FixWriter();
    FixWriter(const FixWriter&) = delete;
    FixWriter& operator=(const FixWriter&) = delete;
    // False (and the reason in error()) when the row was not stored.
    bool insert(int shipId, int eventId, double lat, double lng, int tstamp);
    QString error() const;
    static bool updateLastget(int shipId, int lastget, QString* error = nullptr);

private:
    // an answer brings thousands of rows: bound straight, not through a QVariant each
    sqlite3_stmt* m_insert = nullptr;
    QString m_error;
};

struct FleetRow {
    int id = 0;
    int eventId = 0;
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
    // drops its stored fixes of the event the fleet was asked for. False with the reason in
    // *error when a statement failed.
    bool write(const FleetRow& row, int requestedEventId, QString* error);

private:
    QSqlQuery m_lookup;
    QSqlQuery m_insert;
    QSqlQuery m_update;
    QSqlQuery m_delete;
};

} // namespace answerstore
