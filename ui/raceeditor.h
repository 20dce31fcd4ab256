#pragma once

#include "race/regatta.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <functional>
#include <optional>

class Choosers;
class TrackClient;
class QAction;
class QWidget;

// How the editor asks the user; tests put their answers in place of the dialogs.
struct RaceEditorPrompts {
    // The race as entered, or none when cancelled.
    std::function<std::optional<RegattaEntry>(const QString& title, const RegattaEntry& initial)>
        race;
    std::function<QString(const QString& title)> openCourseFile; // empty: cancelled
    std::function<QString(const QString& title)> saveCourseFile;
    std::function<QString(const QString& title)> openRatingsFile; // empty: cancelled
    std::function<QString(const QString& title)> saveRatingsFile;
    // Event and task id of a race to take from the server, or none when cancelled.
    std::function<std::optional<QPair<int, int>>()> raceIds;
    // Distance for marks the file gives none for, or none when cancelled.
    std::function<std::optional<double>(double proposed)> markRadius;
};

// The race menu's own entries: add, edit and remove races, import and export courses and
// ratings.
class RaceEditor : public QObject {
    Q_OBJECT
public:
    RaceEditor(Choosers* choosers, TrackClient* client, QWidget* dialogParent);

    void setRegatta(Regatta* race);
    void setPrompts(const RaceEditorPrompts& prompts) { m_prompts = prompts; }
    // Shown at the top of the race menu.
    QList<QAction*> actions() const { return m_actions; }

public slots:
    void addRace();
    // Asks the server for name, start and end of a race by its ids, stores and shows it;
    // the race dialog when the server does not know it.
    void takeRaceFromServer();
    void editRace();
    void removeRace();
    void importCourse();
    void exportCourse();
    void importRatings();
    void exportRatings();

signals:
    // the active race's ratings were replaced
    void ratingsImported();

private:
    void warn(const QString& title, const QString& text) const;
    void updateActions();
    void enterRace(RegattaEntry entry);

    QPointer<Regatta> m_regatta;
    Choosers* m_choosers = nullptr;
    QPointer<TrackClient> m_client;
    QWidget* m_dialogParent = nullptr;
    RaceEditorPrompts m_prompts;
    QList<QAction*> m_actions;
    QAction* m_edit = nullptr;
    QAction* m_remove = nullptr;
    QAction* m_import = nullptr;
    QAction* m_export = nullptr;
    QAction* m_importRatings = nullptr;
    QAction* m_exportRatings = nullptr;
};
