/*
 * Reads and writes the preferences as single columns of one row, with sqlFor() choosing the fixed
 * SQL for each, and stores the complete-tracks switch of a race.
 */
#include "store/prefsstore.h"
#include "store/queryexec.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace prefsstore {

namespace {

// update and placeholder are null together, for a preference that can only be read here.
struct PrefSql {
    const char* select;
    const char* update;
    const char* placeholder;
};

PrefSql sqlFor(Pref pref)
{
    switch (pref) {
    case Pref::LoadMaps:
        return { "SELECT loadmaps FROM prefs WHERE id=1",
                 "UPDATE prefs SET loadmaps=:loadmaps WHERE id=1", ":loadmaps" };
    case Pref::AutoLoad:
        return { "SELECT autoload FROM prefs WHERE id=1",
                 "UPDATE prefs SET autoload=:autoload WHERE id=1", ":autoload" };
    case Pref::LookForUpdate:
        return { "SELECT lookforupdate FROM prefs WHERE id=1",
                 "UPDATE prefs SET lookforupdate=:lookforupdate WHERE id=1", ":lookforupdate" };
    // Not a switch, so it gets a select but no update, and writeSwitch() turns it down.
    case Pref::LoadInterval:
        break;
    }
    return { "SELECT loadinterval FROM prefs WHERE id=1", nullptr, nullptr };
}


} // namespace

std::optional<int> read(Pref pref)
{
    QSqlQuery query;
    // A null column reads as 0; none is kept for a failed query or a missing row.
    if (query.exec(QString::fromLatin1(sqlFor(pref).select)) && query.next())
        return query.value(0).toInt();
    return std::nullopt;
}

bool writeSwitch(Pref pref, bool on, QString* error)
{
    const PrefSql sql = sqlFor(pref);
    if (!sql.update) {
        if (error)
            *error = QStringLiteral("loadinterval is not a switch");
        return false;
    }
    QSqlQuery query;
    query.prepare(QString::fromLatin1(sql.update));
    query.bindValue(QString::fromLatin1(sql.placeholder), on ? 1 : 0);
    return execOrTell(query, error);
}

// An update that matches no row still succeeds, so an unknown regattaId returns true and changes
// nothing.
bool writeShowCompleteTracks(int regattaId, bool on, QString* error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "UPDATE regatta SET showcompletetracks=:showcompletetracks WHERE id=:regatta_id"));
    query.bindValue(QStringLiteral(":showcompletetracks"), on ? 1 : 0);
    query.bindValue(QStringLiteral(":regatta_id"), regattaId);
    return execOrTell(query, error);
}

} // namespace prefsstore
