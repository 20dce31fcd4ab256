/*
 * Carries out the race menu's own entries. Each slot first checks that there is a race to work on,
 * then asks the user through m_prompts, and hands the answer to the catalogue, the active race or
 * the stored ratings. The catalogue and the course import answer with a text: empty means done,
 * anything else goes to warn(). Until setRegatta() has been called the slots return without doing
 * anything; from then on the race's signals keep the menu and the enabled state of the actions up
 * to date.
 */
#include "ui/raceeditor.h"

#include "app/notify.h"
#include "net/trackclient.h"
#include "race/coursefile.h"
#include "race/ratingsfile.h"
#include "store/catalogstore.h"
#include "store/safefile.h"
#include "ui/choosers.h"
#include "ui/racedialog.h"
#include "ui/standingspanel.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <limits>

namespace {

// The real dialogs. The functions hold nothing but the parent pointer, so they can be copied and
// kept, but must not be called once that widget is gone.
RaceEditorPrompts dialogPrompts(QWidget* parent)
{
    RaceEditorPrompts prompts;
    prompts.race = [parent](const QString& title,
                            const RegattaEntry& initial) -> std::optional<RegattaEntry> {
        RaceDialog dialog(title, initial, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.entry();
    };
    prompts.openCourseFile = [parent](const QString& title) {
        return QFileDialog::getOpenFileName(parent, title, QString(),
                                            QStringLiteral("Kurs (*.csv *.gpx *.txt);;Alle (*)"));
    };
    prompts.saveCourseFile = [parent](const QString& title) {
        return QFileDialog::getSaveFileName(parent, title, QStringLiteral("kurs.csv"),
                                            QStringLiteral("CSV (*.csv)"));
    };
    prompts.openRatingsFile = [parent](const QString& title) {
        return QFileDialog::getOpenFileName(parent, title, QString(),
                                            QStringLiteral("Wertungen (*.csv *.txt);;Alle (*)"));
    };
    prompts.saveRatingsFile = [parent](const QString& title) {
        return QFileDialog::getSaveFileName(parent, title, QStringLiteral("wertungen.csv"),
                                            QStringLiteral("CSV (*.csv)"));
    };
    prompts.raceIds = [parent]() -> std::optional<QPair<int, int>> {
        bool ok = false;
        const QString title = QStringLiteral("Regatta vom Server übernehmen");
        // On cancel getInt() returns its start value, so ok alone tells a cancel from an entered
        // 1. Cancelling the second question drops the first answer too: the caller gets both ids
        // or none.
        const int event = QInputDialog::getInt(parent, title, QStringLiteral("Event-ID:"), 1, 1,
                                               std::numeric_limits<int>::max(), 1, &ok);
        if (!ok)
            return std::nullopt;
        const int task = QInputDialog::getInt(parent, title, QStringLiteral("Task-ID:"), 1, 1,
                                              std::numeric_limits<int>::max(), 1, &ok);
        if (!ok)
            return std::nullopt;
        return qMakePair(event, task);
    };
    prompts.markRadius = [parent](double proposed) -> std::optional<double> {
        bool ok = false;
        const double radius = QInputDialog::getDouble(
            parent, QStringLiteral("Kurs importieren"),
            QStringLiteral("Abstand in Seemeilen, in dem eine Marke als gerundet gilt\n"
                           "(wenn die Datei keinen nennt):"),
            proposed, 0.01, 50.0, 2, &ok);
        return ok ? std::optional<double>(radius) : std::nullopt;
    };
    return prompts;
}

} // namespace

// The order of the add() calls is the order in actions(). Only the actions that depend on an
// active race are kept in members of their own, for updateActions(); the first two work without
// one. The editor is a child of the dialogs' parent, which the prompts refer to.
RaceEditor::RaceEditor(Choosers* choosers, TrackClient* client, QWidget* dialogParent)
    : QObject(dialogParent)
    , m_choosers(choosers)
    , m_client(client)
    , m_dialogParent(dialogParent)
    , m_prompts(dialogPrompts(dialogParent))
{
    const auto add = [this](const QString& text, void (RaceEditor::*slot)()) {
        auto* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        m_actions << action;
        return action;
    };
    add(QStringLiteral("Regatta hinzufügen..."), &RaceEditor::addRace);
    add(QStringLiteral("Regatta vom Server übernehmen..."), &RaceEditor::takeRaceFromServer);
    m_edit = add(QStringLiteral("Regatta bearbeiten..."), &RaceEditor::editRace);
    m_remove = add(QStringLiteral("Regatta entfernen..."), &RaceEditor::removeRace);
    m_import = add(QStringLiteral("Kurs importieren..."), &RaceEditor::importCourse);
    m_export = add(QStringLiteral("Kurs exportieren..."), &RaceEditor::exportCourse);
    m_importRatings = add(QStringLiteral("Wertungen importieren..."), &RaceEditor::importRatings);
    m_exportRatings = add(QStringLiteral("Wertungen exportieren..."), &RaceEditor::exportRatings);
    // No race is set yet, so this greys out everything that needs one.
    updateActions();
}

// To be called once per race: connections are added and none are cut, so a second call with the
// same race would run each handler twice. race must not be null.
void RaceEditor::setRegatta(Regatta* race)
{
    m_regatta = race;
    // the entries of the catalogue are replaced; the menu must not keep the old ones
    connect(race, &Regatta::catalogueChanged, this,
            [this] { m_choosers->refillRaceMenu(m_regatta->catalogue().races()); });
    connect(race, &Regatta::gatesChanged, this, &RaceEditor::updateActions);
    // Connected after the refill above, and Qt runs slots in the order of connection: the menu is
    // filled again before the actions are updated.
    connect(race, &Regatta::catalogueChanged, this, &RaceEditor::updateActions);
    connect(race, &Regatta::activated, this, &RaceEditor::updateActions);
    updateActions();
}

// An id of 0 means that no race is active. Exporting a course also needs at least one gate, hence
// the connection to gatesChanged; exporting ratings is offered even when there are none.
void RaceEditor::updateActions()
{
    const bool active = m_regatta && m_regatta->id() != 0;
    m_edit->setEnabled(active);
    m_remove->setEnabled(active);
    m_import->setEnabled(active);
    m_export->setEnabled(active && !m_regatta->course().isEmpty());
    m_importRatings->setEnabled(active);
    m_exportRatings->setEnabled(active);
}

void RaceEditor::warn(const QString& title, const QString& text) const
{
    notify::tell(QMessageBox::Warning, title, text);
}

void RaceEditor::addRace()
{
    if (!m_regatta || m_regatta->isLoading())
        return;
    RegattaEntry entry;
    // Whole division cuts the time down to the full hour: 1700001234 / 3600 is 472222, which gives
    // 1699999200. The proposed end lies seven days, or 604800 seconds, later.
    entry.von = nowSeconds() / 3600 * 3600;
    entry.bis = entry.von + 7 * 24 * 3600;
    enterRace(entry);
}

void RaceEditor::takeRaceFromServer()
{
    if (!m_regatta || m_regatta->isLoading() || !m_client)
        return;
    const std::optional<QPair<int, int>> ids = m_prompts.raceIds();
    if (!ids)
        return;
    const std::optional<RaceAnswer> answer = m_client->askRace(ids->first, ids->second);
    RegattaEntry entry;
    entry.eventId = ids->first;
    entry.taskId = ids->second;
    if (!answer) {
        Message box;
        box.icon = QMessageBox::Information;
        box.title = QStringLiteral("Regatta vom Server übernehmen");
        box.text = QStringLiteral("Der Server nennt zu Event-ID %1 und Task-ID %2 keine Regatta. "
                                  "Bitte Name, Start und Ende selbst eintragen.")
                       .arg(entry.eventId)
                       .arg(entry.taskId);
        notify::show(box);
        entry.von = nowSeconds() / 3600 * 3600;
        entry.bis = entry.von + 7 * 24 * 3600;
        enterRace(entry);
        return;
    }
    entry.name = answer->name;
    entry.von = answer->von;
    entry.bis = answer->bis;
    QString problem;
    // a race already in the catalogue takes the server's name and times
    if (const RegattaEntry* known = m_regatta->catalogue().findEntry(entry.eventId, entry.taskId)) {
        // The id makes this an update of the stored race, and the switch for complete tracks is
        // not part of what is taken from the answer, so both come from the known entry. They are
        // copied first; known points into the catalogue and is not used after updateRace().
        entry.id = known->id;
        entry.showCompleteTracks = known->showCompleteTracks;
        problem = m_regatta->catalogue().updateRace(entry);
    } else {
        problem = m_regatta->catalogue().addRace(entry);
    }
    if (!problem.isEmpty()) {
        warn(QStringLiteral("Regatta vom Server übernehmen"), problem);
        return;
    }
    // Reached for an added race as well as an updated one, so that the race taken over is the one
    // shown.
    m_choosers->activateRace(entry.eventId, entry.taskId);
}

// Asks until the race is stored or the user cancels. entry is taken by value because it carries
// the last input from one round to the next.
void RaceEditor::enterRace(RegattaEntry entry)
{
    const QString title = QStringLiteral("Regatta hinzufügen");
    // refused input comes back to the user as entered
    while (std::optional<RegattaEntry> entered = m_prompts.race(title, entry)) {
        entry = *entered;
        // A new race has no id yet, whatever the prompt handed back.
        entry.id = 0;
        const QString problem = m_regatta->catalogue().addRace(entry);
        // The race is only added; unlike takeRaceFromServer(), nothing here makes it the active
        // one.
        if (problem.isEmpty())
            return;
        warn(title, problem);
    }
}

void RaceEditor::editRace()
{
    if (!m_regatta || m_regatta->isLoading() || m_regatta->id() == 0)
        return;
    const RegattaEntry* active
        = m_regatta->catalogue().findEntry(m_regatta->eventId(), m_regatta->taskId());
    if (!active)
        return;
    const QString title = QStringLiteral("Regatta bearbeiten");
    // A copy to edit: the catalogue's own entry stays as it is until updateRace() accepts the
    // change.
    RegattaEntry entry = *active;
    while (std::optional<RegattaEntry> entered = m_prompts.race(title, entry)) {
        entry = *entered;
        // The id of the active race decides which record changes, so the event and task ids may be
        // edited as well.
        entry.id = m_regatta->id();
        const QString problem = m_regatta->catalogue().updateRace(entry);
        if (problem.isEmpty()) {
            // shown again with its new ids and times, and the window's title follows
            m_choosers->activateRace(entry.eventId, entry.taskId);
            return;
        }
        warn(title, problem);
    }
}

void RaceEditor::removeRace()
{
    if (!m_regatta || m_regatta->isLoading() || m_regatta->id() == 0)
        return;
    const catalogstore::RaceContents contents = catalogstore::contentsOf(m_regatta->id());
    Message question;
    question.icon = QMessageBox::Question;
    question.title = QStringLiteral("Regatta entfernen");
    question.text = QStringLiteral("Die Regatta „%1“ entfernen?").arg(m_regatta->name());
    question.informativeText
        = QStringLiteral("Mit ihr werden %1 Boote und %2 Positionen und ihr Kurs gelöscht.")
              .arg(contents.boats)
              .arg(contents.fixes);
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    // Enter alone keeps the race, and any answer but Yes does so too.
    question.defaultButton = QMessageBox::No;
    question.buttonTexts = { { QMessageBox::Yes, QStringLiteral("Entfernen") },
                             { QMessageBox::No, QStringLiteral("Behalten") } };
    if (notify::show(question) != QMessageBox::Yes)
        return;
    const QString problem = m_regatta->catalogue().removeRace(m_regatta->id());
    if (!problem.isEmpty())
        warn(question.title, problem);
}

// The active course is touched only by the call to importCourse() at the end; whichever step stops
// before it, the race keeps its gates.
void RaceEditor::importCourse()
{
    if (!m_regatta || m_regatta->isLoading() || m_regatta->id() == 0)
        return;
    const QString title = QStringLiteral("Kurs importieren");
    const QString path = m_prompts.openCourseFile(title);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(title, QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
        return;
    }
    CourseFile course = readCourseFile(file);
    if (!course.ok()) {
        warn(title, QStringLiteral("%1\n%2\n\nDer Kurs bleibt, wie er war.")
                        .arg(QFileInfo(path).fileName(), course.message()));
        return;
    }
    // asked only when the answer is needed, and not before a bad file is reported
    if (!course.marksWithoutDistance.isEmpty()) {
        // Cancelling here gives up the whole import, not just the distance.
        const std::optional<double> radius = m_prompts.markRadius(kDefaultMarkRadiusNm);
        if (!radius)
            return;
        course.setMarkDistance(*radius);
    }
    const QString problem = m_regatta->importCourse(course.gates);
    if (!problem.isEmpty())
        warn(title, problem);
}

void RaceEditor::exportCourse()
{
    if (!m_regatta || m_regatta->course().isEmpty())
        return;
    const QString title = QStringLiteral("Kurs exportieren");
    const QString path = m_prompts.saveCourseFile(title);
    if (path.isEmpty())
        return;
    QString reason;
    if (!writeFileSafely(path, courseCsv(m_regatta->course()), &reason))
        warn(title, QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path, reason));
}

void RaceEditor::importRatings()
{
    if (!m_regatta || m_regatta->isLoading() || m_regatta->id() == 0)
        return;
    const QString title = QStringLiteral("Wertungen importieren");
    const QString path = m_prompts.openRatingsFile(title);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(title, QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
        return;
    }
    // The file is read against the boats of this race, so the ships must be in place; a race still
    // loading was turned away above.
    const RatingsFile ratings = readRatingsFile(file, standingsBoats(m_regatta->ships()));
    if (!ratings.ok()) {
        warn(title, QStringLiteral("%1\n%2\n\nDie Wertungen bleiben, wie sie waren.")
                        .arg(QFileInfo(path).fileName(), ratings.message()));
        return;
    }
    // The stored ratings change only here, after the whole file was read without a problem.
    if (!storeRaceRatings(m_regatta->id(), ratings.ratings)) {
        warn(title, QStringLiteral("Die Wertungen konnten nicht gespeichert werden; sie bleiben, "
                                   "wie sie waren."));
        return;
    }
    // Sent only after storing succeeded, so a listener that reads the ratings again gets the new
    // ones.
    emit ratingsImported();
}

void RaceEditor::exportRatings()
{
    if (!m_regatta || m_regatta->id() == 0)
        return;
    const QString title = QStringLiteral("Wertungen exportieren");
    const QString path = m_prompts.saveRatingsFile(title);
    if (path.isEmpty())
        return;
    // The ratings are fetched by race id, the boats come from the ships in memory.
    const QByteArray csv
        = ratingsCsv(raceRatings(m_regatta->id()), standingsBoats(m_regatta->ships()));
    QString reason;
    if (!writeFileSafely(path, csv, &reason))
        warn(title, QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path, reason));
}
