// The catalogue side of Regatta: races and courses the user adds.
#include "race/regatta.h"

#include "net/trackclient.h"
#include "store/catalogstore.h"
#include "store/nametext.h"

namespace {

// The name is trimmed on its way to the store, and nameTaken trims it the same way, so both judge
// the same text.
catalogstore::RaceRow rowOf(const RegattaEntry& entry)
{
    return { entry.id, entry.eventId, entry.taskId, entry.name.trimmed(), entry.von, entry.bis,
             entry.showCompleteTracks };
}

} // namespace

// Gives the text for the first rule broken and an empty string for a valid entry; addRace and
// updateRace return a non-empty one before they touch the store.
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
    // Equal times are refused as well: von 1000 with bis 1000 would be a race of no length.
    if (entry.bis <= entry.von)
        return QStringLiteral("Das Ende muss nach dem Start liegen.");
    return {};
}

// Frees every entry in races and reads them anew, so a RegattaEntry pointer kept from before
// dangles afterwards. The signal comes last, when listeners can already read the new list.
void Regatta::refreshCatalogue()
{
    qDeleteAll(races);
    races.clear();
    loadRegattas();
    emit catalogueChanged();
}

namespace {

QString duplicateText(const Regatta& race, const RegattaEntry& entry)
{
    // The clash was found by the store, so the list in memory is not sure to hold the other race;
    // without it the name stays empty.
    const RegattaEntry* other = race.findEntry(entry.eventId, entry.taskId);
    return QStringLiteral("Die Regatta „%1“ hat schon Event-ID %2 und Task-ID %3.")
        .arg(other ? other->name : QString(), QString::number(entry.eventId),
             QString::number(entry.taskId));
}

} // namespace

namespace {

// the race menu finds a race by its name
QString nameTaken(const QList<RegattaEntry*>& races, const RegattaEntry& entry)
{
    // The id test lets an edited race keep its own name. The comparison is exact, so names that
    // differ only in case both pass.
    for (const RegattaEntry* race : races) {
        if (race->id != entry.id && race->name == entry.name.trimmed())
            return QStringLiteral("Es gibt schon eine Regatta „%1“.").arg(race->name);
    }
    return {};
}

} // namespace

QString Regatta::addRace(RegattaEntry& entry)
{
    QString problem = raceEntryProblem(entry);
    if (problem.isEmpty())
        problem = nameTaken(races, entry);
    if (!problem.isEmpty())
        return problem;
    // The store works on a local row, so a refused or failed write leaves the caller's entry as it
    // was; the new id is copied back only after Written.
    catalogstore::RaceRow row = rowOf(entry);
    switch (catalogstore::addRace(row)) {
    case catalogstore::WriteResult::Duplicate:
        return duplicateText(*this, entry);
    case catalogstore::WriteResult::Failed:
        return QStringLiteral("Die Regatta konnte nicht gespeichert werden.");
    case catalogstore::WriteResult::Written:
        break;
    }
    entry.id = row.id;
    refreshCatalogue();
    return {};
}

QString Regatta::updateRace(const RegattaEntry& entry)
{
    QString problem = raceEntryProblem(entry);
    if (problem.isEmpty())
        problem = nameTaken(races, entry);
    if (!problem.isEmpty())
        return problem;
    switch (catalogstore::updateRace(rowOf(entry))) {
    case catalogstore::WriteResult::Duplicate:
        return duplicateText(*this, entry);
    case catalogstore::WriteResult::Failed:
        return QStringLiteral("Die Regatta konnte nicht gespeichert werden.");
    case catalogstore::WriteResult::Written:
        break;
    }
    refreshCatalogue();
    return {};
}

QString Regatta::removeRace(int regattaId)
{
    // The store goes first: if it fails, nothing in memory has been touched yet, as the message
    // promises.
    if (!catalogstore::removeRace(regattaId))
        return QStringLiteral("Die Regatta konnte nicht entfernt werden; es bleibt alles, wie es war.");
    if (regattaId == id) {
        m_updateTimer.stop();
        if (m_client)
            m_client->dropQueuedPositions();
        // Sent while the boats still exist, so that listeners can drop their pointers before
        // deleteShips runs.
        emit fleetCleared();
        deleteShips();
        deleteGates();
        // An id of 0 stands for no chosen race; importCourse refuses to work on it.
        id = 0;
        eventId = 0;
        taskId = 0;
        name.clear();
        von = 0;
        bis = 0;
    }
    refreshCatalogue();
    return {};
}

QString Regatta::importCourse(const QList<GateSpec>& imported)
{
    if (id == 0)
        return QStringLiteral("Es ist keine Regatta gewählt.");
    // Stored before buildGates, so a failed write leaves the present gates standing.
    if (!storeRaceCourse(id, imported))
        return QStringLiteral("Der Kurs konnte nicht gespeichert werden.");
    buildGates(eventId, taskId);
    return {};
}
