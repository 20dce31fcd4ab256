#pragma once

// Pieces the CSV and GPX course readers share.

#include "race/coursefile.h"

#include <optional>

namespace courseparts {

CourseFile failure(int line, const QString& text);

// Drops a UTF-8 byte-order mark.
QByteArray withoutBom(const QByteArray& data);
// The first line (1-based) that is not UTF-8, or 0.
int firstNonUtf8Line(const QByteArray& data);
QString notUtf8();
QString tooManyGates();
// Why a gate's name cannot be stored (too long, a control character), or empty.
QString gateNameProblem(const QString& name);

// A finite latitude and longitude in range, or a problem text.
QString readPoint(const QString& latText, const QString& lngText, double* lat, double* lng);
// A mark distance above 0 up to kMaxMarkRadiusNm, or a problem text.
QString readDistance(const QString& text, double* nm);

// Appends a gate, or a mark where both ends are one point (no boat could cross it).
void appendGate(CourseFile& file, const QString& name, double lat1, double lng1, double lat2,
                double lng2, double markRadiusNm);
// Appends a mark with its own distance, or with markRadiusNm as one the file gives none for.
void appendMark(CourseFile& file, const QString& name, double lat, double lng,
                std::optional<double> distanceNm, double markRadiusNm);
// Turns gates whose ends are one point into marks.
void collapseGates(CourseFile& file, double markRadiusNm);

} // namespace courseparts
