#include "store/answerstore.h"

#include "store/database.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

namespace answerstore {

namespace {

// One line per answer: a read-only or damaged store fails every row alike.
void reportOnce(bool& reported, const char* what, const QSqlQuery& query)
{
    if (reported)
        return;
    reported = true;
    qWarning().noquote() << "answerstore," << what << "not stored:" << query.lastError().text();
}

} // namespace

bool begin()
{
    return QSqlDatabase::database().transaction();
}

void commit()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.commit())
        qWarning().noquote() << "answerstore, commit failed:" << db.lastError().text();
}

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

void rollbackWriting()
{
    QSqlQuery rollback;
    rollback.exec(QStringLiteral("ROLLBACK"));
    setBusyTimeout(kDefaultBusyMs);
}

FixWriter::FixWriter()
{
    m_insert.prepare(QStringLiteral("INSERT INTO track (ship_id, regatta_id, lat, lng, tstamp) "
                                    "VALUES (:ship_id, :regatta_id, :lat, :lng, :tstamp)"));
}

bool FixWriter::insert(int shipId, int regattaId, double lat, double lng, int tstamp)
{
    // positional binding in placeholder order: cheaper than a name look-up per row
    m_insert.bindValue(0, shipId);
    m_insert.bindValue(1, regattaId);
    m_insert.bindValue(2, lat);
    m_insert.bindValue(3, lng);
    m_insert.bindValue(4, tstamp);
    if (m_insert.exec())
        return true;
    reportOnce(m_failed, "fix", m_insert);
    return false;
}

QString FixWriter::error() const
{
    return m_insert.lastError().text();
}

bool FixWriter::updateLastget(int shipId, int lastget, QString* error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE ship SET lastget=:lastget WHERE id=:ship_id"));
    query.bindValue(QStringLiteral(":ship_id"), shipId);
    query.bindValue(QStringLiteral(":lastget"), lastget);
    if (query.exec())
        return true;
    qWarning().noquote() << "answerstore, lastget not stored:" << query.lastError().text();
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

void FleetWriter::write(const FleetRow& row, int requestedEventId)
{
    m_lookup.bindValue(QStringLiteral(":id"), row.id);
    m_lookup.bindValue(QStringLiteral(":regatta_id"), row.regattaId);
    const bool known = m_lookup.exec() && m_lookup.next();
    m_lookup.finish();

    QSqlQuery& target = known ? m_update : m_insert;
    target.bindValue(QStringLiteral(":id"), row.id);
    target.bindValue(QStringLiteral(":regatta_id"), row.regattaId);
    target.bindValue(QStringLiteral(":name"), row.name);
    target.bindValue(QStringLiteral(":team"), row.team);
    target.bindValue(QStringLiteral(":skipper"), row.skipper);
    target.bindValue(QStringLiteral(":klasse"), row.klasse);
    target.bindValue(QStringLiteral(":farbe"), row.farbe);
    target.bindValue(QStringLiteral(":startnr"), row.startnr);
    if (!known) {
        target.bindValue(QStringLiteral(":show"), flagText(true));
        target.bindValue(QStringLiteral(":follow"), flagText(false));
    }
    if (!target.exec())
        reportOnce(m_failed, "boat", target);

    m_delete.bindValue(QStringLiteral(":ship_id"), row.id);
    m_delete.bindValue(QStringLiteral(":regatta_id"), requestedEventId);
    if (!m_delete.exec())
        reportOnce(m_failed, "fix removal", m_delete);
}

} // namespace answerstore
