#pragma once

#include "race/standings.h"

#include <QByteArray>
#include <QString>

// The standings as CSV (RFC 4180: comma-separated, CRLF line ends, UTF-8), one header line
// and one row per boat in the given order.
QByteArray standingsCsv(const QVector<StandingsRow>& rows, const Course& course);

// The status word of the CSV: finished, racing, not_started, no_fixes.
QString statusWord(BoatStatus status);
