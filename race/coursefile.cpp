#include "race/coursefile.h"

#include "race/csvtext.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {

CourseFile failure(int line, const QString& text)
{
    CourseFile file;
    file.errorLine = line;
    file.error = text;
    return file;
}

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
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A coordinate in range, or a problem text.
QString readCoordinate(const QString& text, const QString& what, double limit, double* value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    if (!ok)
        return QStringLiteral("%1 „%2“ ist keine Zahl").arg(what, text);
    if (*value < -limit || *value > limit)
        return QStringLiteral("%1 %2 liegt außerhalb von ±%3").arg(what, text).arg(limit);
    return {};
}

QString readPoint(const QString& latText, const QString& lngText, double* lat, double* lng)
{
    QString problem = readCoordinate(latText, QStringLiteral("Breite"), 90.0, lat);
    if (problem.isEmpty())
        problem = readCoordinate(lngText, QStringLiteral("Länge"), 180.0, lng);
    return problem;
}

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

GateSpec markSpec(const QString& name, double lat, double lng, double radiusNm)
{
    GateSpec spec = gateSpec(name, lat, lng, lat, lng);
    spec.markRadiusNm = radiusNm;
    return spec;
}

struct GpxPoint {
    QString name;
    QString type;
    double lat = 0.0;
    double lng = 0.0;
    int line = 0;
};

QString baseName(const QString& name)
{
    return name.left(name.size() - 2).trimmed();
}

bool endsWithSide(const QString& name, QChar side)
{
    return name.size() > 2 && name.at(name.size() - 2) == QLatin1Char(' ')
        && name.at(name.size() - 1).toUpper() == side;
}

} // namespace

QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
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

CourseFile parseCourseCsv(const QByteArray& data, double markRadiusNm)
{
    CourseFile file;
    bool firstLine = true;
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QString line = lines.at(i).trimmed();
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
        if (fields.size() != 3 && fields.size() != 5 && fields.size() != 6)
            return failure(number,
                           QStringLiteral("%1 Felder, erwartet sind Name, Breite, Länge und für "
                                          "ein Tor Breite und Länge des zweiten Endes")
                               .arg(fields.size()));
        if (fields.at(0).isEmpty())
            return failure(number, QStringLiteral("das Tor hat keinen Namen"));
        double lat1 = 0.0;
        double lng1 = 0.0;
        QString problem = readPoint(fields.at(1), fields.at(2), &lat1, &lng1);
        if (!problem.isEmpty())
            return failure(number, problem);
        const bool mark = fields.size() == 3 || (fields.at(3).isEmpty() && fields.at(4).isEmpty());
        if (mark) {
            double radius = markRadiusNm;
            if (fields.size() == 6 && !fields.at(5).isEmpty()) {
                bool ok = false;
                radius = fields.at(5).toDouble(&ok);
                if (!ok || radius <= 0.0)
                    return failure(number, QStringLiteral("Abstand „%1“ ist keine positive Zahl")
                                               .arg(fields.at(5)));
            }
            file.gates.append(markSpec(fields.at(0), lat1, lng1, radius));
            continue;
        }
        if (fields.size() == 6 && !fields.at(5).isEmpty())
            return failure(number, QStringLiteral("ein Abstand gilt nur für eine Marke"));
        double lat2 = 0.0;
        double lng2 = 0.0;
        problem = readPoint(fields.at(3), fields.at(4), &lat2, &lng2);
        if (!problem.isEmpty())
            return failure(number, problem);
        file.gates.append(gateSpec(fields.at(0), lat1, lng1, lat2, lng2));
    }
    if (file.gates.isEmpty())
        return failure(0, QStringLiteral("Die Datei enthält kein Tor."));
    return file;
}

CourseFile parseCourseGpx(const QByteArray& data, double markRadiusNm)
{
    QXmlStreamReader xml(data);
    QList<GpxPoint> route;
    QList<GpxPoint> waypoints;
    bool inFirstRoute = false;
    bool routeSeen = false;
    GpxPoint* current = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto element = xml.name();
            if (element == QLatin1String("rte")) {
                inFirstRoute = !routeSeen;
                routeSeen = true;
            } else if (element == QLatin1String("rtept") || element == QLatin1String("wpt")) {
                GpxPoint point;
                point.line = int(xml.lineNumber());
                const QString problem
                    = readPoint(xml.attributes().value(QLatin1String("lat")).toString(),
                                xml.attributes().value(QLatin1String("lon")).toString(),
                                &point.lat, &point.lng);
                if (!problem.isEmpty())
                    return failure(point.line, problem);
                if (element == QLatin1String("wpt")) {
                    waypoints.append(point);
                    current = &waypoints.last();
                } else if (inFirstRoute) {
                    route.append(point);
                    current = &route.last();
                } else {
                    current = nullptr;
                }
            } else if (current && element == QLatin1String("name")) {
                current->name = xml.readElementText().simplified(); // a label: one line
            } else if (current && element == QLatin1String("type")) {
                current->type = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement()) {
            const auto element = xml.name();
            if (element == QLatin1String("rte"))
                inFirstRoute = false;
            else if (element == QLatin1String("rtept") || element == QLatin1String("wpt"))
                current = nullptr;
        }
    }
    if (xml.hasError())
        return failure(int(xml.lineNumber()),
                       QStringLiteral("kein lesbares GPX: %1").arg(xml.errorString()));

    CourseFile file;
    if (!route.isEmpty()) {
        for (int i = 0; i < route.size(); ++i) {
            const GpxPoint& first = route.at(i);
            const QString name = first.name.isEmpty() ? QStringLiteral("Tor %1").arg(file.gates.size() + 1)
                                                      : first.name;
            if (first.type.compare(QLatin1String("mark"), Qt::CaseInsensitive) == 0) {
                file.gates.append(markSpec(name, first.lat, first.lng, markRadiusNm));
                continue;
            }
            if (i + 1 >= route.size())
                return failure(first.line, QStringLiteral("Tor „%1“ hat kein zweites Ende").arg(name));
            const GpxPoint& second = route.at(++i);
            file.gates.append(gateSpec(endsWithSide(name, QLatin1Char('A')) ? baseName(name) : name,
                                       first.lat, first.lng, second.lat, second.lng));
        }
        return file;
    }

    // wpt pairs: the gate stands where its A end stands in the file
    QHash<QString, int> pending; // base name -> index of a gate still missing its B end
    QHash<QString, int> pendingLine;
    for (const GpxPoint& point : std::as_const(waypoints)) {
        if (point.name.isEmpty())
            return failure(point.line, QStringLiteral("Wegpunkt ohne Namen"));
        if (endsWithSide(point.name, QLatin1Char('A'))) {
            const QString base = baseName(point.name);
            if (pending.contains(base))
                return failure(point.line, QStringLiteral("„%1“ kommt zweimal vor").arg(point.name));
            pending.insert(base, int(file.gates.size()));
            pendingLine.insert(base, point.line);
            file.gates.append(gateSpec(base, point.lat, point.lng, 0.0, 0.0));
        } else if (endsWithSide(point.name, QLatin1Char('B'))) {
            const QString base = baseName(point.name);
            if (!pending.contains(base))
                return failure(point.line,
                               QStringLiteral("„%1“ ohne „%2 A“ davor").arg(point.name, base));
            GateSpec& gate = file.gates[pending.take(base)];
            gate.lat2 = point.lat;
            gate.lng2 = point.lng;
        } else {
            file.gates.append(markSpec(point.name, point.lat, point.lng, markRadiusNm));
        }
    }
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        return failure(pendingLine.value(it.key()),
                       QStringLiteral("„%1 A“ ohne „%1 B“").arg(it.key()));
    if (file.gates.isEmpty())
        return failure(0, QStringLiteral("Die Datei enthält kein Tor."));
    return file;
}

CourseFile parseCourseFile(const QByteArray& data, double markRadiusNm)
{
    if (data.trimmed().startsWith('<'))
        return parseCourseGpx(data, markRadiusNm);
    return parseCourseCsv(data, markRadiusNm);
}

QByteArray courseCsv(const QList<GateSpec>& gates)
{
    const auto number = [](double value) { return QString::number(value, 'f', 6); };
    QString text = QStringLiteral("name,lat1,lng1,lat2,lng2\n");
    for (const GateSpec& spec : gates) {
        const GateGeometry g = gateGeometry(spec);
        // one arg() for all fields: a "%1" in a name must stay text
        if (spec.markRadiusNm > 0.0) {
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
