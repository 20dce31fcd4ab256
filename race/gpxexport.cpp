/*
 * Writes a race as one GPX document: gates as waypoints and as a route, then a track for each
 * boat. gpxDocument resolves all gates through gateGeometry once, so waypoints, route points and
 * the course extension share the same positions. The helpers write into the same stream writer at
 * its current place, so the order of calls is the order of the elements, and every element started
 * has to be ended.
 */
#include "race/gpxexport.h"

#include "race/coursefile.h"
#include "race/track.h"

#include <QDateTime>
#include <QXmlStreamWriter>
#include <algorithm>

namespace {

QString degrees(double value)
{
    // Fixed notation keeps small values free of exponents; seven decimals are about 1 cm on the
    // ground. 43.98 becomes 43.9800000.
    return QString::number(value, 'f', 7);
}

// Leaves the element open so that the caller can add a name, a time or extensions. The caller has
// to end it.
void writePoint(QXmlStreamWriter& xml, const QString& element, double lat, double lng)
{
    xml.writeStartElement(element);
    xml.writeAttribute(QStringLiteral("lat"), degrees(lat));
    xml.writeAttribute(QStringLiteral("lon"), degrees(lng));
}

// Garmin's names with the colours GPS programs draw them in
struct NamedColour {
    const char* name;
    // Given as 0xRRGGBB. The alpha byte is 0 here and plays no part in the comparison.
    QRgb rgb;
};
constexpr NamedColour kGarminColours[] = {
    { "Black", 0x000000 },     { "DarkRed", 0x800000 },   { "DarkGreen", 0x008000 },
    { "DarkYellow", 0x808000 }, { "DarkBlue", 0x000080 },  { "DarkMagenta", 0x800080 },
    { "DarkCyan", 0x008080 },  { "LightGray", 0xc0c0c0 }, { "DarkGray", 0x808080 },
    { "Red", 0xff0000 },       { "Green", 0x00ff00 },     { "Yellow", 0xffff00 },
    { "Blue", 0x0000ff },      { "Magenta", 0xff00ff },   { "Cyan", 0x00ffff },
    { "White", 0xffffff },
};

void writeTrackColour(QXmlStreamWriter& xml, const QColor& colour)
{
    // A boat without an entry in the colour map arrives here with an invalid colour and gets no
    // extensions element.
    if (!colour.isValid())
        return;
    xml.writeStartElement(QStringLiteral("extensions"));
    // The namespace is already declared on the root, so the writer uses the prefix gpxx instead of
    // making one up for each track.
    xml.writeStartElement(kGarminGpxNamespace, QStringLiteral("TrackExtension"));
    xml.writeTextElement(kGarminGpxNamespace, QStringLiteral("DisplayColor"),
                         garminDisplayColour(colour));
    // Ends TrackExtension, so that the line element becomes its sibling within extensions and not
    // its child.
    xml.writeEndElement();
    xml.writeStartElement(kGpxStyleNamespace, QStringLiteral("line"));
    // hexBinary of three bytes, without the '#'
    xml.writeTextElement(kGpxStyleNamespace, QStringLiteral("color"),
                         colour.name(QColor::HexRgb).mid(1).toUpper());
    xml.writeEndElement();
    xml.writeEndElement();
}

QString description(const StandingsBoat& boat)
{
    // One arg call with three strings fills all places in a single pass, so a %2 inside a boat's
    // own text is left as it is.
    return QStringLiteral("Klasse: %1, Segelnummer: %2, Skipper: %3")
        .arg(boat.klasse, boat.startnr, boat.skipper);
}

} // namespace

// Compares squared distances in RGB, which order the colours as the roots would; the largest, 3 *
// 255 * 255 = 195075, fits an int. 0x900000 is 16 * 16 = 256 from DarkRed and 111 * 111 = 12321
// from Red, so it becomes DarkRed. At equal distance the earlier table entry stays.
QString garminDisplayColour(const QColor& colour)
{
    const QRgb rgb = colour.rgb();
    const NamedColour* nearest = nullptr;
    int nearestDistance = 0;
    for (const NamedColour& named : kGarminColours) {
        const int dr = qRed(rgb) - qRed(named.rgb);
        const int dg = qGreen(rgb) - qGreen(named.rgb);
        const int db = qBlue(rgb) - qBlue(named.rgb);
        const int distance = dr * dr + dg * dg + db * db;
        if (!nearest || distance < nearestDistance) {
            nearest = &named;
            nearestDistance = distance;
        }
    }
    // The table is not empty and its first entry is taken unconditionally, so nearest is set.
    return QString::fromLatin1(nearest->name);
}

QByteArray gpxDocument(const QString& raceName, const QVector<StandingsBoat>& boats,
                       const QList<GateSpec>& gates, const QHash<int, QColor>& colours)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("gpx"));
    // Namespaces and attributes of the root have to be written before its first child, which
    // closes the start tag.
    xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                       QStringLiteral("xsi"));
    xml.writeNamespace(kGarminGpxNamespace, QStringLiteral("gpxx"));
    xml.writeNamespace(kGpxStyleNamespace, QStringLiteral("gpx_style"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Marivo"));
    // The value is a list of pairs, each a namespace followed by its schema. The space at the end
    // of a piece keeps the joined literals apart.
    xml.writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                       QStringLiteral("schemaLocation"),
                       QStringLiteral("http://www.topografix.com/GPX/1/1 "
                                      "http://www.topografix.com/GPX/1/1/gpx.xsd "
                                      "http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
                                      "http://www8.garmin.com/xmlschemas/GpxExtensionsv3.xsd "
                                      "http://www.topografix.com/GPX/gpx_style/0/2 "
                                      "http://www.topografix.com/GPX/gpx_style/0/2/gpx_style.xsd"));

    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeTextElement(QStringLiteral("name"), raceName);
    xml.writeEndElement();

    // the schema wants every wpt before the first rte and every rte before the first trk
    QVector<GateGeometry> geometry;
    // Filled in the order of gates, so that geometry[k] belongs to gates[k] in both loops below.
    for (const GateSpec& gate : gates)
        geometry << gateGeometry(gate);
    for (int k = 0; k < gates.size(); ++k) {
        writePoint(xml, QStringLiteral("wpt"), geometry[k].centre.lat, geometry[k].centre.lng);
        xml.writeTextElement(QStringLiteral("name"), gates[k].name);
        xml.writeTextElement(QStringLiteral("type"), QStringLiteral("Gate"));
        xml.writeEndElement();
    }
    // A race without gates gets no route at all, rather than an empty one.
    if (!gates.isEmpty()) {
        const QString course = QString::fromLatin1(kCourseGpxNamespace);
        xml.writeStartElement(QStringLiteral("rte"));
        // Goes into the rte start tag, which is still open, so it has to come before the name.
        xml.writeNamespace(course, QStringLiteral("marivo"));
        xml.writeTextElement(QStringLiteral("name"), raceName);
        for (int k = 0; k < gates.size(); ++k) {
            // GPS programs follow the centres; the extension lets the course be read back
            writePoint(xml, QStringLiteral("rtept"), geometry[k].centre.lat,
                       geometry[k].centre.lng);
            xml.writeTextElement(QStringLiteral("name"), gates[k].name);
            xml.writeStartElement(QStringLiteral("extensions"));
            // The same test as in gateGeometry, which puts both ends of a mark on one point. A
            // mark therefore needs only its distance here; its position is that of the rtept.
            if (gates[k].markRadiusNm > 0.0) {
                xml.writeEmptyElement(course, QStringLiteral("mark"));
                // Written with up to six significant digits: 0.2 stays 0.2, and 1.23456789 becomes
                // 1.23457.
                xml.writeAttribute(QStringLiteral("distance_nm"),
                                   QString::number(gates[k].markRadiusNm));
            } else {
                xml.writeEmptyElement(course, QStringLiteral("gate"));
                xml.writeAttribute(QStringLiteral("lat1"), degrees(geometry[k].first.lat));
                xml.writeAttribute(QStringLiteral("lon1"), degrees(geometry[k].first.lng));
                xml.writeAttribute(QStringLiteral("lat2"), degrees(geometry[k].second.lat));
                xml.writeAttribute(QStringLiteral("lon2"), degrees(geometry[k].second.lng));
            }
            // Ends extensions and then rtept; the mark or gate element was written as an empty one
            // and needs no end.
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }

    for (const StandingsBoat& boat : boats) {
        xml.writeStartElement(QStringLiteral("trk"));
        xml.writeTextElement(QStringLiteral("name"), boat.name);
        xml.writeTextElement(QStringLiteral("desc"), description(boat));
        // The GPX schema wants the extensions of a trk after its desc and before its trkseg.
        writeTrackColour(xml, colours.value(boat.id));
        xml.writeStartElement(QStringLiteral("trkseg"));
        // A boat without a track still gets its trk, with an empty trkseg.
        if (boat.track) {
            // Sorting a copy leaves the boat's own track in its stored order. The stable sort
            // keeps fixes with equal times in the order they had.
            QVector<StoredFix> fixes = boat.track->fixes();
            // a server may have sent fixes out of order; GPS programs expect them in time
            std::stable_sort(fixes.begin(), fixes.end(),
                             [](const StoredFix& a, const StoredFix& b) { return a.time < b.time; });
            for (const StoredFix& fix : std::as_const(fixes)) {
                writePoint(xml, QStringLiteral("trkpt"), fix.lat, fix.lng);
                // Fix times are epoch seconds and are written in UTC: 0 would give
                // 1970-01-01T00:00:00Z.
                xml.writeTextElement(
                    QStringLiteral("time"),
                    QDateTime::fromSecsSinceEpoch(fix.time, Qt::UTC).toString(Qt::ISODate));
                xml.writeEndElement();
            }
        }
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
