/*
 * Reads and replaces the ratings of one race; a write deletes the old rows and inserts the new
 * ones within a single transaction.
 */
#include "store/ratingstore.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace ratingstore {

bool readRatings(int regattaId, QList<RatingRow>* rows)
{
    // Cleared first, so the list is empty and not stale when the query fails.
    rows->clear();
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT ship_id, system, rating FROM rating "
                                 "WHERE regatta_id=:regatta_id ORDER BY id"));
    query.bindValue(QStringLiteral(":regatta_id"), regattaId);
    if (!query.exec())
        return false;
    while (query.next()) {
        RatingRow row;
        row.shipId = query.value(0).toInt();
        row.system = query.value(1).toString();
        row.rating = query.value(2).toDouble();
        rows->append(row);
    }
    return true;
}

bool writeRatings(int regattaId, const QList<RatingRow>& rows)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    // The delete comes before the inserts, which would otherwise be removed with the old rows.
    QSqlQuery remove;
    remove.prepare(QStringLiteral("DELETE FROM rating WHERE regatta_id=:regatta_id"));
    remove.bindValue(QStringLiteral(":regatta_id"), regattaId);
    bool ok = remove.exec();
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO rating (regatta_id, ship_id, system, rating) "
                                  "VALUES (:regatta_id, :ship_id, :system, :rating)"));
    // ok ends the loop at the first failed insert. With no rows only the delete is committed,
    // which leaves the race without ratings.
    for (int i = 0; ok && i < rows.size(); ++i) {
        insert.bindValue(QStringLiteral(":regatta_id"), regattaId);
        insert.bindValue(QStringLiteral(":ship_id"), rows.at(i).shipId);
        insert.bindValue(QStringLiteral(":system"), rows.at(i).system);
        insert.bindValue(QStringLiteral(":rating"), rows.at(i).rating);
        ok = insert.exec();
    }
    if (ok && db.commit())
        return true;
    // Reached from a failed statement or a failed commit; either way the old ratings stay.
    db.rollback();
    return false;
}

} // namespace ratingstore
