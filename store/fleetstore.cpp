/*
 * Reads boats through Qt's SQL classes and fixes straight through SQLite's C interface, and writes
 * the show and follow flags. A read hands each row to a callback and returns Failed, Empty or
 * Rows; damage met on the way is kept in readError, which all threads share under a lock, until
 * takeReadError() collects it. The free readFixes() and FixReaders both end in readFixesOn(), the
 * first on the program's connection, the second on one connection per part.
 */
#include "store/fleetstore.h"
#include "store/queryexec.h"

#include "store/database.h"
#include "store/nametext.h"
#include "store/sailnumber.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>
#include <algorithm>
#include <mutex>

#include <sqlite3.h>

namespace fleetstore {

namespace {

// reads on several threads may meet damage at once
std::mutex readErrorLock;
QString readError;

// Damage (not a missing table) is remembered for the caller to report once.
void noteDamage(int sqliteCode, const QString& text)
{
    // The low byte of an extended SQLite code is the primary one: 267, a special case of
    // SQLITE_CORRUPT, gives 267 & 0xff = 11, which is SQLITE_CORRUPT.
    const int code = sqliteCode & 0xff;
    if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB)
        return;
    const std::lock_guard<std::mutex> guard(readErrorLock);
    if (readError.isEmpty())
        readError = text;
}

void noteDamage(const QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    if (error.isValid())
        noteDamage(error.nativeErrorCode().toInt(), error.text());
}

// Call it before any other call on db, finalize included, since the code and text describe the
// latest call only.
void noteDamage(sqlite3* db)
{
    noteDamage(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

ReadResult readFixesOn(sqlite3* db, int shipId, int eventId,
                       const std::function<void(int time, double lat, double lng)>& onFix);

} // namespace

bool writeShowFollow(int shipId, bool show, bool follow, QString* error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE ship SET show=:show, follow=:follow WHERE id=:id"));
    query.bindValue(QStringLiteral(":show"), flagText(show));
    query.bindValue(QStringLiteral(":follow"), flagText(follow));
    query.bindValue(QStringLiteral(":id"), shipId);
    return execOrTell(query, error);
}

bool writeFollowed(int eventId, int shipId, bool follow, QString* error)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // The whole event is cleared before the one boat is set; the other way round its new flag
    // would be wiped.
    QSqlQuery unfollowAll;
    unfollowAll.prepare(
        QStringLiteral("UPDATE ship SET follow=:follow WHERE regatta_id=:regatta_id"));
    unfollowAll.bindValue(QStringLiteral(":follow"), flagText(false));
    unfollowAll.bindValue(QStringLiteral(":regatta_id"), eventId);
    QSqlQuery followed;
    followed.prepare(QStringLiteral("UPDATE ship SET follow=:follow WHERE id=:id"));
    followed.bindValue(QStringLiteral(":follow"), flagText(follow));
    followed.bindValue(QStringLiteral(":id"), shipId);
    if (!execOrTell(unfollowAll, error) || !execOrTell(followed, error)) {
        db.rollback();
        return false;
    }
    if (db.commit())
        return true;
    // The error is read before rollback(), which could put its own in its place. The rollback
    // matters too: a commit refused because the file is busy leaves the transaction open.
    if (error)
        *error = db.lastError().text();
    db.rollback();
    return false;
}

void releaseReadCache()
{
    if (sqlite3* db = sqliteHandle())
        sqlite3_db_release_memory(db);
}

QString takeReadError()
{
    const std::lock_guard<std::mutex> guard(readErrorLock);
    QString error;
    // The swap leaves readError empty, so a message is handed out once and the next damage can be
    // noted.
    error.swap(readError);
    return error;
}

ReadResult readShips(int eventId, const std::function<void(const ShipRow&)>& onRow)
{
    QSqlQuery query;
    // Set before exec(), so that Qt keeps no copy of the rows already passed.
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT id, regatta_id, klasse, name, team, skipper, startnr, farbe, show, follow, "
        "lastget FROM ship WHERE regatta_id=:regatta_id ORDER BY klasse, startnr"));
    query.bindValue(QStringLiteral(":regatta_id"), eventId);
    if (!query.exec()) {
        noteDamage(query);
        return ReadResult::Failed;
    }
    bool any = false;
    // the rows come by class; within a class by sail number as a number, not as text
    QVector<ShipRow> classRows;
    const auto flushClass = [&] {
        // Stable, so boats that compare equal keep the order of the query.
        std::stable_sort(classRows.begin(), classRows.end(),
                         [](const ShipRow& a, const ShipRow& b) {
                             return sailNumberLess(a.startnr, b.startnr);
                         });
        for (const ShipRow& row : std::as_const(classRows))
            onRow(row);
        classRows.clear();
    };
    while (query.next()) {
        any = true;
        ShipRow row;
        row.id = query.value(0).toInt();
        row.eventId = query.value(1).toInt();
        row.klasse = boundedName(query.value(2).toString());
        row.name = boundedName(query.value(3).toString());
        row.team = boundedName(query.value(4).toString());
        row.skipper = boundedName(query.value(5).toString());
        row.startnr = boundedName(query.value(6).toString());
        row.farbe = query.value(7).toString();
        row.show = storedFlag(query.value(8));
        row.follow = storedFlag(query.value(9));
        row.lastget = query.value(10).toInt();
        // Works because the query orders by klasse: a new name means the class before it is
        // complete. The last class has no successor and is flushed after the loop.
        if (!classRows.isEmpty() && classRows.constLast().klasse != row.klasse)
            flushClass();
        classRows.append(row);
    }
    flushClass();
    // next() returns false at the end and on an error alike; the query's last error tells which.
    noteDamage(query);
    return any ? ReadResult::Rows : ReadResult::Empty;
}

ReadResult readFixes(int shipId, int eventId,
                     const std::function<void(int time, double lat, double lng)>& onFix)
{
    sqlite3* db = sqliteHandle();
    if (!db) {
        qDebug() << "fleetstore::readFixes: no SQLite connection";
        return ReadResult::Failed;
    }
    return readFixesOn(db, shipId, eventId, onFix);
}

FixReaders::FixReaders(int parts)
    : m_main(sqliteHandle())
{
    const char* file = m_main ? sqlite3_db_filename(m_main, "main") : nullptr;
    if (!file || !*file)
        return; // a store in memory has no second connection
    // Part 0 is m_main, so parts = 4 opens three more. If the second of them fails, m_extra holds
    // one and parts() says 2, which is the number callers have to go by.
    for (int i = 1; i < parts; ++i) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK) {
            qDebug() << "fleetstore::FixReaders: no second connection:"
                     << (db ? sqlite3_errmsg(db) : "out of memory");
            // SQLite usually hands out a handle even when opening fails, and it has to be closed;
            // closing null does nothing.
            sqlite3_close(db);
            break;
        }
        // a writer in another process holds its lock for moments only
        sqlite3_busy_timeout(db, 2000);
        m_extra.push_back(db);
    }
}

FixReaders::~FixReaders()
{
    // m_main belongs to the Qt driver and is not closed here. The others can close because
    // readFixesOn() finalizes its statement before each return.
    for (sqlite3* db : m_extra)
        sqlite3_close(db);
}

ReadResult FixReaders::readFixes(int part, int shipId, int eventId,
                                 const std::function<void(int time, double lat, double lng)>& onFix)
    const
{
    if (part == 0)
        return m_main ? readFixesOn(m_main, shipId, eventId, onFix)
                      : fleetstore::readFixes(shipId, eventId, onFix); // which says why not
    // Part 1 is m_extra[0]; at() throws for a part not below parts().
    return readFixesOn(m_extra.at(size_t(part - 1)), shipId, eventId, onFix);
}

namespace {

ReadResult readFixesOn(sqlite3* db, int shipId, int eventId,
                       const std::function<void(int time, double lat, double lng)>& onFix)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT lat, lng, tstamp FROM track WHERE ship_id=?1 AND "
                           "regatta_id=?2 ORDER BY tstamp",
                           -1, &statement, nullptr)
        != SQLITE_OK) {
        noteDamage(db);
        sqlite3_finalize(statement);
        return ReadResult::Failed;
    }
    sqlite3_bind_int(statement, 1, shipId);
    sqlite3_bind_int(statement, 2, eventId);
    bool any = false;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        any = true;
        onFix(sqlite3_column_int(statement, 2), sqlite3_column_double(statement, 0),
              sqlite3_column_double(statement, 1));
    }
    // Anything but SQLITE_DONE ended the read early. With rows already passed on the result is
    // still Rows, and takeReadError() tells of damage; with none it is Failed.
    if (step != SQLITE_DONE) {
        // what was read before the damage stays, as with the other reads
        noteDamage(db);
        if (!any) {
            sqlite3_finalize(statement);
            return ReadResult::Failed;
        }
    }
    sqlite3_finalize(statement);
    return any ? ReadResult::Rows : ReadResult::Empty;
}

} // namespace

} // namespace fleetstore
