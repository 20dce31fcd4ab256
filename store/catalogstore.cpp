/*
 * Keeps races in table regatta and their courses in coursegate, and clears what belongs to a race
 * when it is removed. Two kinds of key meet here: coursegate and rating hold a race's own id in
 * regatta_id, while ship and track hold the event id in the column of that name. eventOf leads
 * from the first to the second and tells whether another race uses the same event, which decides
 * if boats and fixes are counted or deleted. removeRace and writeCourse open their own transaction
 * on the default connection; SQLite does not nest these, so neither can run inside another one.
 */
#include "store/catalogstore.h"

#include "store/nametext.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace catalogstore {

namespace {

// Looks for another race with the same event and task. `exceptId` keeps a race being changed from
// clashing with itself; addRace passes 0, the id of a race not stored yet.
bool isTaken(int eventId, int taskId, int exceptId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT id FROM regatta WHERE event_id=:event_id AND "
                                 "task_id=:task_id AND id<>:id"));
    query.bindValue(QStringLiteral(":event_id"), eventId);
    query.bindValue(QStringLiteral(":task_id"), taskId);
    query.bindValue(QStringLiteral(":id"), exceptId);
    return query.exec() && query.next();
}

// Binds what the insert and the update have in common, so both statements must use these six
// names. The update binds :id itself.
void bindRace(QSqlQuery& query, const RegattaEntry& row)
{
    query.bindValue(QStringLiteral(":event_id"), row.eventId);
    query.bindValue(QStringLiteral(":task_id"), row.taskId);
    query.bindValue(QStringLiteral(":name"), row.name);
    query.bindValue(QStringLiteral(":von"), row.von);
    query.bindValue(QStringLiteral(":bis"), row.bis);
    query.bindValue(QStringLiteral(":showcompletetracks"), row.showCompleteTracks ? 1 : 0);
}

// Returns -1 when the race is not found, and then leaves *otherRaceOfEvent untouched, so callers
// set it to false first. With races 3 and 8 both of event 40, eventOf(3) returns 40 and sets the
// flag because of race 8.
int eventOf(int regattaId, bool* otherRaceOfEvent)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT event_id FROM regatta WHERE id=:id"));
    query.bindValue(QStringLiteral(":id"), regattaId);
    if (!query.exec() || !query.next())
        return -1;
    const int event = query.value(0).toInt();
    QSqlQuery others;
    others.prepare(
        QStringLiteral("SELECT count(*) FROM regatta WHERE event_id=:event_id AND id<>:id"));
    others.bindValue(QStringLiteral(":event_id"), event);
    others.bindValue(QStringLiteral(":id"), regattaId);
    *otherRaceOfEvent = others.exec() && others.next() && others.value(0).toInt() > 0;
    return event;
}

// `sql` must select a single count and name its placeholder :regatta_id, which receives an event
// id here. A failed query counts as 0.
int countWhere(const QString& sql, int event)
{
    QSqlQuery query;
    query.prepare(sql);
    query.bindValue(QStringLiteral(":regatta_id"), event);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

// Runs a statement with one integer placeholder and logs it when it fails. A delete that finds no
// rows is a success, so a race without course or ratings can be removed too.
bool execBound(const QString& sql, const QString& name, int value)
{
    QSqlQuery query;
    query.prepare(sql);
    query.bindValue(name, value);
    if (query.exec())
        return true;
    qWarning().noquote() << "catalogstore:" << sql << query.lastError().text();
    return false;
}

} // namespace

bool readRaces(QList<RegattaEntry>* races)
{
    // Cleared before the query, so the caller holds an empty list, not the old one, when reading
    // fails.
    races->clear();
    QSqlQuery query;
    // a name of megabytes stored by an older version is not even read whole
    if (!query.exec(QStringLiteral("SELECT id, event_id, task_id, substr(name, 1, %1), von, bis, "
                                   "showcompletetracks FROM regatta ORDER BY von")
                        .arg(kMaxNameLength + 1)))
        return false;
    while (query.next()) {
        RegattaEntry entry;
        entry.id = query.value(0).toInt();
        entry.eventId = query.value(1).toInt();
        entry.taskId = query.value(2).toInt();
        // The query reads one character more than kMaxNameLength, so a name that is too long still
        // arrives here over the limit.
        entry.name = boundedName(query.value(3).toString());
        entry.von = query.value(4).toInt();
        entry.bis = query.value(5).toInt();
        entry.showCompleteTracks = query.value(6).toInt() == 1;
        races->append(entry);
    }
    return true;
}

WriteResult addRace(RegattaEntry& row)
{
    if (isTaken(row.eventId, row.taskId, 0))
        return WriteResult::Duplicate;
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT INTO regatta (event_id, task_id, name, von, bis, showcompletetracks) VALUES "
        "(:event_id, :task_id, :name, :von, :bis, :showcompletetracks)"));
    bindRace(query, row);
    if (!query.exec())
        return WriteResult::Failed;
    // The id is set only after a successful insert; a refused or failed row keeps the one it came
    // with.
    row.id = query.lastInsertId().toInt();
    return WriteResult::Written;
}

WriteResult updateRace(const RegattaEntry& row)
{
    if (isTaken(row.eventId, row.taskId, row.id))
        return WriteResult::Duplicate;
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "UPDATE regatta SET event_id=:event_id, task_id=:task_id, name=:name, von=:von, "
        "bis=:bis, showcompletetracks=:showcompletetracks WHERE id=:id"));
    bindRace(query, row);
    query.bindValue(QStringLiteral(":id"), row.id);
    // SQLite counts the rows matched, even where no value changes, so saving a race unaltered is
    // Written; an id that is not stored affects 0 rows and is Failed.
    return query.exec() && query.numRowsAffected() == 1 ? WriteResult::Written
                                                        : WriteResult::Failed;
}

RaceContents contentsOf(int regattaId)
{
    bool shared = false;
    const int event = eventOf(regattaId, &shared);
    // Zero counts mean that removing the race takes no boats or fixes along: it is unknown,
    // another race shares its event, or there are none.
    if (event < 0 || shared)
        return {};
    RaceContents contents;
    contents.boats
        = countWhere(QStringLiteral("SELECT count(*) FROM ship WHERE regatta_id=:regatta_id"), event);
    contents.fixes
        = countWhere(QStringLiteral("SELECT count(*) FROM track WHERE regatta_id=:regatta_id"), event);
    return contents;
}

bool removeRace(int regattaId)
{
    bool shared = false;
    // Read before anything is deleted, as the event id stands only in the regatta row that goes
    // below.
    const int event = eventOf(regattaId, &shared);
    if (event < 0)
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    bool ok = execBound(QStringLiteral("DELETE FROM coursegate WHERE regatta_id=:id"),
                        QStringLiteral(":id"), regattaId)
        && execBound(QStringLiteral("DELETE FROM rating WHERE regatta_id=:id"),
                     QStringLiteral(":id"), regattaId)
        && execBound(QStringLiteral("DELETE FROM regatta WHERE id=:id"), QStringLiteral(":id"),
                     regattaId);
    // Boats and fixes go with the last race of their event. With races 3 and 8 of event 40,
    // removing 3 leaves the ship and track rows of 40; removing 8 afterwards deletes them.
    if (ok && !shared) {
        ok = execBound(QStringLiteral("DELETE FROM track WHERE regatta_id=:regatta_id"),
                       QStringLiteral(":regatta_id"), event)
            && execBound(QStringLiteral("DELETE FROM ship WHERE regatta_id=:regatta_id"),
                         QStringLiteral(":regatta_id"), event);
    }
    // A failed delete skips the commit, and a failed commit also ends in the rollback, so no
    // transaction stays open on the connection.
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

// Sorted by seq, the list index writeCourse stored. A failed query gives an empty list as well,
// just like a race without a course.
QList<CourseRow> readCourse(int regattaId)
{
    QList<CourseRow> gates;
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT name, lat1, lng1, lat2, lng2, radius_nm FROM coursegate "
                                 "WHERE regatta_id=:regatta_id ORDER BY seq"));
    query.bindValue(QStringLiteral(":regatta_id"), regattaId);
    if (!query.exec())
        return gates;
    while (query.next()) {
        CourseRow row;
        row.name = boundedName(query.value(0).toString());
        row.lat1 = query.value(1).toDouble();
        row.lng1 = query.value(2).toDouble();
        row.lat2 = query.value(3).toDouble();
        row.lng2 = query.value(4).toDouble();
        row.radiusNm = query.value(5).toDouble();
        gates.append(row);
    }
    return gates;
}

bool writeCourse(int regattaId, const QList<CourseRow>& gates)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    // The old gates go first, in the same transaction as the new ones, so a failure further down
    // brings them back. An empty `gates` ends here and simply removes the course.
    bool ok = execBound(QStringLiteral("DELETE FROM coursegate WHERE regatta_id=:id"),
                        QStringLiteral(":id"), regattaId);
    QSqlQuery insert;
    insert.prepare(QStringLiteral(
        "INSERT INTO coursegate (regatta_id, seq, name, lat1, lng1, lat2, lng2, radius_nm) "
        "VALUES (:regatta_id, :seq, :name, :lat1, :lng1, :lat2, :lng2, :radius_nm)"));
    // One prepared insert serves all gates, with each value bound anew. The loop stops at the
    // first failure, and does not start when the delete failed.
    for (int i = 0; ok && i < gates.size(); ++i) {
        const CourseRow& gate = gates.at(i);
        insert.bindValue(QStringLiteral(":regatta_id"), regattaId);
        insert.bindValue(QStringLiteral(":seq"), i);
        insert.bindValue(QStringLiteral(":name"), gate.name);
        insert.bindValue(QStringLiteral(":lat1"), gate.lat1);
        insert.bindValue(QStringLiteral(":lng1"), gate.lng1);
        insert.bindValue(QStringLiteral(":lat2"), gate.lat2);
        insert.bindValue(QStringLiteral(":lng2"), gate.lng2);
        insert.bindValue(QStringLiteral(":radius_nm"), gate.radiusNm);
        ok = insert.exec();
    }
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

} // namespace catalogstore
