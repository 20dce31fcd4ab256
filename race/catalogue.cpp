/*
 * Keeps a copy of the stored races in memory and sends each change to the store first. Adding and
 * updating run in a fixed order: check the entry, write a trimmed copy, then refresh(), which
 * rebuilds the list and emits changed(). New values thus reach the list by way of the store,
 * except for the switch set by noteShowCompleteTracks. Each rebuild deletes the old entries, so
 * pointers taken from races() or findEntry() must not be kept across it.
 */
#include "race/catalogue.h"

#include "store/nametext.h"

Catalogue::Catalogue(QObject* parent)
    : QObject(parent)
{
    // Not refresh(): nobody can be connected to changed() yet.
    reload();
}

Catalogue::~Catalogue()
{
    qDeleteAll(m_races);
}

RegattaEntry* Catalogue::findEntry(int eventId, int taskId) const
{
    for (RegattaEntry* entry : m_races) {
        if (entry->eventId == eventId && entry->taskId == taskId)
            return entry;
    }
    return nullptr;
}

void Catalogue::reload()
{
    qDeleteAll(m_races);
    m_races.clear();
    QList<RegattaEntry> read;
    catalogstore::readRaces(&read);
    for (const RegattaEntry& entry : std::as_const(read))
        m_races.append(new RegattaEntry(entry));
}

void Catalogue::refresh()
{
    reload();
    emit changed();
}

// The first failed check decides the message, so the user sees one problem at a time. An end equal
// to the start is refused as well.
QString raceEntryProblem(const RegattaEntry& entry)
{
    if (entry.name.trimmed().isEmpty())
        return QStringLiteral("Die Regatta braucht einen Namen.");
    if (!nameProblem(entry.name).isEmpty())
        return QStringLiteral("Der Name der Regatta darf höchstens %1 Zeichen und keine "
                              "Steuerzeichen haben.")
            .arg(kMaxNameLength);
    if (entry.eventId <= 0 || entry.taskId <= 0)
        return QStringLiteral("Event-ID und Task-ID müssen größer als 0 sein.");
    if (entry.bis <= entry.von)
        return QStringLiteral("Das Ende muss nach dem Start liegen.");
    return {};
}

namespace {

QString duplicateText(const Catalogue& catalogue, const RegattaEntry& entry)
{
    // The clash was reported by the store, so the list in memory need not hold the other race; its
    // name is then left empty.
    const RegattaEntry* other = catalogue.findEntry(entry.eventId, entry.taskId);
    return QStringLiteral("Die Regatta „%1“ hat schon Event-ID %2 und Task-ID %3.")
        .arg(other ? other->name : QString(), QString::number(entry.eventId),
             QString::number(entry.taskId));
}

// the race menu finds a race by its name
QString nameTaken(const QList<RegattaEntry*>& races, const RegattaEntry& entry)
{
    for (const RegattaEntry* race : races) {
        // Skipping the entry's own id lets a race keep its name in an update. The comparison is
        // exact, so "Cup" and "cup" are two names.
        if (race->id != entry.id && race->name == entry.name.trimmed())
            return QStringLiteral("Es gibt schon eine Regatta „%1“.").arg(race->name);
    }
    return {};
}

QString writeProblem(catalogstore::WriteResult result, const Catalogue& catalogue,
                     const RegattaEntry& entry)
{
    switch (result) {
    case catalogstore::WriteResult::Duplicate:
        return duplicateText(catalogue, entry);
    case catalogstore::WriteResult::Failed:
        return QStringLiteral("Die Regatta konnte nicht gespeichert werden.");
    case catalogstore::WriteResult::Written:
        break;
    }
    return {};
}

// The entry's own problem or a name already taken; the row to store has its name trimmed.
QString checkedRow(const QList<RegattaEntry*>& races, const RegattaEntry& entry, RegattaEntry* row)
{
    QString problem = raceEntryProblem(entry);
    if (problem.isEmpty())
        problem = nameTaken(races, entry);
    *row = entry;
    // The row is filled even when there is a problem; callers must look at the returned text
    // before they store it.
    row->name = entry.name.trimmed();
    return problem;
}

} // namespace

QString Catalogue::addRace(RegattaEntry& entry)
{
    RegattaEntry row;
    QString problem = checkedRow(m_races, entry, &row);
    if (!problem.isEmpty())
        return problem;
    problem = writeProblem(catalogstore::addRace(row), *this, entry);
    if (!problem.isEmpty())
        return problem;
    // The caller's entry changes only after a successful write. The id is copied before refresh(),
    // which would delete the entry if it were one of the catalogue's own.
    entry.id = row.id;
    refresh();
    return {};
}

QString Catalogue::updateRace(const RegattaEntry& entry)
{
    RegattaEntry row;
    QString problem = checkedRow(m_races, entry, &row);
    if (!problem.isEmpty())
        return problem;
    problem = writeProblem(catalogstore::updateRace(row), *this, entry);
    if (!problem.isEmpty())
        return problem;
    refresh();
    return {};
}

QString Catalogue::removeRace(int regattaId)
{
    if (!catalogstore::removeRace(regattaId))
        return QStringLiteral("Die Regatta konnte nicht entfernt werden; es bleibt alles, wie es war.");
    // Sent while the list still holds the race, so a directly connected slot can look it up one
    // last time.
    emit raceRemoved(regattaId);
    refresh();
    return {};
}

void Catalogue::noteShowCompleteTracks(int regattaId, bool on)
{
    // Touches the copy in memory only, with no write and no signal; an unknown id changes nothing.
    for (RegattaEntry* entry : std::as_const(m_races)) {
        if (entry->id == regattaId)
            entry->showCompleteTracks = on;
    }
}
