#include "race/shiplabels.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The kept boxes by the cells of a grid over the boxes' extent: two boxes that overlap share
// a cell, so a box is compared with the kept boxes of its own cells only. A fleet's labels
// are a thousand boxes and more, and comparing each with every kept one took most of a step.
class TakenBoxes {
public:
    TakenBoxes(const QRectF& extent, int boxes)
        : m_left(extent.left())
        , m_top(extent.top())
    {
        // about one box per cell, at most a few thousand cells
        const int perAxis = std::clamp(int(std::sqrt(double(boxes))), 1, kMostCellsPerAxis);
        m_columns = perAxis;
        m_rows = perAxis;
        m_cellWidth = std::max(extent.width() / perAxis, 1.0);
        m_cellHeight = std::max(extent.height() / perAxis, 1.0);
        m_heads.assign(size_t(m_columns) * size_t(m_rows), -1);
        m_taken.reserve(size_t(boxes));
        m_links.reserve(size_t(boxes) * 2);
    }

    // Keeps the box unless it overlaps a kept one.
    bool take(const QRectF& box)
    {
        const QRectF area = box.normalized();
        const int c0 = column(area.left()), c1 = column(area.right());
        const int r0 = row(area.top()), r1 = row(area.bottom());
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                for (int l = m_heads[cell(c, r)]; l >= 0; l = m_links[size_t(l)].next) {
                    if (m_taken[size_t(m_links[size_t(l)].box)].intersects(box))
                        return false;
                }
            }
        }
        const int k = int(m_taken.size());
        m_taken.push_back(box);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                int& head = m_heads[cell(c, r)];
                m_links.push_back(Link { k, head });
                head = int(m_links.size()) - 1;
            }
        }
        return true;
    }

private:
    static constexpr int kMostCellsPerAxis = 64;
    int column(double x) const
    {
        if (m_columns == 1)
            return 0;
        return std::clamp(int(std::floor((x - m_left) / m_cellWidth)), 0, m_columns - 1);
    }
    int row(double y) const
    {
        if (m_rows == 1)
            return 0;
        return std::clamp(int(std::floor((y - m_top) / m_cellHeight)), 0, m_rows - 1);
    }
    size_t cell(int c, int r) const { return size_t(r) * size_t(m_columns) + size_t(c); }

    double m_left;
    double m_top;
    int m_columns = 1;
    int m_rows = 1;
    double m_cellWidth = 1.0;
    double m_cellHeight = 1.0;
    // each cell's kept boxes as a list through m_links, newest first
    struct Link {
        int box;
        int next;
    };
    std::vector<int> m_heads;
    std::vector<Link> m_links;
    std::vector<QRectF> m_taken;
};

bool finiteBox(const QRectF& box)
{
    return std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right())
        && std::isfinite(box.bottom());
}

} // namespace

QVector<bool> keepLabels(const QVector<QRectF>& boxes)
{
    QVector<bool> kept(boxes.size(), false);
    QRectF extent;
    bool finite = true;
    for (const QRectF& box : boxes) {
        finite = finite && finiteBox(box);
        extent |= box.normalized();
    }
    // boxes a grid cannot hold go in one cell: each against every kept one
    const bool grid = finite && finiteBox(extent);
    TakenBoxes taken(grid ? extent : QRectF(), grid ? int(boxes.size()) : 1);
    for (int i = 0; i < boxes.size(); ++i)
        kept[i] = taken.take(boxes.at(i));
    return kept;
}

const QVector<LabelChoice>& labelChoices()
{
    static const QVector<LabelChoice> choices {
        { LabelContent::NameAndSpeed, QStringLiteral("nameAndSpeed"),
          QStringLiteral("Name und Speed") },
        { LabelContent::Name, QStringLiteral("name"), QStringLiteral("Name") },
        { LabelContent::Speed, QStringLiteral("speed"), QStringLiteral("Speed") },
        { LabelContent::None, QStringLiteral("none"), QStringLiteral("Keine") },
    };
    return choices;
}

LabelContent labelContentForKey(const QString& key)
{
    for (const LabelChoice& choice : labelChoices()) {
        if (choice.key == key)
            return choice.content;
    }
    return LabelContent::NameAndSpeed;
}

QString labelContentKey(LabelContent content)
{
    for (const LabelChoice& choice : labelChoices()) {
        if (choice.content == content)
            return choice.key;
    }
    return labelChoices().first().key;
}

QString shortBoatName(const QString& name)
{
    const QString line = name.simplified();
    if (line.size() <= kShortNameLength)
        return line;
    // a whole first word where it leaves enough, else the name cut
    QString cut = line.left(kShortNameLength - 1);
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    if (space >= kShortNameLength / 2)
        cut.truncate(space);
    // a surrogate pair is not split
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut + QChar(0x2026);
}

QString speedText(double knots)
{
    if (!std::isfinite(knots))
        return QStringLiteral("– kn");
    // every label asks at every step: the locale is looked up once
    static const QLocale german(QLocale::German);
    QString number = german.toString(knots, 'f', 1);
    if (number.startsWith(QLatin1Char('-')) && std::abs(knots) < 0.05)
        number.remove(0, 1);
    return number + QStringLiteral(" kn");
}

QString labelText(LabelContent content, const QString& name, const QString& state)
{
    switch (content) {
    case LabelContent::NameAndSpeed: {
        const QString shortName = shortBoatName(name);
        return shortName.isEmpty() ? state : shortName + QStringLiteral("  ") + state;
    }
    case LabelContent::Name:
        return shortBoatName(name);
    case LabelContent::Speed:
        return state;
    case LabelContent::None:
        break;
    }
    return QString();
}

QRectF moveInside(const QRectF& box, const QRectF& area)
{
    QRectF moved = box;
    if (moved.right() > area.right())
        moved.moveRight(area.right());
    if (moved.left() < area.left())
        moved.moveLeft(area.left());
    if (moved.bottom() > area.bottom())
        moved.moveBottom(area.bottom());
    if (moved.top() < area.top())
        moved.moveTop(area.top());
    return moved;
}
