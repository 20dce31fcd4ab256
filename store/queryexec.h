#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// Runs a prepared statement; on failure leaves the driver's words in *error for the caller
// to show.
inline bool execOrTell(QSqlQuery& query, QString* error)
{
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}
