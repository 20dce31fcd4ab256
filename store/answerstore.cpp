/*
 * Stores one server answer as a single transaction: beginWriting takes the write lock, FixWriter
 * or FleetWriter adds the rows, and commitWriting or rollbackWriting ends it. The lock wait set by
 * beginWriting stays on the connection until a commit succeeds or a rollback runs, so a failed
 * commit still needs rollbackWriting. The writers open no transaction themselves and keep their
 * row statements prepared from one row to the next. Fixes go to SQLite through sqliteHandle(), the
 * rest through QSqlQuery on the default connection.
 */
#include "store/answerstore.h"

#include "store/database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

namespace answerstore {

namespace {

// what the driver waits for a lock otherwise, per statement
constexpr int kDefaultBusyMs = 5000;

void setBusyTimeout(int ms)
{
    QSqlQuery query;
    query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
}

} // namespace

bool beginWriting(int busyMs, QString* error)
{
    // Set before BEGIN IMMEDIATE, since that is the statement that waits for another writer. On
    // failure the default comes back here, as no commit or rollback follows. `error` must not be
    // null.
    setBusyTimeout(busyMs);
    QSqlQuery begin;
    if (begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    *error = begin.lastError().text();
    setBusyTimeout(kDefaultBusyMs);
    return false;
}

bool commitWriting(QString* error)
{
    QSqlQuery commit;
    const bool ok = commit.exec(QStringLiteral("COMMIT"));
    if (!ok)
        *error = commit.lastError().text();
    else
        setBusyTimeout(kDefaultBusyMs);
    return ok;
}

// Also the way out after a failed commitWriting, which leaves the timeout at the caller's value.
void rollbackWriting()
{
    QSqlQuery rollback;
    rollback.exec(QStringLiteral("ROLLBACK"));
    setBusyTimeout(kDefaultBusyMs);
}

// A failure here is kept in m_error and leaves m_insert null; every insert() then returns false
// and error() still tells this reason.
FixWriter::FixWriter()
{
    sqlite3* db = sqliteHandle();
    if (!db) {
        m_error = QStringLiteral("no open store");
        return;
    }
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO track (ship_id, regatta_id, lat, lng, tstamp) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)",
                           -1, &m_insert, nullptr)
        != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }
}

FixWriter::~FixWriter()
{
    sqlite3_finalize(m_insert);
}

bool FixWriter::insert(int shipId, int eventId, double lat, double lng, int tstamp)
{
    if (m_insert) {
        sqlite3_bind_int(m_insert, 1, shipId);
        sqlite3_bind_int(m_insert, 2, eventId);
        sqlite3_bind_double(m_insert, 3, lat);
        sqlite3_bind_double(m_insert, 4, lng);
        sqlite3_bind_int(m_insert, 5, tstamp);
        const int step = sqlite3_step(m_insert);
        // Reset before the result is judged, so the statement can be bound again for the next row
        // even after a failed one.
        sqlite3_reset(m_insert);
        if (step == SQLITE_DONE)
            return true;
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_insert)));
    }
    return false;
}

QString FixWriter::error() const
{
    return m_error;
}

// An id that matches no boat changes nothing and still counts as success.
bool FixWriter::updateLastget(int shipId, int lastget, QString* error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE ship SET lastget=:lastget WHERE id=:ship_id"));
    query.bindValue(QStringLiteral(":ship_id"), shipId);
    query.bindValue(QStringLiteral(":lastget"), lastget);
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

FleetWriter::FleetWriter()
{
    m_lookup.prepare(QStringLiteral("SELECT id FROM ship WHERE id=:id AND regatta_id=:regatta_id"));
    m_insert.prepare(QStringLiteral(
        "INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, farbe, startnr, show, "
        "follow, lastget) VALUES (:id, :regatta_id, :name, :skipper, :team, :klasse, :farbe, "
        ":startnr, :show, :follow, 0)"));
    m_update.prepare(QStringLiteral(
        "UPDATE ship SET name=:name, team=:team, skipper=:skipper, klasse=:klasse, farbe=:farbe, "
        "startnr=:startnr WHERE id=:id AND regatta_id=:regatta_id"));
    m_delete.prepare(
        QStringLiteral("DELETE FROM track WHERE ship_id=:ship_id AND regatta_id=:regatta_id"));
}

bool FleetWriter::write(const FleetRow& row, int requestedEventId, QString* error)
{
    m_lookup.bindValue(QStringLiteral(":id"), row.id);
    m_lookup.bindValue(QStringLiteral(":regatta_id"), row.eventId);
    // Id and event must both match: boat 12 stored for event 5 is unknown when the row says event
    // 7, and goes to the insert.
    const bool known = m_lookup.exec() && m_lookup.next();
    m_lookup.finish();

    QSqlQuery& target = known ? m_update : m_insert;
    target.bindValue(QStringLiteral(":id"), row.id);
    target.bindValue(QStringLiteral(":regatta_id"), row.eventId);
    target.bindValue(QStringLiteral(":name"), row.name);
    target.bindValue(QStringLiteral(":team"), row.team);
    target.bindValue(QStringLiteral(":skipper"), row.skipper);
    target.bindValue(QStringLiteral(":klasse"), row.klasse);
    target.bindValue(QStringLiteral(":farbe"), row.farbe);
    target.bindValue(QStringLiteral(":startnr"), row.startnr);
    // Only the insert has these two placeholders; an update leaves the boat's show and follow as
    // they are.
    if (!known) {
        target.bindValue(QStringLiteral(":show"), flagText(true));
        target.bindValue(QStringLiteral(":follow"), flagText(false));
    }
    if (!target.exec()) {
        *error = target.lastError().text();
        return false;
    }

    // Takes the requested event, not row.eventId. Having no fixes to delete is a success.
    m_delete.bindValue(QStringLiteral(":ship_id"), row.id);
    m_delete.bindValue(QStringLiteral(":regatta_id"), requestedEventId);
    if (!m_delete.exec()) {
        *error = m_delete.lastError().text();
        return false;
    }
    return true;
}

} // namespace answerstore
