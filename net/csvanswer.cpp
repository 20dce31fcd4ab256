#include "net/csvanswer.h"

#include "app/version.h"
#include "store/nametext.h"

#include <QtNumeric>
#include <array>
#include <cmath>

namespace {

// Splits at every separator into `fields`; returns the number of fields, which may exceed
// N (then only the first N are filled). Empty fields count.
template <std::size_t N>
int splitFields(QStringView line, QChar separator, std::array<QStringView, N>& fields)
{
    int count = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = line.indexOf(separator, start);
        const QStringView field = line.sliced(start, (end < 0 ? line.size() : end) - start);
        if (static_cast<std::size_t>(count) < N)
            fields[count] = field;
        ++count;
        if (end < 0)
            return count;
        start = end + 1;
    }
}

} // namespace

QString fleetPath(int eventId, int taskId)
{
    return QStringLiteral("/neuest/api/getBoats.php?rg=%1&wf=%2&csv=1").arg(eventId).arg(taskId);
}

QString racePath(int eventId, int taskId)
{
    return QStringLiteral("/neuest/api/race.php?rg=%1&wf=%2").arg(eventId).arg(taskId);
}

std::optional<RaceAnswer> parseRaceAnswer(const QByteArray& body)
{
    const QString text = decodeAnswer(body);
    const QList<QStringView> lines = answerLines(text);
    if (lines.size() != 1)
        return std::nullopt;
    const QList<QStringView> fields = lines.first().split(QLatin1Char('|'));
    if (fields.size() != 3)
        return std::nullopt;
    bool cut = false;
    RaceAnswer race { boundedName(fields.at(0).trimmed(), &cut).trimmed(),
                      parseInt32(fields.at(1)), parseInt32(fields.at(2)), false };
    race.nameCut = cut;
    if (race.name.isEmpty() || race.von <= 0 || race.bis <= race.von)
        return std::nullopt;
    return race;
}

QString positionPath(int eventId, int taskId, int boatId, int since)
{
    return QStringLiteral("/neuest/api/getPosition.php?rg=%1&wf=%2&bo=%3&h=5&la=%4&csv=1")
        .arg(eventId)
        .arg(taskId)
        .arg(boatId)
        .arg(since);
}

QString decodeAnswer(const QByteArray& body) { return QString::fromLocal8Bit(body); }

QList<QStringView> answerLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        qsizetype length = end - start;
        // as with QTextStream::readLine, a lone CR is data unless it ends the whole text
        if (length > 0 && text.at(end - 1) == u'\r')
            --length;
        lines.append(text.sliced(start, length));
        start = end + 1;
    }
    return lines;
}

int parseInt32(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return 0;
    bool negative = false;
    if (text.front() == u'+' || text.front() == u'-') {
        negative = text.front() == u'-';
        text = text.sliced(1);
        if (text.isEmpty())
            return 0;
    }
    constexpr qint64 kLimit = qint64(2147483647) + 1; // magnitude of INT_MIN
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
        if (value > kLimit)
            return 0;
    }
    if (negative)
        return static_cast<int>(-value);
    return value == kLimit ? 0 : static_cast<int>(value);
}

double parseDecimal(QStringView text)
{
    return readDecimal(text).value_or(0.0);
}

std::optional<double> readDecimal(QStringView text)
{
    // Fast path for the usual "-43.514450": a mantissa below 2^53 and a power of ten up to
    // 1e22 are exact doubles, so their quotient is as correctly rounded as toDouble's.
    static constexpr double kPowersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+'))
        ++i;
    quint64 mantissa = 0;
    int digits = 0;
    int decimals = -1; // -1: no point seen yet
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            mantissa = mantissa * 10 + (c - u'0');
            ++digits;
            if (decimals >= 0)
                ++decimals;
        } else if (c == u'.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    if (i == text.size() && digits > 0 && digits <= 15 && decimals <= 22) {
        const double value = double(mantissa) / kPowersOfTen[decimals < 0 ? 0 : decimals];
        return negative ? -value : value;
    }

    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !qIsFinite(value))
        return std::nullopt;
    return value;
}

PositionLine parsePositionLine(QStringView line)
{
    std::array<QStringView, 5> f;
    PositionLine out;
    if (splitFields(line, u';', f) != 5)
        return out;
    // a time that is not a positive whole number would be stored as 1970 and asked again
    out.time = parseInt32(f[2]);
    if (out.time <= 0) {
        out.time = 0;
        return out;
    }
    // an impossible position would be drawn at 0°N 0°E or beyond the poles
    const std::optional<double> lat = readDecimal(f[0]);
    const std::optional<double> lng = readDecimal(f[1]);
    if (!lat || !lng || std::abs(*lat) > 90.0 || std::abs(*lng) > 180.0) {
        out.time = 0;
        return out;
    }
    out.lat = *lat;
    out.lng = *lng;
    // a course that is not one leaves the fix without a course of its own
    const std::optional<double> course = readDecimal(f[3]);
    out.course = course && *course >= 0.0 && *course <= 360.0 ? std::fmod(*course, 360.0)
                                                               : kNoOwnCourse;
    out.extra = parseDecimal(f[4]);
    out.ok = true;
    return out;
}

FleetLine parseFleetLine(QStringView line)
{
    std::array<QStringView, 10> f;
    FleetLine out;
    if (splitFields(line, u'|', f) != 10)
        return out;
    // a boat or race numbered 0 or less would be stored under an id no request can use
    const int id = parseInt32(f[1]);
    const int eventId = parseInt32(f[9]);
    if (id <= 0 || eventId <= 0)
        return out;
    bool cut[5] = {};
    out.klasse = boundedName(f[0], &cut[0]);
    out.id = id;
    out.startnr = boundedName(f[3], &cut[1]);
    out.name = boundedName(f[4], &cut[2]);
    out.team = boundedName(f[5], &cut[3]);
    out.skipper = boundedName(f[6], &cut[4]);
    out.namesCut = cut[0] || cut[1] || cut[2] || cut[3] || cut[4];
    out.farbe = f[7].toString();
    out.eventId = eventId;
    out.ok = true;
    return out;
}

namespace {

template<typename Line>
QList<Line> parseAnswer(const QByteArray& body, Line (*parseLine)(QStringView))
{
    const QString text = decodeAnswer(body);
    const QList<QStringView> lines = answerLines(text);
    QList<Line> out;
    out.reserve(lines.size());
    for (const QStringView line : lines)
        out.append(parseLine(line));
    return out;
}

} // namespace

QList<PositionLine> parsePositionAnswer(const QByteArray& body)
{
    return parseAnswer(body, &parsePositionLine);
}

QList<FleetLine> parseFleetAnswer(const QByteArray& body)
{
    return parseAnswer(body, &parseFleetLine);
}

bool offersOtherVersion(const QByteArray& body)
{
    const QString text = decodeAnswer(body);
    for (const QStringView line : answerLines(text)) {
        if (line != kVersionString)
            return true;
    }
    return false;
}
