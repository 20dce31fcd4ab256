#pragma once

#include "race/standings.h"

#include <QByteArray>
#include <QString>

// The standings as CSV (RFC 4180: comma-separated, CRLF line ends, UTF-8), one header line
// and one row per boat in the given order.
QByteArray standingsCsv(const QVector<StandingsRow>& rows, const Course& course);

// The status word of the CSV: finished, racing, not_started, no_fixes.
QString statusWord(BoatStatus status);

// A figure with a full stop and this many decimals, empty when there is none; a value that
// rounds to zero is written without a sign.
QString standingsNumber(const std::optional<double>& value, int decimals);
