/*
 * Writes results and gate passings as CSV text, one line per row in the order given, without
 * sorting or ranking anything itself. Both writers start with a fixed header and build each line
 * as a list of fields, whose order must match that header. Text from the boat, class and gate goes
 * through csvTextField, while numbers are written directly. Lines end in CR LF, and the text
 * becomes UTF-8 only at the end.
 */
#include "race/resultscsv.h"

#include "race/csvtext.h"
#include "race/standingscsv.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace {

// A missing value becomes an empty field, which keeps it apart from a real 0 such as the class
// leader's time behind.
QString seconds(const std::optional<double>& value)
{
    return value ? QString::number(std::llround(*value)) : QString();
}

} // namespace

QByteArray resultsCsv(const QVector<ResultRow>& rows)
{
    QString out = QStringLiteral("rank,class_rank,class,sail_no,boat_id,name,skipper,status,system,"
                                 "rating,elapsed_s,corrected_s,projected,behind_class_s\r\n");
    for (const ResultRow& row : rows) {
        const StandingsRow& s = row.standing;
        // Three states: empty without a corrected time, 1 for a projected one, 0 for one from a
        // real finish.
        QString projected;
        if (row.correctedS)
            projected = row.projected ? QStringLiteral("1") : QStringLiteral("0");
        const QStringList fields = {
            QString::number(row.rank),
            QString::number(row.classRank),
            csvTextField(s.klasse),
            csvTextField(s.startnr),
            QString::number(s.id),
            csvTextField(s.name),
            csvTextField(s.skipper),
            statusWord(s.status),
            row.rating ? ratingSystemWord(row.rating->system) : QString(),
            row.rating ? QString::number(row.rating->value, 'g', 10) : QString(),
            seconds(row.elapsedS),
            seconds(row.correctedS),
            projected,
            seconds(row.behindClassS),
        };
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QByteArray splitsCsv(const QVector<SplitRow>& rows, const Course& course)
{
    QString out = QStringLiteral("gate_no,gate,rank,class_rank,class,sail_no,boat_id,name,"
                                 "passed_at,elapsed_s,behind_class_s\r\n");
    // row.gate counts from 0 and must be a gate of this very course, as it also looks up the name;
    // gate 0 is written as 1. The passing time is rounded to the nearest second and given in UTC.
    for (const SplitRow& row : rows) {
        const QStringList fields = {
            QString::number(row.gate + 1),
            csvTextField(course.gate(row.gate).name),
            QString::number(row.rank),
            QString::number(row.classRank),
            csvTextField(row.klasse),
            csvTextField(row.startnr),
            QString::number(row.id),
            csvTextField(row.name),
            QDateTime::fromSecsSinceEpoch(std::llround(row.passedAt), Qt::UTC)
                .toString(Qt::ISODate),
            QString::number(std::llround(row.elapsedS)),
            QString::number(std::llround(row.behindClassS)),
        };
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}
