// GPX course files: the route or waypoints of a GPS program, or our own export.
#include "race/coursefile.h"
#include "race/courseparts.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace courseparts;

namespace {

// A route point or waypoint as collected during the XML pass. Gates are built from these only
// after the whole document has been read.
struct GpxPoint {
    QString name;
    double lat = 0.0;
    double lng = 0.0;
    int line = 0;
    // from our export's extension
    bool described = false;
    bool gate = false;
    double lat2 = 0.0; // the gate's ends; lat, lng hold the first
    double lng2 = 0.0;
    std::optional<double> distanceNm;
};

// Expects a name that endsWithSide accepted: "Start A" gives "Start".
QString baseName(const QString& name)
{
    return name.left(name.size() - 2).trimmed();
}

// The side letter may be small, so "Start b" matches 'B'. At least one character must stand before
// the blank and the letter, so " A" alone does not match.
bool endsWithSide(const QString& name, QChar side)
{
    return name.size() > 2 && name.at(name.size() - 2) == QLatin1Char(' ')
        && name.at(name.size() - 1).toUpper() == side;
}

// XML may declare another encoding, which the reader then decodes.
bool declaresOtherEncoding(const QByteArray& data)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    // Only the text up to the first '>' is searched. Without a '>' that text is empty, nothing
    // matches and the data is held to UTF-8, as it is when no encoding is declared.
    const QRegularExpressionMatch match
        = declaration.match(QString::fromLatin1(data.left(data.indexOf('>') + 1)));
    return match.hasMatch()
        && match.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0;
}

bool isGpxElement(const QXmlStreamReader& xml)
{
    // files without a namespace are common enough
    const auto uri = xml.namespaceUri();
    // Comparing only the beginning lets the namespaces of GPX 1.0 and 1.1 both pass.
    return uri.isEmpty() || uri.startsWith(QLatin1String("http://www.topografix.com/GPX/"));
}

// Our export's <gate/> or <mark/> on the point; a problem text when it is unreadable.
QString readExtension(const QXmlStreamReader& xml, GpxPoint* point)
{
    // For a gate, the first end replaces the point's own position, which stood at the centre; a
    // mark keeps its position. A missing attribute reads as empty text and so comes back as a
    // problem.
    const QXmlStreamAttributes a = xml.attributes();
    point->described = true;
    if (xml.name() == QLatin1String("gate")) {
        point->gate = true;
        QString problem = readPoint(a.value(QLatin1String("lat1")).toString(),
                                    a.value(QLatin1String("lon1")).toString(), &point->lat,
                                    &point->lng);
        if (problem.isEmpty())
            problem = readPoint(a.value(QLatin1String("lat2")).toString(),
                                a.value(QLatin1String("lon2")).toString(), &point->lat2,
                                &point->lng2);
        return problem;
    }
    double nm = 0.0;
    const QString problem = readDistance(a.value(QLatin1String("distance_nm")).toString(), &nm);
    point->distanceNm = nm;
    return problem;
}

// The course from a route's or a waypoint list's points, in their order.
CourseFile courseFromPoints(const QList<GpxPoint>& points, bool route, double markRadiusNm)
{
    CourseFile file;
    QHash<QString, int> pending; // base name -> index of a gate still missing its B end
    QHash<QString, int> pendingLine;
    for (const GpxPoint& point : points) {
        // A described point is never paired by name, even if it is called "... B".
        const bool secondEnd = !point.described && endsWithSide(point.name, QLatin1Char('B'));
        // A B end completes a gate already counted, so it must pass at the limit: the A end of
        // gate 1000 brings the size to 1000, and its B end still has to be read.
        if (!secondEnd && file.gates.size() >= kCourseMaxGates)
            return failure(point.line, tooManyGates());
        if (point.name.isEmpty() && !route)
            return failure(point.line, QStringLiteral("Wegpunkt ohne Namen"));
        if (const QString trouble = gateNameProblem(point.name); !trouble.isEmpty())
            return failure(point.line, trouble);
        // Only route points get here without a name. With two gates read so far, the next is
        // called "Marke 3".
        const QString name = point.name.isEmpty()
            ? QStringLiteral("Marke %1").arg(file.gates.size() + 1)
            : point.name;
        if (point.gate) {
            appendGate(file, name, point.lat, point.lng, point.lat2, point.lng2, markRadiusNm);
        } else if (secondEnd) {
            const QString base = baseName(name);
            if (!pending.contains(base))
                return failure(point.line, QStringLiteral("„%1“ ohne „%2 A“ davor").arg(name, base));
            // Taking the entry out makes a second B end with this name fail, and lets a later A
            // end open a new gate under it.
            GateSpec& gate = file.gates[pending.take(base)];
            gate.lat2 = point.lat;
            gate.lng2 = point.lng;
        } else if (!point.described && endsWithSide(name, QLatin1Char('A'))) {
            // the gate stands where its A end stands
            const QString base = baseName(name);
            if (pending.contains(base))
                return failure(point.line, QStringLiteral("„%1“ kommt zweimal vor").arg(name));
            pending.insert(base, int(file.gates.size()));
            pendingLine.insert(base, point.line);
            // Both ends stand at A until the B end arrives.
            file.gates.append(GateSpec { base, true, point.lat, point.lng, point.lat, point.lng });
        } else {
            appendMark(file, name, point.lat, point.lng, point.distanceNm, markRadiusNm);
        }
    }
    // Whatever is still pending has no B end, so the first entry found ends the reading.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        return failure(pendingLine.value(it.key()),
                       QStringLiteral("„%1 A“ ohne „%1 B“").arg(it.key()));
    // Has to wait until the pairs are complete: before that, each open gate has two equal ends and
    // would be turned into a mark.
    collapseGates(file, markRadiusNm);
    if (file.gates.isEmpty())
        return failure(0, QStringLiteral("Die Datei enthält kein Tor."));
    return file;
}

} // namespace

// Collects route points and waypoints in one pass, then builds the course from the route if it has
// points and from the waypoints otherwise.
CourseFile parseCourseGpx(const QByteArray& raw, double markRadiusNm)
{
    const QByteArray data = withoutBom(raw);
    // Text in another declared encoding need not be valid UTF-8, so the check would refuse
    // readable files.
    if (!declaresOtherEncoding(data)) {
        if (const int line = firstNonUtf8Line(data))
            return failure(line, notUtf8());
    }
    // a gate takes at most two points, so more points than this are too many gates
    constexpr int maxPoints = 2 * kCourseMaxGates;
    QXmlStreamReader xml(data);
    QList<GpxPoint> route;
    QList<GpxPoint> waypoints;
    int waypointOverflowLine = 0;
    bool inFirstRoute = false;
    bool routeSeen = false;
    // Points into route or waypoints, and appending may move their elements. It is therefore
    // cleared at each new point and set again only after the append.
    GpxPoint* current = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto element = xml.name();
            // Must come before the isGpxElement test, which would skip these elements for their
            // namespace.
            if (current && xml.namespaceUri() == QLatin1String(kCourseGpxNamespace)
                && (element == QLatin1String("gate") || element == QLatin1String("mark"))) {
                const QString problem = readExtension(xml, current);
                if (!problem.isEmpty())
                    return failure(int(xml.lineNumber()), problem);
                continue;
            }
            if (!isGpxElement(xml))
                continue;
            if (element == QLatin1String("rte")) {
                // Later routes leave this false, so their points are not kept.
                inFirstRoute = !routeSeen;
                routeSeen = true;
            } else if (element == QLatin1String("rtept") || element == QLatin1String("wpt")) {
                GpxPoint point;
                point.line = int(xml.lineNumber());
                const QString problem
                    = readPoint(xml.attributes().value(QLatin1String("lat")).toString(),
                                xml.attributes().value(QLatin1String("lon")).toString(),
                                &point.lat, &point.lng);
                // Applies to points of later routes too: a bad coordinate there refuses the file.
                if (!problem.isEmpty())
                    return failure(point.line, problem);
                // Without this, the name inside a point that is not kept would overwrite that of
                // the point before.
                current = nullptr;
                if (element == QLatin1String("wpt")) {
                    if (waypoints.size() < maxPoints) {
                        waypoints.append(point);
                        current = &waypoints.last();
                    } else if (!waypointOverflowLine) {
                        // Remembered instead of reported at once, since a route may still follow
                        // and make the waypoints irrelevant. Only the first such line is kept.
                        waypointOverflowLine = point.line; // too many only without a route
                    }
                } else if (inFirstRoute) {
                    if (route.size() >= maxPoints)
                        return failure(point.line, tooManyGates());
                    route.append(point);
                    current = &route.last();
                }
            } else if (current && element == QLatin1String("name")) {
                // The names of the file or of the route itself are passed over, as no point is
                // open there. readElementText reads on to the end tag, so the loop does not see
                // that tag.
                current->name = xml.readElementText().simplified(); // a label: one line
            }
        } else if (xml.isEndElement() && isGpxElement(xml)) {
            const auto element = xml.name();
            if (element == QLatin1String("rte"))
                inFirstRoute = false;
            else if (element == QLatin1String("rtept") || element == QLatin1String("wpt"))
                current = nullptr;
        }
    }
    // Comes before the points are used: a document that breaks off has already filled the lists
    // and would look like a shorter course.
    if (xml.hasError())
        return failure(int(xml.lineNumber()),
                       QStringLiteral("kein lesbares GPX: %1").arg(xml.errorString()));
    // A route without points counts as none, and the waypoints are used.
    if (!route.isEmpty())
        return courseFromPoints(route, true, markRadiusNm);
    if (waypointOverflowLine)
        return failure(waypointOverflowLine, tooManyGates());
    return courseFromPoints(waypoints, false, markRadiusNm);
}
