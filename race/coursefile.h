#pragma once

#include "race/gatetable.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QFile;

// What a course file may hold: larger files are refused before they are read whole.
inline constexpr qint64 kCourseFileMaxBytes = 10 * 1024 * 1024;
inline constexpr int kCourseMaxGates = 1000;
inline constexpr double kMaxMarkRadiusNm = 50.0;

// Our GPX export's extension of a route point: <gate lat1 lon1 lat2 lon2/> gives a gate's
// ends, <mark distance_nm/> a mark's distance; the point itself stands at the centre.
inline constexpr char kCourseGpxNamespace[] = "urn:marivo:course:1";

// A course read from a file: the gates, or the first problem with its line (1-based).
struct CourseFile {
    QList<GateSpec> gates;
    QList<int> marksWithoutDistance; // indexes of the marks the file gives no distance for
    int errorLine = 0; // 0: the problem belongs to no single line
    QString error; // German, for the user; empty when the file was read

    bool ok() const { return error.isEmpty(); }
    // "Zeile 3: ..." or the problem alone
    QString message() const;
    // Gives this distance to every mark the file gives none for.
    void setMarkDistance(double nm);
};

// One gate a line: "name,lat1,lng1,lat2,lng2"; a mark is "name,lat,lng" and may give its
// distance in nautical miles as a sixth field ("name,lat,lng,,,0.3"). Empty lines, lines
// starting with '#' and a header line starting with "name" are skipped.
CourseFile parseCourseCsv(const QByteArray& data, double markRadiusNm = kDefaultMarkRadiusNm);

// GPX 1.0/1.1: the first rte, else the wpt list. Each point is a mark, except that a point
// named "... A" and a later one named "... B" make a gate, and a point carrying our
// export's extension is the gate or mark it describes.
CourseFile parseCourseGpx(const QByteArray& data, double markRadiusNm = kDefaultMarkRadiusNm);

// GPX when the content starts like XML (after a byte-order mark), the CSV otherwise.
CourseFile parseCourseFile(const QByteArray& data, double markRadiusNm = kDefaultMarkRadiusNm);

// Reads an open file, at most kCourseFileMaxBytes of it, and parses it.
CourseFile readCourseFile(QFile& file, double markRadiusNm = kDefaultMarkRadiusNm);

// One CSV line's fields, trimmed; a field in double quotes may hold commas and doubled quotes.
QStringList csvFields(const QString& line);

// The course as parseCourseCsv reads it, with a header line.
QByteArray courseCsv(const QList<GateSpec>& gates);
