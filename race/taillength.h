#pragma once

#include <QString>
#include <QVector>

// How much of a boat's track is drawn behind it. A length of 0 draws none; the complete
// track is the race's separate "komplette Tracks" switch.
inline constexpr int kDefaultTailSeconds = 10800;

struct TailChoiceEntry {
    QString text;
    int seconds; // -1: the complete track
};

inline const QVector<TailChoiceEntry>& tailChoices()
{
    static const QVector<TailChoiceEntry> choices {
        { QStringLiteral("Aus"), 0 },          { QStringLiteral("1 h"), 3600 },
        { QStringLiteral("3 h"), 10800 },      { QStringLiteral("6 h"), 21600 },
        { QStringLiteral("12 h"), 43200 },     { QStringLiteral("24 h"), 86400 },
        { QStringLiteral("komplett"), -1 },
    };
    return choices;
}
