/*
 * Runs the map's tile loading against a local TileServer that records each request and can be
 * scripted to answer badly. The tests build a MapFixture, let it compute the window's tiles, and
 * then compare three places: the requests the server saw, the pixmaps held in memory and the files
 * under maps/. Downloads run one at a time through the event loop, so a test first waits for the
 * expected requests and then for pendingUrl() to become empty before it looks at results. The
 * server is shared by the whole run, while its records and the work folder are renewed before each
 * test and data row.
 */
#include "mapfakes.h"
#include "map/tileloader.h"
#include "support/testsupport.h"

#include "app/version.h"
#include "map/tilestore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The colour of a placeholder, shown where a tile has neither a usable file nor a good reply. The
// server's own pictures are blue, so the two cannot be confused.
const QColor kGrey(192, 192, 192);

// Column 560 first, top to bottom, then leftward: the 800 x 600 window at the start view
// plus one column and one row.
QList<QByteArray> expectedOrder(int zoom, const QString& prefix = QString())
{
    // Five columns of four rows give 20 addresses. The prefix comes before the zoom, so "/osm"
    // yields "/osm/10/560/375.png" first and "/osm/10/556/378.png" last.
    QList<QByteArray> out;
    for (int column = 560; column >= 556; --column)
        for (int row = 375; row <= 378; ++row)
            out << QStringLiteral("%1/%2/%3/%4.png")
                       .arg(prefix)
                       .arg(zoom)
                       .arg(column)
                       .arg(row)
                       .toUtf8();
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The zoom and column folders do not exist in a fresh work folder, and QFile does not create
    // them when it opens a file for writing.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed QVERIFY in a helper marks the test as failed but returns only from the helper; the
    // caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int tileSignals(const QSignalSpy& spy)
{
    // updated() is also emitted for larger areas, such as the whole window, so only rectangles of
    // exactly one tile are counted.
    int n = 0;
    for (const QList<QVariant>& args : spy)
        if (args.at(0).toRect().size() == QSize(kTileSize, kTileSize))
            ++n;
    return n;
}

} // namespace

class TestTiles : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and each data row, so no row finds tiles
        // that an earlier one saved.
        workDir.reset(new TempWorkDir);
        // Set again each time, because some tests replace the address with one that has a path.
        qputenv("MARIVO_TILE_URL", server.baseUrl().toUtf8());
        server.requests.clear();
        server.script.clear();
    }
    void cleanup()
    {
        workDir.reset();
        // Only the bad reply test shortens the timeout. cleanup() also runs after a failure, so
        // the short value never reaches the next test.
        qunsetenv("MARIVO_TILE_TIMEOUT");
    }

    void fetchesRightColumnFirstAndCachesOnDisk();
    void offlineFillsWindowWithPlaceholders();
    void allowingDownloadsFetchesPlaceholders();
    void cachedFiles_data();
    void cachedFiles();
    void badReplyLeavesGreyTileUntilPannedAway_data();
    void badReplyLeavesGreyTileUntilPannedAway();
    void redirectedTileIsSavedUnderItsOwnAddress();
    void replyAfterZoomChangeIsSavedUnderItsZoom();
    void zoomStepPurgesMemoryCache();
    void missingMapsFolderStillShowsTile();
    void edgeOfMap_data();
    void edgeOfMap();
    void validTile_data();
    void validTile();

private:
    // One server for the whole run; its port and address stay the same while init() empties its
    // records.
    TileServer server;
    QScopedPointer<TempWorkDir> workDir;
};

void TestTiles::fetchesRightColumnFirstAndCachesOnDisk()
{
    // a base address with a path must not leak into the cache layout
    qputenv("MARIVO_TILE_URL", server.baseUrl(QStringLiteral("/osm")).toUtf8());
    // Built after the address is set, so that the loader cannot see the one from init().
    MapFixture f;
    // An announced message that never arrives fails the test, so this also checks that the log
    // names the full address, path included.
    QTest::ignoreMessage(QtDebugMsg,
        qPrintable(QStringLiteral(" downloading %1/10/557/376.png")
                       .arg(server.baseUrl(QStringLiteral("/osm")))));
    f.startDownloads();

    QTRY_COMPARE(server.requests.size(), 20);
    // The 20th request is counted when it reaches the server, before its reply has been handled.
    // Without this second wait the last tile could still be missing below.
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QCOMPARE(server.paths(), expectedOrder(10, QStringLiteral("/osm")));
    for (const RecordedRequest& r : std::as_const(server.requests))
        QCOMPARE(r.headers.value("user-agent"), kVersionString.toUtf8());

    // Each tile is checked twice, as drawn on the map and as read back from its file, since one
    // could succeed without the other.
    for (int column = 556; column <= 560; ++column) {
        for (int row = 375; row <= 378; ++row) {
            const QPoint tile(column, row);
            QCOMPARE(tileColour(f.karte, tile), QColor(Qt::blue));
            QImage saved(tilestore::tilePath(10, tile));
            QCOMPARE(saved.pixelColor(0, 0), QColor(Qt::blue));
        }
    }
    QVERIFY(!QDir(QStringLiteral("maps/osm")).exists());
    // The network light goes on and off once per download, so the two counters also tell how many
    // downloads were started and ended.
    QCOMPARE(f.host.netLedOn, 20);
    QCOMPARE(f.host.netLedOff, 20);

    // everything is cached now: a recompute asks for nothing
    f.karte.invalidate();
    // Checked at once and without waiting: a recompute that wanted a tile would have set the
    // pending address and switched the light on by now.
    QVERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QCOMPARE(f.host.netLedOn, 20);
}

void TestTiles::offlineFillsWindowWithPlaceholders()
{
    MapFixture f;
    // The fixture has already filled the window while it was built. Dropping those pixmaps makes
    // the next recompute produce all 20 again, this time with the spy listening.
    f.karte.tiles()->forgetPixmaps();
    QSignalSpy spy(&f.karte, &Karte::updated);
    f.karte.invalidate();

    QCOMPARE(tileSignals(spy), 20);
    // After the single tiles one last signal covers the whole 800 x 600 window.
    QCOMPARE(spy.last().at(0).toRect(), QRect(0, 0, 800, 600));
    QCOMPARE(f.karte.tiles()->pixmaps().size(), 20);
    for (const QPixmap& pixmap : std::as_const(f.karte.tiles()->pixmaps()))
        QCOMPARE(pixmap.toImage().pixelColor(10, 10), kGrey);
    QVERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QCOMPARE(f.host.netLedOn, 0);
    QVERIFY(server.requests.isEmpty());
}

void TestTiles::allowingDownloadsFetchesPlaceholders()
{
    // the view is built before the preference is read, so it starts with placeholders
    qputenv("MARIVO_TILE_URL", server.baseUrl(QString()).toUtf8());
    MapFixture f;
    QCOMPARE(f.karte.tiles()->pixmaps().size(), 20);
    QVERIFY(server.requests.isEmpty());

    f.host.downloads = true;
    // Grey placeholders count as held pixmaps, so a plain recompute would not replace them; this
    // call asks for them again now that downloads are allowed.
    f.karte.retryMissingTiles();
    QTRY_COMPARE(server.requests.size(), 20);
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    for (const QPixmap& pixmap : std::as_const(f.karte.tiles()->pixmaps()))
        QCOMPARE(pixmap.toImage().pixelColor(10, 10), QColor(Qt::blue));
}

void TestTiles::cachedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("downloads");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QColor>("shown");

    const QByteArray png = pngBytes(Qt::green);
    // Half of a PNG still begins with a valid signature, so only a full decode shows that it is
    // damaged.
    const QByteArray truncated = png.left(png.size() / 2);
    const QByteArray text = "<html>not a tile</html>";
    // A good file is used in both modes and never requested. A damaged one is downloaded again
    // when online and shown as grey when offline.
    QTest::newRow("picture, online") << png << true << false << QColor(Qt::green);
    QTest::newRow("picture, offline") << png << false << false << QColor(Qt::green);
    QTest::newRow("truncated, online") << truncated << true << true << QColor(Qt::blue);
    QTest::newRow("truncated, offline") << truncated << false << false << kGrey;
    QTest::newRow("text, online") << text << true << true << QColor(Qt::blue);
    QTest::newRow("text, offline") << text << false << false << kGrey;
}

void TestTiles::cachedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, downloads);
    QFETCH(bool, requested);
    QFETCH(QColor, shown);

    const QPoint tile(558, 376);
    // Written before the fixture exists, so that the first look at the disk already finds it.
    writeFile(tilestore::tilePath(10, tile), content);
    MapFixture f;
    f.host.downloads = downloads;
    // The fixture filled the window before the downloads setting was changed. Forgetting the
    // pixmaps makes the recompute decide afresh for each tile, the prepared one included.
    f.karte.tiles()->forgetPixmaps();
    f.karte.invalidate();

    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    // The other 19 tiles of the window have no file. Online that gives 19 downloads with a good
    // file and 19 + 1 = 20 with a damaged one; offline it gives none.
    QCOMPARE(f.host.netLedOn, downloads ? 19 + requested : 0);
    QCOMPARE(server.paths().contains("/10/558/376.png"), requested);
    QCOMPARE(tileColour(f.karte, tile), shown);
    if (requested) // the damaged file was replaced by the download
        QCOMPARE(QImage(tilestore::tilePath(10, tile)).pixelColor(0, 0), QColor(Qt::blue));
}

void TestTiles::badReplyLeavesGreyTileUntilPannedAway_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // Each row is a different way to get no picture: an error status, a good status with a useless
    // body, or silence.
    QTest::newRow("not found") << 404 << QByteArray("no such tile");
    QTest::newRow("server error") << 500 << QByteArray();
    QTest::newRow("not an image") << 200 << QByteArray("<html>maintenance</html>");
    QTest::newRow("empty body") << 200 << QByteArray();
    // tiles come one at a time, so a silent server must not hold the rest back
    QTest::newRow("never answers") << 0 << QByteArray();
}

void TestTiles::badReplyLeavesGreyTileUntilPannedAway()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const QPoint tile(558, 376);
    const QByteArray path = "/10/558/376.png";
    // One scripted reply is used up by the first request. A later request for the same tile gets
    // the server's normal blue picture, which the end of the test relies on.
    server.script[path] = { ScriptedReply { status, body, {} } };
    qputenv("MARIVO_TILE_TIMEOUT", "1");
    MapFixture f(300, 300); // columns 556..558 and rows 375..376, 12 tiles with the margin
    f.startDownloads();

    // downloading goes on past the bad tile
    QTRY_COMPARE(server.requests.size(), 12);
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QCOMPARE(tileColour(f.karte, tile), kGrey);
    // A bad body must not reach the disk, or it would be found there as a cached file on the next
    // run.
    QVERIFY(!QFile::exists(tilestore::tilePath(10, tile)));
    // A failed download has to switch the light off as well, so the counters stay equal.
    QCOMPARE(f.host.netLedOff, f.host.netLedOn);

    // not retried while the view stays near it
    f.karte.pan(QPoint(-kTileSize, 0));
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QCOMPARE(server.paths().count(path), 1);

    // far enough away for the purge, then back: fetched again
    f.karte.pan(QPoint(8 * kTileSize, 0));
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QVERIFY(!f.karte.tiles()->pixmaps().contains(tile));
    f.karte.pan(QPoint(-7 * kTileSize, 0));
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QCOMPARE(server.paths().count(path), 2);
    QCOMPARE(tileColour(f.karte, tile), QColor(Qt::blue));
}

void TestTiles::redirectedTileIsSavedUnderItsOwnAddress()
{
    // Column 560, row 375 is the first tile in download order, so the redirect and its target must
    // be the first two requests.
    server.script["/10/560/375.png"] = { ScriptedReply { 302, {}, "/elsewhere/x.png" } };
    server.script["/elsewhere/x.png"] = { ScriptedReply { 200, pngBytes(Qt::red), {} } };
    MapFixture f;
    f.startDownloads();

    // Column 556, row 378 is the last tile in download order; once it is requested the redirect
    // has long been followed.
    QTRY_VERIFY(server.paths().contains("/10/556/378.png"));
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QCOMPARE(
        server.paths().mid(0, 2), QList<QByteArray>({ "/10/560/375.png", "/elsewhere/x.png" }));
    QCOMPARE(QImage(QStringLiteral("maps/10/560/375.png")).pixelColor(0, 0), QColor(Qt::red));
    QVERIFY(!QDir(QStringLiteral("maps/elsewhere")).exists());
}

void TestTiles::replyAfterZoomChangeIsSavedUnderItsZoom()
{
    MapFixture f;
    f.startDownloads();
    // No event loop has run since the start, so the first zoom 10 request is still under way when
    // the key changes the zoom.
    QCOMPARE(f.karte.tiles()->pendingUrl().path(), QStringLiteral("/10/560/375.png"));
    QTest::keyClick(&f.karte, Qt::Key_Plus);
    QCOMPARE(f.karte.zoom, 11);

    // The second request is the first one for zoom 11. Waiting for it keeps the next line from
    // passing on a gap between the two zooms.
    QTRY_VERIFY(server.requests.size() >= 2);
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QVERIFY(QFile::exists(QStringLiteral("maps/10/560/375.png")));
    QVERIFY(!QFile::exists(QStringLiteral("maps/11/560/375.png")));
    const QList<QByteArray> later = server.paths().mid(1);
    for (const QByteArray& path : later)
        QVERIFY2(path.startsWith("/11/"), path.constData());
    // One request at zoom 10 and 20 at zoom 11: the 19 zoom 10 tiles still to come were dropped.
    QCOMPARE(later.size(), 20);
}

void TestTiles::zoomStepPurgesMemoryCache()
{
    MapFixture f; // offline: the window fills with placeholders at once
    QVERIFY(f.karte.tiles()->pixmaps().contains(QPoint(556, 375)));

    // a one-tile pan keeps the old column within the margin
    f.karte.pan(QPoint(-kTileSize, 0));
    QVERIFY(f.karte.tiles()->pixmaps().contains(QPoint(556, 375)));

    QTest::keyClick(&f.karte, Qt::Key_Minus);
    // The pixmaps are keyed by column and row without the zoom, so one left from zoom 10 could be
    // drawn as a zoom 9 tile. Only keys within two tiles of the new window may remain; its columns
    // lie around 558 / 2 = 279.
    const QRect kept = f.karte.tilesRect.adjusted(-2, -2, 2, 2);
    QVERIFY(!f.karte.tiles()->pixmaps().isEmpty());
    for (auto it = f.karte.tiles()->pixmaps().cbegin(); it != f.karte.tiles()->pixmaps().cend(); ++it)
        QVERIFY(kept.contains(it.key()));
    QVERIFY(!f.karte.tiles()->pixmaps().contains(QPoint(556, 375)));
}

void TestTiles::missingMapsFolderStillShowsTile()
{
    // The old folder is removed before the new one is created. With reset(new ...) alone the new
    // object would be built first and the old one destroyed after it.
    workDir.reset();
    workDir.reset(new TempWorkDir(false));
    MapFixture f(200, 200);
    // The window's tiles plus one extra column and one extra row, as in the other tests.
    const int expected = (f.karte.tilesRect.width() + 1) * (f.karte.tilesRect.height() + 1);
    // Each call covers one message, so every tile must warn exactly once, and the calls have to
    // come before the downloads begin.
    for (int i = 0; i < expected; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot save tile"));
    f.startDownloads();

    QTRY_COMPARE(server.requests.size(), expected);
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
    QCOMPARE(tileColour(f.karte, f.karte.tilesRect.topLeft()), QColor(Qt::blue));
    QVERIFY(!QDir(QStringLiteral("maps")).exists());
}

void TestTiles::edgeOfMap_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<QPoint>("panBack"); // toward the map, bringing new valid tiles

    // Each centre lies just inside the map, so the window reaches over the edge. Longitude 179.9
    // is at column (179.9 + 180) / 360 x 1024, about 1023.7; the latitudes are just short of the
    // 85.05 degrees where the web Mercator map ends.
    QTest::newRow("east of the date line") << 43.0 << 179.9 << QPoint(kTileSize, 0);
    QTest::newRow("west edge") << 43.0 << -179.95 << QPoint(-kTileSize, 0);
    QTest::newRow("north edge") << 85.04 << 16.0 << QPoint(0, -kTileSize);
    QTest::newRow("south edge") << -85.04 << 16.0 << QPoint(0, kTileSize);
}

void TestTiles::edgeOfMap()
{
    QFETCH(double, lat);
    QFETCH(double, lng);
    QFETCH(QPoint, panBack);

    MapFixture f(400, 400);
    f.karte.latitude = lat;
    f.karte.longitude = lng;
    f.startDownloads();
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());

    const QRect window = f.karte.tilesRect;
    int valid = 0;
    // QRect::right() is the last column inside the rectangle, so right() + 1 is the extra column;
    // the rows work the same way.
    for (int column = window.left(); column <= window.right() + 1; ++column) {
        for (int row = window.top(); row <= window.bottom() + 1; ++row) {
            const QPoint tile(column, row);
            // zoom 10 has columns and rows 0 to 1023
            const bool inside = column >= 0 && row >= 0 && column < 1024 && row < 1024;
            valid += inside;
            QCOMPARE(f.karte.tiles()->pixmaps().contains(tile), inside);
        }
    }
    // These two checks guard the test itself: the window must hold tiles on both sides of the
    // edge, or the loop above would have proved nothing about one of them.
    QVERIFY(valid > 0);
    QVERIFY(valid < (window.width() + 1) * (window.height() + 1));
    // Tiles outside the map are neither kept as placeholders nor asked for.
    QCOMPARE(server.requests.size(), valid);

    // the downloader is idle, so the next recompute fetches what comes into view
    f.karte.pan(panBack);
    QTRY_VERIFY(server.requests.size() > valid);
    QTRY_VERIFY(f.karte.tiles()->pendingUrl().isEmpty());
}

void TestTiles::validTile_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("tile");
    QTest::addColumn<bool>("valid");

    // Zoom z has 2^z columns and rows, numbered from 0: one tile at zoom 0, last index 1023 at
    // zoom 10 and 262143 at zoom 18. Zoom 31 would need 2^31 columns, more than a signed 32-bit
    // int can hold.
    QTest::newRow("zoom 0, the one tile") << 0 << QPoint(0, 0) << true;
    QTest::newRow("zoom 0, column 1") << 0 << QPoint(1, 0) << false;
    QTest::newRow("zoom 0, row 1") << 0 << QPoint(0, 1) << false;
    QTest::newRow("zoom 10, last column and row") << 10 << QPoint(1023, 1023) << true;
    QTest::newRow("zoom 10, column 1024") << 10 << QPoint(1024, 500) << false;
    QTest::newRow("zoom 10, row 1024") << 10 << QPoint(500, 1024) << false;
    QTest::newRow("zoom 10, column -1") << 10 << QPoint(-1, 500) << false;
    QTest::newRow("zoom 10, row -1") << 10 << QPoint(500, -1) << false;
    QTest::newRow("zoom 18, last column") << 18 << QPoint(262143, 0) << true;
    QTest::newRow("negative zoom") << -1 << QPoint(0, 0) << false;
    QTest::newRow("zoom 31") << 31 << QPoint(0, 0) << false;
}

void TestTiles::validTile()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, tile);
    QTEST(tilestore::isValidTile(zoom, tile), "valid");
}

QTEST_MAIN(TestTiles)
#include "tst_tiles.moc"
