/*
 * Turns a ratings CSV into checked ratings keyed by boat id, writes such ratings out again, and
 * moves them to and from the store. An import goes line by line: the row's boat is looked up in
 * the fleet, then its system word and value are checked, and the first problem discards what was
 * gathered so far. Rows from the store pass the same word and value checks, so both ways in accept
 * the same ratings. No state is kept between calls.
 */
#include "race/ratingsfile.h"

#include "race/coursefile.h"
#include "race/csvtext.h"
#include "store/ratingstore.h"

#include <QStringDecoder>
#include <QStringList>

#include <cmath>

namespace {

const QString kHeader = QStringLiteral("boat_id,sail_no,system,rating");

// Builds a new result instead of marking the one being filled, so a failed import never carries
// the ratings of earlier rows.
RatingsFile failure(int line, const QString& text)
{
    RatingsFile file;
    file.errorLine = line;
    file.error = text;
    return file;
}

// Import and store both read their system words here, so whatever ratingSystemWord writes has to
// be matched, or ratings would not survive being written and read back.
std::optional<RatingSystem> systemOf(const QString& word)
{
    if (word.compare(QLatin1String("TOT"), Qt::CaseInsensitive) == 0)
        return RatingSystem::Tot;
    if (word.compare(QLatin1String("TOD"), Qt::CaseInsensitive) == 0)
        return RatingSystem::Tod;
    return std::nullopt;
}

// The boat a row names, or a problem text.
QString findBoat(const QString& boatId, const QString& sailNo, const QVector<StandingsBoat>& fleet,
                 int* id)
{
    // A filled boat_id decides alone: the row's sail number is then not compared, and an unknown
    // id does not fall back to it.
    if (!boatId.isEmpty()) {
        bool ok = false;
        const int wanted = boatId.toInt(&ok);
        for (const StandingsBoat& boat : fleet) {
            // toInt gives 0 for text that is no number, so without ok such a row would match a
            // boat with id 0.
            if (ok && boat.id == wanted) {
                *id = boat.id;
                return {};
            }
        }
        return QStringLiteral("Boot „%1“ gehört nicht zu dieser Regatta").arg(boatId);
    }
    if (sailNo.isEmpty())
        return QStringLiteral("weder boat_id noch sail_no angegeben");
    // The search goes on after a match because several boats may carry the same number. *id then
    // holds the last of them, so it counts only when the returned text is empty.
    int found = 0;
    for (const StandingsBoat& boat : fleet) {
        if (boat.startnr.trimmed().compare(sailNo, Qt::CaseInsensitive) == 0) {
            *id = boat.id;
            ++found;
        }
    }
    if (found == 0)
        return QStringLiteral("keine Segelnummer „%1“ in dieser Regatta").arg(sailNo);
    if (found > 1)
        return QStringLiteral("Segelnummer „%1“ tragen %2 Boote; bitte boat_id angeben")
            .arg(sailNo)
            .arg(found);
    return {};
}

} // namespace

QString RatingsFile::message() const
{
    return errorLine > 0 ? QStringLiteral("Zeile %1: %2").arg(errorLine).arg(error) : error;
}

QString ratingProblem(RatingSystem system, double value)
{
    // Has to come first: NaN makes both TOD range comparisons false and would pass as a valid
    // rating.
    if (!std::isfinite(value))
        return QStringLiteral("Wertung ist keine endliche Zahl");
    if (system == RatingSystem::Tot && !(value > 0.0))
        return QStringLiteral("TOT-Wertung ist keine positive Zahl");
    if (system == RatingSystem::Tot && (value < 0.5 || value > 2.0))
        return QStringLiteral("TOT-Wertung %1 liegt außerhalb von 0,5 bis 2,0").arg(value);
    if (system == RatingSystem::Tod && (value < -1000.0 || value > 1000.0))
        return QStringLiteral("TOD-Wertung %1 s/sm liegt außerhalb von −1000 bis 1000").arg(value);
    return {};
}

RatingsFile parseRatingsFile(const QByteArray& data, const QVector<StandingsBoat>& fleet)
{
    if (data.size() > kMaxRatingsFileBytes)
        return failure(0, QStringLiteral("Die Datei ist größer als 10 MB."));
    // Splitting before decoding is possible because a newline byte never occurs inside a
    // multi-byte UTF-8 character; it lets a decoding error be reported with its line. The \r of a
    // Windows line end goes with the trimming below.
    const QList<QByteArray> lines = data.split('\n');
    RatingsFile file;
    QHash<int, int> lineOfBoat;
    bool header = false;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QByteArray bytes = lines.at(i);
        if (i == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // A decoder keeps its state between calls, so each line gets a new one. Decoding happens
        // on conversion to QString, which is why hasError is asked only afterwards.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString line = QString(decoder.decode(bytes)).trimmed();
        if (decoder.hasError())
            return failure(lineNo, QStringLiteral("kein gültiges UTF-8"));
        if (line.isEmpty())
            continue;
        const QStringList fields = csvFields(line);
        if (!header) {
            if (fields.join(QLatin1Char(',')) != kHeader)
                return failure(lineNo, QStringLiteral("die Kopfzeile muss „%1“ lauten").arg(kHeader));
            header = true;
            continue;
        }
        if (fields.size() != 4)
            return failure(lineNo, QStringLiteral("4 Felder erwartet, %1 gefunden").arg(fields.size()));
        int id = 0;
        // our own export guards a sail number a spreadsheet would take for a formula
        QString problem = findBoat(fields.at(0), withoutFormulaGuard(fields.at(1)), fleet, &id);
        if (!problem.isEmpty())
            return failure(lineNo, problem);
        const std::optional<RatingSystem> system = systemOf(fields.at(2));
        if (!system)
            return failure(lineNo, QStringLiteral("unbekanntes System „%1“ (TOT oder TOD)")
                                       .arg(fields.at(2)));
        bool number = false;
        const double value = fields.at(3).toDouble(&number);
        if (!number)
            return failure(lineNo, QStringLiteral("Wertung „%1“ ist keine Zahl").arg(fields.at(3)));
        problem = ratingProblem(*system, value);
        if (!problem.isEmpty())
            return failure(lineNo, problem);
        if (lineOfBoat.contains(id))
            return failure(lineNo, QStringLiteral("Boot %1 steht schon in Zeile %2")
                                       .arg(id)
                                       .arg(lineOfBoat.value(id)));
        lineOfBoat.insert(id, lineNo);
        file.ratings.insert(id, BoatRating { *system, value });
    }
    // Reached only when every line was blank; a file with just the header is valid and gives no
    // ratings.
    if (!header)
        return failure(0, QStringLiteral("Die Datei ist leer; die Kopfzeile „%1“ fehlt.").arg(kHeader));
    return file;
}

RatingsFile readRatingsFile(QFile& file, const QVector<StandingsBoat>& fleet)
{
    // one byte more than allowed tells a file too large without reading all of it
    const QByteArray data = file.read(kMaxRatingsFileBytes + 1);
    // Asked before parsing, since a failed read may have returned only part of the file, which
    // could look complete.
    if (file.error() != QFileDevice::NoError)
        return failure(0, QStringLiteral("Die Datei kann nicht gelesen werden: %1")
                              .arg(file.errorString()));
    return parseRatingsFile(data, fleet);
}

QByteArray ratingsCsv(const QHash<int, BoatRating>& ratings, const QVector<StandingsBoat>& fleet)
{
    QString out = kHeader + QStringLiteral("\r\n");
    for (const StandingsBoat& boat : fleet) {
        const auto rating = ratings.constFind(boat.id);
        if (rating == ratings.cend())
            continue;
        // The three texts go into one arg call, which replaces them together; chained calls would
        // take a "%3" inside a sail number for a placeholder.
        out += QStringLiteral("%1,%2,%3,%4\r\n")
                   .arg(boat.id)
                   .arg(csvTextField(boat.startnr), ratingSystemWord(rating->system),
                        QString::number(rating->value, 'g', 10));
    }
    return out.toUtf8();
}

// An empty result can also mean that the store could not be read.
QHash<int, BoatRating> raceRatings(int regattaId)
{
    QHash<int, BoatRating> ratings;
    QList<ratingstore::RatingRow> rows;
    if (!ratingstore::readRatings(regattaId, &rows))
        return ratings;
    for (const ratingstore::RatingRow& row : std::as_const(rows)) {
        const std::optional<RatingSystem> system = systemOf(row.system);
        if (system && ratingProblem(*system, row.rating).isEmpty())
            ratings.insert(row.shipId, BoatRating { *system, row.rating });
    }
    return ratings;
}

bool storeRaceRatings(int regattaId, const QHash<int, BoatRating>& ratings)
{
    QList<ratingstore::RatingRow> rows;
    for (auto it = ratings.cbegin(); it != ratings.cend(); ++it)
        rows.append({ it.key(), ratingSystemWord(it->system), it->value });
    // A QHash has no dependable order; sorting by boat id hands the store the same sequence for
    // the same ratings.
    std::sort(rows.begin(), rows.end(), [](const ratingstore::RatingRow& a,
                                           const ratingstore::RatingRow& b) {
        return a.shipId < b.shipId;
    });
    return ratingstore::writeRatings(regattaId, rows);
}
