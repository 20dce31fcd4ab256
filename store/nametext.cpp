/*
 * Strips control characters from names and cuts them to kMaxNameLength UTF-16 units, or tells why
 * a given name would not pass unchanged.
 */
#include "store/nametext.h"

#include <algorithm>

namespace {

// Line and paragraph separators (U+2028, U+2029) break a line too but have Unicode categories of
// their own, so testing for control alone would miss them.
bool isControl(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

} // namespace

QString boundedName(QStringView text, bool* changed)
{
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), kMaxNameLength));
    bool cut = false;
    for (const QChar c : text) {
        if (isControl(c)) {
            cut = true;
            continue;
        }
        // Tested before the append, so a text of exactly 100 characters is not reported as cut.
        if (out.size() >= kMaxNameLength) {
            cut = true;
            break;
        }
        out.append(c);
    }
    // never half a surrogate pair at the cut
    if (cut && !out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    if (changed)
        *changed = cut;
    return out;
}

QString boundedName(const QString& text, bool* changed)
{
    if (text.size() <= kMaxNameLength
        && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c); })) {
        if (changed)
            *changed = false;
        return text;
    }
    // The explicit view picks the other overload; passing text would call this one again.
    return boundedName(QStringView(text), changed);
}

QString nameProblem(QStringView text)
{
    for (const QChar c : text) {
        if (isControl(c))
            return QStringLiteral("holds a control character (U+%1)")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    if (text.size() > kMaxNameLength)
        return QStringLiteral("is longer than %1 characters").arg(kMaxNameLength);
    return QString();
}
