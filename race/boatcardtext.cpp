/*
 * Turns a boat and its optional standings row into the German text of its card. boatCardText
 * appends the lines in a fixed order and draws on two sources: the ship for identity, motion and
 * fix age, the row for place, distance to finish and VMC. Free text from the ship goes through
 * simplified() before it is tested or shown, so a field of blanks counts as empty and a line break
 * inside a name cannot split a line.
 */
#include "race/boatcardtext.h"

#include "race/fixage.h"
#include "race/ship.h"
#include "race/shiplabels.h"
#include "race/timetext.h"

#include <QLocale>
#include <cmath>

namespace {

// Writes a decimal comma. With one decimal, -0.04 is under the 0.05 limit and becomes 0,0, while
// -0.06 stays -0,1.
QString number(double value, int decimals)
{
    QString text = QLocale(QLocale::German).toString(value, 'f', decimals);
    // a value that rounds to zero is written without a sign
    if (text.startsWith(QLatin1Char('-')) && std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        text.remove(0, 1);
    return text;
}

QString placeLine(const Ship& ship, const StandingsRow& row)
{
    const QString klasse = ship.klasse.simplified();
    const QString place = klasse.isEmpty()
        ? QStringLiteral("Platz %1").arg(row.classRank)
        : QStringLiteral("Platz %1 in %2").arg(row.classRank).arg(klasse);
    switch (row.status) {
    case BoatStatus::Finished:
        return row.finishedAt
            ? place + QStringLiteral(", im Ziel ")
                + localTimeText(qint64(*row.finishedAt), QStringLiteral("dd.MM. hh:mm"))
            : place + QStringLiteral(", im Ziel");
    case BoatStatus::Racing:
        return place;
    case BoatStatus::NotStarted:
        return QStringLiteral("nicht gestartet");
    case BoatStatus::NoFixes:
        break;
    }
    return QStringLiteral("keine Positionen");
}

} // namespace

BoatCardText boatCardText(const Ship& ship, const StandingsRow* row)
{
    BoatCardText card;
    card.title = ship.name.simplified();

    QStringList identity;
    if (!ship.startnr.simplified().isEmpty())
        identity << QStringLiteral("Nr. ") + ship.startnr.simplified();
    if (!ship.klasse.simplified().isEmpty())
        identity << ship.klasse.simplified();
    if (!identity.isEmpty())
        card.lines << identity.join(QStringLiteral(" · "));
    if (!ship.skipper.simplified().isEmpty())
        card.lines << QStringLiteral("Skipper: ") + ship.skipper.simplified();

    if (row)
        card.lines << placeLine(ship, *row);
    // Shown only while the boat is racing; an infinite or undefined distance is left out too.
    if (row && row->dtfNm && std::isfinite(*row->dtfNm) && row->status == BoatStatus::Racing)
        card.lines << QStringLiteral("DTF %1 sm").arg(number(*row->dtfNm, 1));

    if (ship.current) {
        QString motion = QStringLiteral("Speed ") + speedText(ship.speed);
        const double course = ship.current->course;
        if (std::isfinite(course)) {
            // fmod keeps the sign, so -10 needs the 360 added to become 350. The % 360 after
            // rounding turns 359.6, rounded to 360, into 0.
            double degrees = std::fmod(course, 360.0);
            if (degrees < 0)
                degrees += 360.0;
            motion += QStringLiteral(" · Kurs %1°").arg(int(std::lround(degrees)) % 360);
        }
        card.lines << motion;
    }
    if (row && row->vmcKn && std::isfinite(*row->vmcKn) && row->status == BoatStatus::Racing)
        card.lines << QStringLiteral("VMC %1 kn").arg(number(*row->vmcKn, 1));

    // A boat that has fixes but no known age gets neither line.
    if (ship.fixAge.known)
        card.lines << QStringLiteral("Letzte Position ") + fixAgeText(ship.fixAge.seconds);
    else if (!ship.hasFixes)
        card.lines << QStringLiteral("keine Positionen");
    return card;
}
