#pragma once

#include "race/gatetable.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A course read from a file: the gates, or the first problem with its line (1-based).
struct CourseFile {
    QList<GateSpec> gates;
    int errorLine = 0; // 0: the problem belongs to no single line
    QString error; // German, for the user; empty when the file was read

    bool ok() const { return error.isEmpty(); }
    // "Zeile 3: ..." or the problem alone
    QString message() const;
};

// One gate a line: "name,lat1,lng1,lat2,lng2"; a mark is "name,lat,lng" and may give its
// distance in nautical miles as a sixth field ("name,lat,lng,,,0.3"). Empty lines, lines
// starting with '#' and a header line starting with "name" are skipped.
CourseFile parseCourseCsv(const QByteArray& data, double markRadiusNm = kDefaultMarkRadiusNm);

// GPX 1.1: the first rte, each two consecutive rtept a gate (a rtept of type "mark" is a
// mark of its own); without a rte the wpt pairs named "... A" and "... B", any other wpt a
// mark.
CourseFile parseCourseGpx(const QByteArray& data, double markRadiusNm = kDefaultMarkRadiusNm);

// GPX when the content starts like XML, the CSV otherwise.
CourseFile parseCourseFile(const QByteArray& data, double markRadiusNm = kDefaultMarkRadiusNm);

// One CSV line's fields, trimmed; a field in double quotes may hold commas and doubled quotes.
QStringList csvFields(const QString& line);

// The course as parseCourseCsv reads it, with a header line.
QByteArray courseCsv(const QList<GateSpec>& gates);
