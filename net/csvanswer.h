#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <limits>
#include <optional>

// Request paths of the tracking server, appended to its base address.
inline const QString kProbePath = QStringLiteral("/isup.html");
inline const QString kVersionPath = QStringLiteral("/download/version.html");
inline const QString kDownloadPath = QStringLiteral("/download");

QString fleetPath(int eventId, int taskId);
QString positionPath(int eventId, int taskId, int boatId, int since);
QString racePath(int eventId, int taskId);

// A race as the server describes it: one line "name|von|bis", times in Unix seconds.
struct RaceAnswer {
    QString name;
    int von = 0;
    int bis = 0;
    bool nameCut = false; // control characters or more than 100 characters taken away
};
// None unless the answer is exactly such a line with a name and the end after the start.
std::optional<RaceAnswer> parseRaceAnswer(const QByteArray& body);

// Answer bodies are in the local 8-bit encoding; the server declares none.
QString decodeAnswer(const QByteArray& body);

// Lines of a decoded answer as views into `text`, which must outlive them. Lines end with
// LF or CR LF; an empty text has no lines, and a final LF does not start another line.
QList<QStringView> answerLines(QStringView text);

// Decimal integer with optional sign; surrounding white space is ignored as QString::toInt
// does. Anything else, or a value outside the signed 32-bit range, reads as 0.
int parseInt32(QStringView text);

// C-locale decimal with a full stop. Text that is not a number reads as 0, and so do
// "nan", "inf" and overflowing values, so callers never see a non-finite value.
double parseDecimal(QStringView text);
// The same, with none for text that is not a finite number.
std::optional<double> readDecimal(QStringView text);

// The course of a position line that carries none.
inline constexpr double kNoOwnCourse = std::numeric_limits<double>::quiet_NaN();

// One line of a position answer: "lat;lng;time;course;extra".
struct PositionLine {
    double lat = 0.0;
    double lng = 0.0;
    int time = 0;
    double course = 0.0; // kNoOwnCourse when the field is not a course in [0, 360]
    double extra = 0.0; // read but not used
    // false: not exactly 5 fields, no positive time, or a position that is not a finite
    // number within ±90 / ±180; the others are 0
    bool ok = false;
};

// One line of a fleet answer: ten fields at "|", fields 2 and 8 unused.
struct FleetLine {
    QString klasse;
    int id = 0;
    QString startnr;
    QString name;
    QString team;
    QString skipper;
    QString farbe;
    int eventId = 0;
    bool ok = false; // false: not exactly 10 fields, or a boat or event id that is not positive
    bool namesCut = false; // a text had control characters or more than 100 characters
};

PositionLine parsePositionLine(QStringView line);
FleetLine parseFleetLine(QStringView line);

// Every line of the answer in order, including the ones that are not ok, so that the
// caller can report each dropped line.
QList<PositionLine> parsePositionAnswer(const QByteArray& body);
QList<FleetLine> parseFleetAnswer(const QByteArray& body);

// True when any line differs from the program's version string; an empty body offers
// nothing.
bool offersOtherVersion(const QByteArray& body);
