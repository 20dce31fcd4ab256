#pragma once

#include "race/regatta.h"
#include "race/shiplabels.h"

#include <QList>
#include <QObject>
#include <QPointer>

class Karte;
class QAction;
class QActionGroup;
class QCheckBox;
class QMenu;
class Replay;

// The "Ansicht" menu: tail length, playback speed and what the boats' labels say, remembered
// in the per-user settings (the tail per race), "Flotte zeigen" and the panel toggle.
class ViewMenu : public QObject {
    Q_OBJECT
public:
    // `completeTracksBox` is the race's stored "komplette Tracks" switch: the complete
    // tail is that switch, the other lengths are the settings'.
    ViewMenu(QMenu* menu, Replay* replay, QCheckBox* completeTracksBox, Karte* karte,
             QObject* parent = nullptr);

    void setRegatta(Regatta* race) { m_regatta = race; }
    QAction* fitAction() const { return m_fitAction; }
    QAction* panelAction() const { return m_panelAction; }
    QList<QAction*> tailActions() const { return m_tailActions; }
    QList<QAction*> speedActions() const { return m_speedActions; }
    QList<QAction*> labelActions() const { return m_labelActions; }
    LabelContent labelContent() const { return m_labelContent; }
    // Seconds of tail drawn, or -1 for the complete track.
    int tailChoice() const;

public slots:
    void chooseTail(int seconds);
    void chooseSpeed(int index);
    void chooseLabels(LabelContent content);
    // The chosen race is shown: its remembered tail applies.
    void raceActivated();

signals:
    void fitRequested();
    void panelToggleRequested();
    void labelContentChanged(LabelContent content);

private:
    QString tailKey() const;
    int storedTail() const;
    void showChoices();

    QMenu* m_menu = nullptr;
    Replay* m_replay = nullptr;
    QCheckBox* m_completeBox = nullptr;
    Karte* m_karte = nullptr;
    QPointer<Regatta> m_regatta;
    QList<QAction*> m_tailActions;
    QList<QAction*> m_speedActions;
    QList<QAction*> m_labelActions;
    LabelContent m_labelContent = LabelContent::NameAndSpeed;
    QAction* m_fitAction = nullptr;
    QAction* m_panelAction = nullptr;
};
