#include "ui/boatdrawing.h"

#include "map/projection.h"
#include "race/ship.h"
#include "race/timetext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QHash>
#include <QPen>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr int kIconHalf = 16;

QFont labelFont()
{
    QFont font(QStringLiteral("Arial"), 10);
    font.setWeight(QFont::Bold);
    return font;
}

// "im Ziel 16.04. 14:32 MESZ": the moment of finishing, in the window's time zone
QString finishLabel(double moment)
{
    return QStringLiteral("im Ziel ") + localTimeText(qint64(moment), QStringLiteral("dd.MM. hh:mm"));
}

// the boat under the pointer is named whatever the labels show
LabelContent shownContent(bool hovered, LabelContent content)
{
    return hovered ? LabelContent::NameAndSpeed : content;
}

const QFontMetricsF& labelMetrics()
{
    static const QFontMetricsF metrics(labelFont());
    return metrics;
}

// The box of a speed, age or finish at the origin, by text; they repeat, so the set stays
// small (finishes are one per boat; the bound only guards against the unforeseen).
QRectF stateBox(const QString& text)
{
    static QHash<QString, QRectF> boxes;
    auto it = boxes.constFind(text);
    if (it == boxes.constEnd()) {
        if (boxes.size() > 20000)
            boxes.clear();
        it = boxes.insert(text, labelMetrics().boundingRect(text));
    }
    return *it;
}

} // namespace

void BoatDrawing::place(const Ship& ship, const MapProjection* view, const QRect& viewport,
                        const QPixmap& strip)
{
    m_lineAhead = false;
    if (ship.fixCount <= 0 || !ship.hasFixes || !ship.current)
        return;
    const TrackFix& current = *ship.current;

    // a boat stays in its tile for many steps: its tile is carried, as the track's is
    pixelPos = view->getPixelPosForCoordinates(current.lng, current.lat, &m_positionTile);
    placed = true;
    m_viewport = viewport;

    if (ship.showIcon) {
        const int cell = std::isfinite(current.course) ? static_cast<int>(current.course) : 0;
        const HullPictureKey key
            = HullPictures::keyOf(strip, cell, ship.color, ship.fixAge.stale);
        m_iconKey = key;
        m_iconColour = ship.color;
        m_hasIconKey = true;
    }

    if (!ship.completeTrack && ship.tailSeconds <= 0) {
        if (!trackPath.isEmpty())
            clearLine();
    } else if (ship.showTrack) {
        placeTrack(ship, view, viewport);
        // as band() takes a line, but for how the painter is left by the boats before
        m_lineAhead = ship.show && !ship.follow && !ship.completeTrack
            && ship.displayTrack->color.alpha() == 255;
    }
    // the label's text is made here, where the fleet is placed on all threads; its box is
    // measured on the window's thread, which owns the font
    if (mayHaveLabel(ship))
        updateLabelText(ship);
}

void BoatDrawing::clearLine()
{
    trackPath.clear();
    m_pointFixes.clear();
    m_older.anchor = -1;
    m_tails.valid = false;
    ++m_lineVersion;
}

void BoatDrawing::updateLabelText(const Ship& ship) const
{
    // the text changes when the boat passes a fix, far less often than it is asked for
    Label& l = m_label;
    const FixAge& age = ship.fixAge;
    // the kept name shares the boat's string until the boat is renamed: no read of the text
    const bool sameName = (l.name.constData() == ship.name.constData()
                           && l.name.size() == ship.name.size())
        || l.name == ship.name;
    const bool same = l.valid && l.stale == age.stale && l.hovered == hovered
        && l.content == labelContent && l.finishedAt == ship.finishedAt
        && (age.stale ? l.seconds == age.seconds : l.speed == ship.speed) && sameName;
    if (same)
        return;
    const QString state = ship.finishedAt ? finishLabel(*ship.finishedAt)
        : age.stale                       ? fixAgeText(age.seconds)
                                          : speedText(ship.speed);
    const LabelContent shown = shownContent(hovered, labelContent);
    // a label that ends with the state and whose name part stayed is that part and the new
    // state: most steps change the speed only
    const bool stateLast = shown == LabelContent::NameAndSpeed || shown == LabelContent::Speed;
    if (l.valid && stateLast && shownContent(l.hovered, l.content) == shown && sameName) {
        if (state != l.state) {
            l.text = l.named + state;
            l.withState = !state.isEmpty();
            l.boxValid = false;
        }
    } else {
        l.text = ::labelText(shown, ship.name, state);
        // the state changes at nearly every step, the name part seldom: its box is kept
        l.withState = l.text.endsWith(state) && !state.isEmpty();
        const QString named = l.withState ? l.text.chopped(state.size()) : l.text;
        if (named != l.named) {
            l.named = named;
            l.namedBoxValid = false;
        }
        l.boxValid = false;
    }
    l.state = state;
    l.valid = true;
    l.stale = age.stale;
    l.hovered = hovered;
    l.content = labelContent;
    l.seconds = age.seconds;
    l.finishedAt = ship.finishedAt;
    l.speed = ship.speed;
    if (!sameName)
        l.name = ship.name;
}

const BoatDrawing::Label& BoatDrawing::label(const Ship& ship) const
{
    updateLabelText(ship);
    Label& l = m_label;
    if (!l.boxValid) {
        if (!l.namedBoxValid) {
            l.namedBox = l.named.isEmpty() ? QRectF() : labelMetrics().boundingRect(l.named);
            l.namedAdvance = l.named.isEmpty() ? 0.0 : labelMetrics().horizontalAdvance(l.named);
            l.namedBoxValid = true;
        }
        l.box = l.namedBox;
        if (l.withState)
            l.box |= stateBox(l.state).translated(l.namedAdvance, 0.0);
        l.boxValid = true;
    }
    return l;
}

QString BoatDrawing::labelText(const Ship& ship) const
{
    return label(ship).text;
}

QRectF BoatDrawing::labelRect(const Ship& ship) const
{
    const QRectF above = label(ship).box.translated(pixelPos.x() - 7, pixelPos.y() - 16);
    return m_viewport.isEmpty() ? above : moveInside(above, QRectF(m_viewport));
}

bool BoatDrawing::hasLabel(const Ship& ship) const
{
    // the text's size is in the string itself: no copy, whose count would be a miss per boat
    return mayHaveLabel(ship) && !label(ship).text.isEmpty();
}

bool BoatDrawing::mayHaveLabel(const Ship& ship) const
{
    if (!ship.show || !ship.hasFixes || ship.fixCount <= 0 || !ship.current || !ship.showIcon
        || !placed)
        return false;
    // a boat off the map has no label at its edge; one whose hull shows there has
    if (!m_viewport.isEmpty()
        && !m_viewport.adjusted(-kIconHalf, -kIconHalf, kIconHalf, kIconHalf).contains(pixelPos))
        return false;
    return true;
}

QPen BoatDrawing::boatPen(const QPen& basePen, int width, const QColor& colour)
{
    QPen pen = basePen;
    pen.setStyle(Qt::SolidLine);
    pen.setCosmetic(true);
    pen.setWidth(width);
    pen.setColor(colour);
    return pen;
}

void BoatDrawing::setUpLabels(QPainter* painter, const QPen& basePen)
{
    painter->setPen(boatPen(basePen, 2, Qt::black));
    painter->setFont(labelFont());
    painter->setRenderHint(QPainter::Antialiasing, true);
}

void BoatDrawing::paintLabel(const Ship& ship, QPainter* painter) const
{
    if ((!labelShown && !hovered) || !hasLabel(ship))
        return;
    // the baseline moves with the box where the box was moved inside the map
    const Label& l = label(ship);
    const QPointF corner = labelRect(ship).topLeft() - l.box.topLeft();
    painter->drawText(QPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))), l.text);
}

void BoatDrawing::prefetchFields(const Ship& ship) const
{
    __builtin_prefetch(&ship);
    __builtin_prefetch(this);
    __builtin_prefetch(&trackPath);
    __builtin_prefetch(&m_pointFixes);
    __builtin_prefetch(&m_line);
    __builtin_prefetch(&m_trackCache);
    __builtin_prefetch(&m_tails);
}

void BoatDrawing::prefetchLine() const
{
    __builtin_prefetch(trackPath.constData());
    __builtin_prefetch(m_pointFixes.constData());
    m_line.prefetch();
}

void BoatDrawing::paint(const Ship& ship, QPainter* painter, const QPen& basePen,
                        const QPixmap& strip, HullPictures& pictures)
{
    if (!ship.show || !ship.hasFixes || ship.fixCount <= 0)
        return;

    if (ship.showIcon) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QPoint corner(pixelPos.x() - kIconHalf, pixelPos.y() - kIconHalf);
        if (m_hasIconKey && !pictures.blend(painter, strip, m_iconKey, corner)) {
            // most steps leave the boat in its cell: its picture is the one it has
            if (!m_hasIcon || !(m_madeKey == m_iconKey)) {
                m_icon = pictures.picture(strip, m_iconKey, m_iconColour);
                m_madeKey = m_iconKey;
                m_hasIcon = true;
            }
            painter->drawPixmap(corner, m_icon);
        }
        if (ship.follow) {
            painter->setPen(boatPen(basePen, 2, Qt::red));
            painter->drawEllipse(QRect(QPoint(pixelPos.x() - kIconHalf, pixelPos.y() - kIconHalf),
                                       QPoint(pixelPos.x() + 18, pixelPos.y() + 18)));
        }
        painter->setRenderHint(QPainter::Antialiasing, false);
    }

    if (ship.showTrack && (ship.completeTrack || ship.tailSeconds > 0)) {
        painter->setPen(boatPen(basePen, ship.follow ? 2 : 1, ship.displayTrack->color));
        const int kept = m_older.anchor >= 0 && m_older.key.pathSize == trackPath.size()
            ? int(trackPath.size() - m_older.start)
            : 0;
        m_keptAhead = 0; // the painter's target may be another
        const bool drawn = !ship.completeTrack && m_pointFixes.size() == trackPath.size()
            ? m_line.paintWindow(painter, trackPath, m_pointFixes, lineCarry())
            : m_line.paint(painter, trackPath, m_lineVersion, kept);
        if (!drawn) {
            QPainterPath path;
            path.addPolygon(QPolygonF(trackPath));
            painter->drawPath(path);
        }
    }
}

bool BoatDrawing::leavesAliased(const Ship& ship)
{
    return ship.show && ship.hasFixes && ship.fixCount > 0 && ship.showIcon;
}

BoatDrawing::Band BoatDrawing::band(const Ship& ship, bool& aliased, const QPixmap& strip,
                                    HullPictures& pictures)
{
    // as paint() would draw the boat
    if (!ship.show || !ship.hasFixes || ship.fixCount <= 0)
        return Band::Nothing;
    const bool aliasedBefore = aliased;
    aliased = aliased || leavesAliased(ship);
    if (ship.follow)
        return Band::Painter; // its circle, and its line two pixels wide
    m_bandHull = ship.showIcon && m_hasIconKey;
    if (m_bandHull && !pictures.canBlend(strip, m_iconKey))
        return Band::Painter;
    m_bandLine = ship.showTrack && (ship.completeTrack || ship.tailSeconds > 0);
    if (m_bandLine) {
        const bool windowed = !ship.completeTrack && m_pointFixes.size() == trackPath.size();
        const bool lineAliased = ship.showIcon || aliasedBefore;
        if (!windowed || !lineAliased || ship.displayTrack->color.alpha() != 255)
            return Band::Painter;
    }
    return Band::Direct;
}

bool BoatDrawing::keepLine(const TrackLine::Target& target, quint64 placement)
{
    if (!m_bandLine)
        return true;
    if (placement != 0 && m_keptAhead == placement)
        return m_keptAheadOk;
    m_keptAhead = 0;
    return m_line.keepWindow(target, trackPath, m_pointFixes, lineCarry());
}

void BoatDrawing::keepAhead(const TrackLine::Target& target, quint64 placement)
{
    m_keptAhead = 0;
    if (!m_lineAhead || m_pointFixes.size() != trackPath.size())
        return;
    m_keptAheadOk = m_line.keepWindow(target, trackPath, m_pointFixes, lineCarry());
    m_keptAhead = placement;
}

TrackLine::Rows BoatDrawing::bandRows(const TrackLine::Target& target) const
{
    TrackLine::Rows rows;
    if (m_bandHull) {
        const int top = pixelPos.y() - kIconHalf + target.shift.y();
        rows.add({ top, top + 2 * kIconHalf - 1 });
    }
    if (m_bandLine) {
        const TrackLine::Rows line = m_line.windowRows();
        if (line.top <= line.bottom)
            rows.add({ line.top + target.shift.y(), line.bottom + target.shift.y() });
    }
    return rows;
}

int BoatDrawing::bandWork() const
{
    // a picture is blended row by row from a strip at hand, a line's pixels are scattered
    constexpr int kHullWork = 8 * kIconHalf;
    int work = m_bandHull ? kHullWork : 0;
    if (m_bandLine)
        work += m_line.windowPixelCount();
    return work;
}

void BoatDrawing::storeInBand(const Ship& ship, const DirectImage& band, int top, int bottom,
                              const TrackLine::Target& target,
                              const HullPictures& pictures) const
{
    // only what lies in the band's rows is read: each thread reads its own boats' pixels
    const QPoint corner = pixelPos - QPoint(kIconHalf, kIconHalf) + target.shift;
    if (m_bandHull && corner.y() <= bottom && corner.y() + 2 * kIconHalf > top)
        pictures.blendInto(band, corner, m_iconKey);
    if (m_bandLine
        && m_line.windowRows().meet(top - target.shift.y(), bottom - target.shift.y()))
        m_line.storeWindow(band, ship.displayTrack->color.rgb());
}
