/*
 * Matches boats against a search text by reducing the query and each field to the same kind of key
 * and looking for one inside the other.
 */
#include "race/fleetfilter.h"

#include "race/ship.h"

QString searchKey(const QString& text)
{
    // Decomposition splits an accented letter into its base and combining marks, which the loop
    // drops: Š becomes S plus a caron, then s.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QChar(0x00DF)) {
            out += QStringLiteral("ss");
            continue;
        }
        out += c.toCaseFolded();
    }
    // letters without a decomposition that readers still write plainly
    out.replace(QChar(0x0111), QLatin1Char('d')); // đ
    out.replace(QChar(0x0142), QLatin1Char('l')); // ł
    out.replace(QChar(0x00F8), QLatin1Char('o')); // ø
    return out;
}

bool shipMatches(const Ship& ship, const QString& query)
{
    // Trimmed first, so a query of spaces alone matches every boat.
    const QString key = searchKey(query.trimmed());
    if (key.isEmpty())
        return true;
    for (const QString* field : { &ship.name, &ship.skipper, &ship.team, &ship.startnr,
                                  &ship.klasse }) {
        if (searchKey(*field).contains(key))
            return true;
    }
    return false;
}
