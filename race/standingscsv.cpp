/*
 * Writes standings rows as CSV text in the order they are given; nothing is sorted or ranked here.
 * Each row becomes a list of fields joined by commas, and the whole text is turned into UTF-8 at
 * the end. A figure that is missing becomes an empty field, so the columns after it keep their
 * places.
 */
#include "race/standingscsv.h"

#include "race/csvtext.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

QString statusWord(BoatStatus status)
{
    switch (status) {
    case BoatStatus::Finished:
        return QStringLiteral("finished");
    case BoatStatus::Racing:
        return QStringLiteral("racing");
    case BoatStatus::NotStarted:
        return QStringLiteral("not_started");
    case BoatStatus::NoFixes:
        break;
    }
    return QStringLiteral("no_fixes");
}

QByteArray standingsCsv(const QVector<StandingsRow>& rows, const Course& course)
{
    QString out = QStringLiteral("rank,class_rank,class,sail_no,boat_id,name,skipper,status,"
                                 "gates_passed,next_gate,dtf_nm,dtl_nm,sog_kn,cog_deg,vmc_kn,"
                                 "finished_at\r\n");
    for (const StandingsRow& row : rows) {
        QString finished;
        // The finish moment can hold a fraction, so it is rounded to the nearest second and
        // written in UTC: 1000.5 becomes 1970-01-01T00:16:41Z.
        if (row.finishedAt) {
            finished = QDateTime::fromSecsSinceEpoch(std::llround(*row.finishedAt), Qt::UTC)
                           .toString(Qt::ISODate);
        }
        // The order must match the header's sixteen names, so a new column needs a change in both
        // places. Numbers are written with a full stop whatever the locale, so they bring no comma
        // of their own.
        const QStringList fields = {
            QString::number(row.rank),
            QString::number(row.classRank),
            csvTextField(row.klasse),
            csvTextField(row.startnr),
            QString::number(row.id),
            csvTextField(row.name),
            csvTextField(row.skipper),
            statusWord(row.status),
            QString::number(row.gatesPassed),
            row.nextGate >= 0 ? csvTextField(course.gate(row.nextGate).name) : QString(),
            standingsNumber(row.dtfNm, 2),
            standingsNumber(row.dtlNm, 2),
            standingsNumber(row.sogKn, 2),
            standingsNumber(row.cogDeg, 1),
            standingsNumber(row.vmcKn, 2),
            finished,
        };
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// With two decimals, -0.004 is first written as "-0.00"; the part after the sign reads as zero, so
// the sign goes. -0.01 keeps its sign.
QString standingsNumber(const std::optional<double>& value, int decimals)
{
    if (!value)
        return QString();
    QString text = QString::number(*value, 'f', decimals);
    // a value that rounds to zero is written without a sign
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0.0)
        text.remove(0, 1);
    return text;
}
