#pragma once

#include "race/standings.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

class FleetLayer;
class QLabel;
class Regatta;
class Ship;

// Where a card of `size` goes beside a boat drawn at `boat`: right of it and below, else on
// whichever side keeps it inside `area`, clear of the hull; moved inside where no side fits.
QPoint cardPlace(QPoint boat, QSize size, const QRect& area);

// A small card on the map about the boat under the pointer, else the followed one: what
// boatCardText says, beside the boat. It is a child of the map's viewport, so frames saved
// from the scene leave it out. Gone while there is neither.
class BoatCard : public QFrame {
    Q_OBJECT
public:
    // The boat's line of the standings at a time; none where the standings have none.
    using RowSource = std::function<std::optional<StandingsRow>(int shipId, int t)>;

    BoatCard(QWidget* viewport, const FleetLayer* fleet, RowSource rows);

    void setRegatta(const Regatta* race);
    // The boat the card is about; null while it is hidden.
    const Ship* subject() const { return isVisible() ? m_subject : nullptr; }
    QLabel* text() const { return m_text; }

public slots:
    // After the boats were placed: the subject, its figures and the card's place.
    void refresh();

private:
    const Ship* chooseSubject() const;

    const FleetLayer* m_fleet = nullptr;
    RowSource m_rows;
    QPointer<const Regatta> m_regatta;
    const Ship* m_subject = nullptr;
    QLabel* m_text = nullptr;
};
