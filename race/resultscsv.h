#pragma once

#include "race/course.h"
#include "race/results.h"
#include "race/splits.h"

#include <QByteArray>

// The results on corrected time as CSV (RFC 4180, UTF-8, one header line), in the given
// order; times in whole seconds, empty where there is none.
QByteArray resultsCsv(const QVector<ResultRow>& rows);

// The rounding times as CSV, one row per boat and gate passed; gate_no counts from 1.
QByteArray splitsCsv(const QVector<SplitRow>& rows, const Course& course);
