#pragma once

#include "race/regatta.h"

#include <QLineEdit>
#include <QPointer>

class IconSelector;
class Ship;

// The search field above the fleet list: hides the rows that do not match as the user
// types; Return asks to follow the first shown boat that does.
class FleetSearch : public QLineEdit {
    Q_OBJECT
public:
    explicit FleetSearch(IconSelector* fleetList, QWidget* parent = nullptr);

    void setRegatta(Regatta* race) { m_regatta = race; }
    // The first boat of the list that matches and is shown, or null.
    Ship* firstMatch() const;

public slots:
    // Hides the rows that do not match (a class row with them when none of its boats does).
    void applyFilter();

signals:
    void followRequested(Ship* ship);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ship* shipOfRow(const QModelIndex& index) const;

    IconSelector* m_fleetList = nullptr;
    QPointer<Regatta> m_regatta;
};
