/*
 * Turns the bytes of a course file into a list of gates and writes such a list back as CSV.
 * Control runs from readCourseFile, which bounds the size, to parseCourseFile, which chooses GPX
 * or CSV by the first character that is not blank. Problems travel as return values: a CourseFile
 * with its error set and no gates, so callers get a whole course or none. The functions in
 * courseparts check coordinates, distances and names and build the gates; the GPX reader uses them
 * too, so both formats keep the same limits.
 */
#include "race/coursefile.h"

#include "race/courseparts.h"
#include "race/csvtext.h"
#include "store/nametext.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace courseparts {

CourseFile failure(int line, const QString& text)
{
    CourseFile file;
    file.errorLine = line;
    file.error = text;
    return file;
}

QByteArray withoutBom(const QByteArray& data)
{
    return data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
}

int firstNonUtf8Line(const QByteArray& data)
{
    // Stateless makes a sequence cut off at the end of the data an error instead of something to
    // be continued by a later call.
    QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = whole(data); // decoding is lazy: only a QString runs it
    if (!whole.hasError())
        return 0;
    int number = 1;
    // The data is decoded line by line only once it is known to be bad. With start equal to the
    // size, the last round looks at the empty rest after a final line break.
    for (qsizetype start = 0; start <= data.size(); ++number) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QStringDecoder line(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = line(QByteArrayView(data).sliced(start, end - start));
        if (line.hasError())
            return number;
        start = end + 1;
    }
    return 0;
}

QString notUtf8()
{
    return QStringLiteral("keine UTF-8-Zeichen");
}

// Only whether nameProblem objects counts here; its text is replaced by a German one that names
// the limit.
QString gateNameProblem(const QString& name)
{
    if (nameProblem(name).isEmpty())
        return {};
    return QStringLiteral("der Name ist länger als %1 Zeichen oder enthält Steuerzeichen")
        .arg(kMaxNameLength);
}

QString tooManyGates()
{
    return QStringLiteral("mehr als %1 Tore").arg(kCourseMaxGates);
}

namespace {

// A finite number within ±limit, or a problem text.
QString readCoordinate(const QString& text, const QString& what, double limit, double* value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    // "nan" and "inf" read as numbers
    if (!ok || !std::isfinite(*value))
        return QStringLiteral("%1 „%2“ ist keine Zahl").arg(what, text);
    if (*value < -limit || *value > limit)
        return QStringLiteral("%1 %2 liegt außerhalb von ±%3").arg(what, text).arg(limit);
    return {};
}

// Leaves markRadiusNm alone; appendMark sets it afterwards, and a radius above 0 is what tells a
// mark from a line.
GateSpec gateSpec(const QString& name, double lat1, double lng1, double lat2, double lng2)
{
    GateSpec spec;
    spec.name = name;
    spec.useMidpoint = true;
    spec.lat1 = lat1;
    spec.lng1 = lng1;
    spec.lat2 = lat2;
    spec.lng2 = lng2;
    return spec;
}

// Closer than a metre: written twice, rounded differently.
bool onePoint(double lat1, double lng1, double lat2, double lng2)
{
    // The distance is in kilometres. Latitudes 0.000001° apart are about 0.11 m from each other
    // and count as one point; 0.00001° is about 1.1 m and makes two.
    return geoDistance(LatLng { lat1, lng1 }, LatLng { lat2, lng2 }) < 0.001;
}

} // namespace

// The longitude is read only when the latitude was good, so the first problem is the one reported.
QString readPoint(const QString& latText, const QString& lngText, double* lat, double* lng)
{
    QString problem = readCoordinate(latText, QStringLiteral("Breite"), 90.0, lat);
    if (problem.isEmpty())
        problem = readCoordinate(lngText, QStringLiteral("Länge"), 180.0, lng);
    return problem;
}

// Zero is refused because a radius of 0 means a gate with two ends.
QString readDistance(const QString& text, double* nm)
{
    bool ok = false;
    *nm = text.toDouble(&ok);
    if (!ok || !std::isfinite(*nm) || *nm <= 0.0 || *nm > kMaxMarkRadiusNm)
        return QStringLiteral("Abstand „%1“ ist keine positive Zahl bis %2 sm")
            .arg(text)
            .arg(kMaxMarkRadiusNm);
    return {};
}

// A gate whose ends fall together becomes a mark at its first end. It has no distance of its own,
// so setMarkDistance reaches it later.
void appendGate(CourseFile& file, const QString& name, double lat1, double lng1, double lat2,
                double lng2, double markRadiusNm)
{
    if (onePoint(lat1, lng1, lat2, lng2))
        appendMark(file, name, lat1, lng1, std::nullopt, markRadiusNm);
    else
        file.gates.append(gateSpec(name, lat1, lng1, lat2, lng2));
}

void appendMark(CourseFile& file, const QString& name, double lat, double lng,
                std::optional<double> distanceNm, double markRadiusNm)
{
    // Must come before the append: the present size is the index the new mark will get.
    if (!distanceNm)
        file.marksWithoutDistance.append(int(file.gates.size()));
    GateSpec spec = gateSpec(name, lat, lng, lat, lng);
    spec.markRadiusNm = distanceNm.value_or(markRadiusNm);
    file.gates.append(spec);
}

// For gates whose second end was filled in after they were appended. Entries that already have a
// radius are skipped, which also keeps a mark from being recorded twice.
void collapseGates(CourseFile& file, double markRadiusNm)
{
    for (int k = 0; k < file.gates.size(); ++k) {
        GateSpec& gate = file.gates[k];
        if (gate.markRadiusNm > 0.0 || !onePoint(gate.lat1, gate.lng1, gate.lat2, gate.lng2))
            continue;
        gate.markRadiusNm = markRadiusNm;
        gate.lat2 = gate.lat1;
        gate.lng2 = gate.lng1;
        file.marksWithoutDistance.append(k);
    }
    // Collapsed gates are recorded behind the marks appended earlier: a mark at 2 and a collapsed
    // gate at 0 give 2, 0, sorted to 0, 2.
    std::sort(file.marksWithoutDistance.begin(), file.marksWithoutDistance.end());
}

} // namespace courseparts

using namespace courseparts;

namespace {

// The formula guard goes on before the quoting, since parseCourseCsv unquotes first and removes
// the guard after.
QString quotedName(const QString& label)
{
    // a line break would end the line of the gate
    QString name = formulaSafe(label);
    name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // unquoted, a leading '#' would make the line a comment
    if (!name.contains(QLatin1Char(',')) && !name.contains(QLatin1Char('"'))
        && !name.startsWith(QLatin1Char('#')))
        return name;
    QString text = name;
    // The name Tor "A", Nord is written as "Tor ""A"", Nord", which csvFields turns back.
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Walks the line once with a flag for being inside quotes, where commas are plain text. The last
// field is added after the loop, so even an empty line gives one field. A quote left open takes
// the rest of the line into its field.
QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // The doubled quote must be tested before the single one, which would end the quoted
            // part.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field.trimmed();
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field.trimmed();
    return fields;
}

QString CourseFile::message() const
{
    return errorLine > 0 ? QStringLiteral("Zeile %1: %2").arg(errorLine).arg(error) : error;
}

// The indexes are positions in gates, so they hold only while gates keeps its order.
void CourseFile::setMarkDistance(double nm)
{
    for (int k : std::as_const(marksWithoutDistance))
        gates[k].markRadiusNm = nm;
}

CourseFile parseCourseCsv(const QByteArray& raw, double markRadiusNm)
{
    const QByteArray data = withoutBom(raw);
    // Checked up front, because fromUtf8 would quietly put replacement characters into the names.
    if (const int line = firstNonUtf8Line(data))
        return failure(line, notUtf8());
    CourseFile file;
    bool firstLine = true;
    int number = 0;
    // line by line: a file of line breaks must not become millions of strings
    for (qsizetype start = 0; start <= data.size();) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        // Counts skipped lines too, so that a reported number matches what an editor shows.
        ++number;
        // Trimming also removes the '\r' of Windows line ends.
        const QString line = QString::fromUtf8(data.constData() + start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList fields = csvFields(line);
        fields[0] = withoutFormulaGuard(fields.at(0));
        // only the first line may be the header: a gate may be called "Name"
        const bool header = firstLine
            && fields.first().compare(QLatin1String("name"), Qt::CaseInsensitive) == 0;
        firstLine = false;
        if (header)
            continue;
        if (file.gates.size() >= kCourseMaxGates)
            return failure(number, tooManyGates());
        if (fields.size() != 3 && fields.size() != 5 && fields.size() != 6)
            return failure(number,
                           QStringLiteral("%1 Felder, erwartet sind Name, Breite, Länge und für "
                                          "ein Tor Breite und Länge des zweiten Endes")
                               .arg(fields.size()));
        if (fields.at(0).isEmpty())
            return failure(number, QStringLiteral("das Tor hat keinen Namen"));
        if (const QString trouble = gateNameProblem(fields.at(0)); !trouble.isEmpty())
            return failure(number, trouble);
        double lat1 = 0.0;
        double lng1 = 0.0;
        QString problem = readPoint(fields.at(1), fields.at(2), &lat1, &lng1);
        if (!problem.isEmpty())
            return failure(number, problem);
        std::optional<double> distance;
        // An empty sixth field is the same as none: the mark takes the default distance.
        if (fields.size() == 6 && !fields.at(5).isEmpty()) {
            double nm = 0.0;
            problem = readDistance(fields.at(5), &nm);
            if (!problem.isEmpty())
                return failure(number, problem);
            distance = nm;
        }
        // "name,54,10,," is a mark as well. With only one of the two fields empty the line goes on
        // to readPoint, which refuses the empty text.
        const bool mark = fields.size() == 3 || (fields.at(3).isEmpty() && fields.at(4).isEmpty());
        if (mark) {
            appendMark(file, fields.at(0), lat1, lng1, distance, markRadiusNm);
            continue;
        }
        double lat2 = 0.0;
        double lng2 = 0.0;
        problem = readPoint(fields.at(3), fields.at(4), &lat2, &lng2);
        if (!problem.isEmpty())
            return failure(number, problem);
        if (distance) {
            // Two ends together with a distance pass only if they are one point by onePoint's
            // measure.
            if (!onePoint(lat1, lng1, lat2, lng2))
                return failure(number, QStringLiteral("ein Abstand gilt nur für eine Marke"));
            appendMark(file, fields.at(0), lat1, lng1, distance, markRadiusNm);
            continue;
        }
        appendGate(file, fields.at(0), lat1, lng1, lat2, lng2, markRadiusNm);
    }
    if (file.gates.isEmpty())
        return failure(0, QStringLiteral("Die Datei enthält kein Tor."));
    return file;
}

CourseFile parseCourseFile(const QByteArray& raw, double markRadiusNm)
{
    const QByteArray data = withoutBom(raw);
    // Trimming serves the look at the first character only; the parser gets the data with its
    // leading lines, so line numbers stay right.
    if (data.trimmed().startsWith('<'))
        return parseCourseGpx(data, markRadiusNm);
    return parseCourseCsv(data, markRadiusNm);
}

CourseFile readCourseFile(QFile& file, double markRadiusNm)
{
    const auto tooLarge = [] {
        return failure(0, QStringLiteral("Die Datei ist größer als %1 MB.")
                              .arg(kCourseFileMaxBytes / (1024 * 1024)));
    };
    // a device or a pipe tells no size: read one byte more than allowed and look
    if (!file.isSequential() && file.size() > kCourseFileMaxBytes)
        return tooLarge();
    // The extra byte shows the excess: 10485761 bytes read means the file is too large, 10485760
    // is still allowed.
    const QByteArray data = file.read(kCourseFileMaxBytes + 1);
    // Tested before parsing, or a read that broke off could pass for a shorter course.
    if (file.error() != QFileDevice::NoError)
        return failure(0, QStringLiteral("Die Datei kann nicht gelesen werden: %1")
                              .arg(file.errorString()));
    if (data.size() > kCourseFileMaxBytes)
        return tooLarge();
    return parseCourseFile(data, markRadiusNm);
}

QByteArray courseCsv(const QList<GateSpec>& gates)
{
    // Six decimals are steps of about 0.11 m in latitude, finer than the metre onePoint works
    // with.
    const auto number = [](double value) { return QString::number(value, 'f', 6); };
    // The header also protects a first gate called "name", which would otherwise be skipped as the
    // header.
    QString text = QStringLiteral("name,lat1,lng1,lat2,lng2\n");
    for (const GateSpec& spec : gates) {
        const GateGeometry g = gateGeometry(spec);
        // one arg() for all fields: a "%1" in a name must stay text
        if (spec.markRadiusNm > 0.0) {
            // The two empty fields stand for the missing second end and keep the distance in sixth
            // place.
            text += QStringLiteral("%1,%2,%3,,,%4\n")
                        .arg(quotedName(spec.name), number(g.first.lat), number(g.first.lng),
                             QString::number(spec.markRadiusNm));
        } else {
            text += QStringLiteral("%1,%2,%3,%4,%5\n")
                        .arg(quotedName(spec.name), number(g.first.lat), number(g.first.lng),
                             number(g.second.lat), number(g.second.lng));
        }
    }
    return text.toUtf8();
}
