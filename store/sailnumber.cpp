#include "store/sailnumber.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The run of digits or of other characters starting at `from`.
QStringView chunkAt(QStringView text, qsizetype from)
{
    const bool digits = isDigit(text.at(from));
    qsizetype end = from + 1;
    while (end < text.size() && isDigit(text.at(end)) == digits)
        ++end;
    return text.mid(from, end - from);
}

// <0, 0, >0 for two runs of digits of any length, by value; fewer leading zeros first
int compareNumbers(QStringView a, QStringView b)
{
    QStringView x = a;
    QStringView y = b;
    while (x.size() > 1 && x.front() == u'0')
        x = x.mid(1);
    while (y.size() > 1 && y.front() == u'0')
        y = y.mid(1);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    if (const int c = x.compare(y))
        return c;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

bool sailNumberLess(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView x = chunkAt(a, i);
        const QStringView y = chunkAt(b, j);
        int c = 0;
        if (isDigit(x.front()) && isDigit(y.front()))
            c = compareNumbers(x, y);
        else
            c = x.compare(y, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        i += x.size();
        j += y.size();
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    // equal but for case: a fixed order all the same
    return a.compare(b) < 0;
}
