/*
 * Guards text fields against being run as formulas, takes that guard off again, and quotes fields
 * for CSV. The guard goes on before the quotes, so a reader has to undo the quoting first.
 */
#include "race/csvtext.h"

namespace {

bool startsLikeFormula(const QString& text)
{
    static const QString leading = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && leading.contains(text.front());
}

} // namespace

QString formulaSafe(const QString& text)
{
    return startsLikeFormula(text) ? QLatin1Char('\'') + text : text;
}

QString withoutFormulaGuard(const QString& text)
{
    // Only an apostrophe before a formula character comes off: '=A1 becomes =A1, while 'Hara
    // stays.
    return text.startsWith(QLatin1Char('\'')) && startsLikeFormula(text.mid(1)) ? text.mid(1)
                                                                                : text;
}

QString csvTextField(const QString& text)
{
    const QString safe = formulaSafe(text);
    if (!safe.contains(QLatin1Char(',')) && !safe.contains(QLatin1Char('"'))
        && !safe.contains(QLatin1Char('\n')) && !safe.contains(QLatin1Char('\r')))
        return safe;
    QString quoted = safe;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
