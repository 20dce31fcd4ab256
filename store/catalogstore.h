#pragma once

#include <QList>
#include <QString>

// One row of the race catalogue.
struct RegattaEntry {
    int id = 0; // 0: not stored yet
    int eventId = 0;
    int taskId = 0;
    QString name;
    int von = 0; // Unix seconds
    int bis = 0;
    bool showCompleteTracks = false;
};

// Reads and writes the race catalogue (table regatta) and the imported courses (table
// coursegate).
namespace catalogstore {

// The catalogue in start order; false when the table cannot be read.
bool readRaces(QList<RegattaEntry>* races);

enum class WriteResult { Written, Duplicate, Failed };

// Adds a race and sets row.id; refused when another race has the same event and task id.
WriteResult addRace(RegattaEntry& row);
// Changes the race with row.id; the same refusal.
WriteResult updateRace(const RegattaEntry& row);

// What goes with a race when it is removed.
struct RaceContents {
    int boats = 0;
    int fixes = 0;
};
// Boats and fixes are stored by event id; another race of the same event keeps them.
RaceContents contentsOf(int regattaId);
// Removes the race, its course, its ratings and, as contentsOf tells, its boats and fixes,
// all or nothing.
bool removeRace(int regattaId);

struct CourseRow {
    QString name;
    double lat1 = 0.0;
    double lng1 = 0.0;
    double lat2 = 0.0;
    double lng2 = 0.0;
    double radiusNm = 0.0; // above 0: a mark passed within this distance
};

// The stored course of a race in sailing order; empty when it has none.
QList<CourseRow> readCourse(int regattaId);
// Replaces the stored course of a race, all or nothing.
bool writeCourse(int regattaId, const QList<CourseRow>& gates);

} // namespace catalogstore
