#pragma once

#include "race/regatta.h"

#include <QDialog>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

// Name, event and task id, start and end in local time, and the complete-tracks switch of
// one race. It only collects; the catalogue decides whether the race is taken.
class RaceDialog : public QDialog {
    Q_OBJECT
public:
    RaceDialog(const QString& title, const RegattaEntry& initial, QWidget* parent = nullptr);

    RegattaEntry entry() const;
    // The zone the dates are read in, with its offset at those dates.
    QString zoneText() const;

private:
    void updateZone();

    RegattaEntry m_initial;
    QLineEdit* m_name = nullptr;
    QSpinBox* m_event = nullptr;
    QSpinBox* m_task = nullptr;
    QDateTimeEdit* m_von = nullptr;
    QDateTimeEdit* m_bis = nullptr;
    QCheckBox* m_completeTracks = nullptr;
    QLabel* m_zone = nullptr;
};
