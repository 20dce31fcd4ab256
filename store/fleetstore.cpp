#include "store/fleetstore.h"

#include "store/database.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace fleetstore {

namespace {

QString readError;

// Damage (not a missing table) is remembered for the caller to report once.
void noteDamage(const QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    const QString code = error.nativeErrorCode();
    if (error.isValid() && (code == QLatin1String("11") || code == QLatin1String("26"))
        && readError.isEmpty())
        readError = error.text();
}

} // namespace

QString takeReadError()
{
    QString error;
    error.swap(readError);
    return error;
}

ReadResult readShips(int regattaId, const std::function<void(const ShipRow&)>& onRow)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT id, regatta_id, klasse, name, team, skipper, startnr, farbe, show, follow, "
        "lastget FROM ship WHERE regatta_id=:regatta_id ORDER BY klasse, startnr"));
    query.bindValue(QStringLiteral(":regatta_id"), regattaId);
    if (!query.exec()) {
        noteDamage(query);
        return ReadResult::Failed;
    }
    bool any = false;
    while (query.next()) {
        any = true;
        ShipRow row;
        row.id = query.value(0).toInt();
        row.regattaId = query.value(1).toInt();
        row.klasse = query.value(2).toString();
        row.name = query.value(3).toString();
        row.team = query.value(4).toString();
        row.skipper = query.value(5).toString();
        row.startnr = query.value(6).toString();
        row.farbe = query.value(7).toString();
        row.show = storedFlag(query.value(8));
        row.follow = storedFlag(query.value(9));
        row.lastget = query.value(10).toInt();
        onRow(row);
    }
    noteDamage(query);
    return any ? ReadResult::Rows : ReadResult::Empty;
}

ReadResult readFixes(int shipId, int regattaId,
                     const std::function<void(int time, double lat, double lng)>& onFix)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT lat, lng, tstamp FROM track WHERE ship_id=:ship_id AND "
                                 "regatta_id=:regatta_id ORDER BY tstamp"));
    query.bindValue(QStringLiteral(":ship_id"), shipId);
    query.bindValue(QStringLiteral(":regatta_id"), regattaId);
    if (!query.exec()) {
        noteDamage(query);
        return ReadResult::Failed;
    }
    bool any = false;
    while (query.next()) {
        any = true;
        onFix(query.value(2).toInt(), query.value(0).toDouble(), query.value(1).toDouble());
    }
    noteDamage(query);
    return any ? ReadResult::Rows : ReadResult::Empty;
}

} // namespace fleetstore
