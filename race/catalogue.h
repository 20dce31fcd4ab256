#pragma once

#include "store/catalogstore.h"

#include <QList>
#include <QObject>
#include <QString>

// The race catalogue: the races in start order, read and written through
// store/catalogstore. Changes are stored at once; each answers a problem for the user,
// empty when done, and announces changed().
class Catalogue : public QObject {
    Q_OBJECT
public:
    // Reads the catalogue.
    explicit Catalogue(QObject* parent = nullptr);
    ~Catalogue() override;
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    const QList<RegattaEntry*>& races() const { return m_races; }
    // The entry of this event/task pair, or null.
    RegattaEntry* findEntry(int eventId, int taskId) const;
    // Forgets the entries and reads them again (the store was replaced); no announcement.
    void reload();

    QString addRace(RegattaEntry& entry);
    QString updateRace(const RegattaEntry& entry);
    QString removeRace(int regattaId);
    // Keeps a switch stored elsewhere in the entry the race is loaded from when chosen again.
    void noteShowCompleteTracks(int regattaId, bool on);

signals:
    // The race is gone from the store; comes before changed().
    void raceRemoved(int regattaId);
    // Races were added, changed or removed; earlier entries are gone.
    void changed();

private:
    void refresh();

    QList<RegattaEntry*> m_races; // owned
};

// What is wrong with a race as entered (no name, no ids, end not after start), or empty.
QString raceEntryProblem(const RegattaEntry& entry);
