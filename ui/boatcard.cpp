#include "ui/boatcard.h"

#include "race/boatcardtext.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "race/shiplabels.h"
#include "ui/fleetlayer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// the card keeps this far from the boat's pixel, clear of its 32-pixel hull
constexpr int kGap = 20;
constexpr int kHullHalf = 16;

} // namespace

QPoint cardPlace(QPoint boat, QSize size, const QRect& area)
{
    const int w = size.width();
    const int h = size.height();
    const QPoint candidates[] = {
        { boat.x() + kGap, boat.y() + 4 },
        { boat.x() - kGap - w, boat.y() + 4 },
        { boat.x() + kGap, boat.y() - 4 - h },
        { boat.x() - kGap - w, boat.y() - 4 - h },
    };
    for (const QPoint& corner : candidates) {
        if (area.contains(QRect(corner, size)))
            return corner;
    }
    // no side fits whole: the first one moved inside that leaves the hull free
    const QRect hull(boat - QPoint(kHullHalf, kHullHalf), QSize(2 * kHullHalf, 2 * kHullHalf));
    QPoint fallback;
    bool first = true;
    for (const QPoint& corner : candidates) {
        const QRectF moved = moveInside(QRectF(QRect(corner, size)), QRectF(area));
        const QPoint inside = moved.topLeft().toPoint();
        if (first)
            fallback = inside;
        first = false;
        if (!QRect(inside, size).intersects(hull))
            return inside;
    }
    return fallback;
}

BoatCard::BoatCard(QWidget* viewport, const FleetLayer* fleet, RowSource rows)
    : QFrame(viewport)
    , m_fleet(fleet)
    , m_rows(std::move(rows))
    , m_text(new QLabel)
{
    setObjectName(QStringLiteral("bootkarte"));
    // the pointer over the card is still over the map: hovering must not flicker
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 250, 235));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    m_text->setTextFormat(Qt::RichText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(m_text);
    hide();
}

void BoatCard::setRegatta(const Regatta* race)
{
    m_regatta = race;
    // its boats go: the card must not point at one until the next placement
    connect(race, &Regatta::fleetCleared, this, [this] {
        m_subject = nullptr;
        hide();
    });
}

const Ship* BoatCard::chooseSubject() const
{
    if (const Ship* hovered = m_fleet->hovered())
        return hovered;
    if (!m_regatta)
        return nullptr;
    for (const Ship* ship : m_regatta->ships()) {
        if (ship->follow && ship->show)
            return ship;
    }
    return nullptr;
}

void BoatCard::refresh()
{
    const Ship* ship = chooseSubject();
    const std::optional<QPoint> pixel = ship ? m_fleet->pixelOf(ship) : std::nullopt;
    const QRect area = parentWidget()->rect();
    // a followed boat off the map has no card pointing at it
    if (!ship || !pixel || !ship->hasFixes || !area.contains(*pixel)) {
        m_subject = nullptr;
        hide();
        return;
    }
    m_subject = ship;
    const std::optional<StandingsRow> row = m_rows ? m_rows(ship->id, ship->replayTime)
                                                   : std::nullopt;
    const BoatCardText card = boatCardText(*ship, row ? &*row : nullptr);
    QString html = QStringLiteral("<b>%1</b>").arg(card.title.toHtmlEscaped());
    for (const QString& line : card.lines)
        html += QStringLiteral("<br>") + line.toHtmlEscaped();
    if (m_text->text() != html) {
        m_text->setText(html);
        adjustSize();
    }
    move(cardPlace(*pixel, size(), area));
    show();
    raise();
}
