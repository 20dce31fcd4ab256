#include "race/shiplabels.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

QVector<bool> keepLabels(const QVector<QRectF>& boxes)
{
    QVector<bool> kept(boxes.size(), false);
    QVector<QRectF> taken;
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF& box = boxes.at(i);
        const bool free = std::none_of(taken.cbegin(), taken.cend(),
                                       [&box](const QRectF& t) { return t.intersects(box); });
        if (free) {
            kept[i] = true;
            taken.append(box);
        }
    }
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
