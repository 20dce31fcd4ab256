// Broken servers, damaged files and unwritable folders: the program reports the fault,
// keeps what it had stored and goes on working.
#include "rawserver.h"
#include "map/tileloader.h"
#include "support/racesupport.h"
#include "support/testsupport.h"

#include "ui/karte.h"
#include "map/tilestore.h"
#include "net/csvanswer.h"
#include "net/trackclient.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "store/database.h"
#include "net/trackclient.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"
#include "ui/treeshipitem.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSqlDatabase>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kEvent = 10; // race "Siroccata 2010", task 88, long over
// Time of the one fix stored for each boat. Scripted answers lie after it, so a lastget still
// equal to kT0 shows that nothing of an answer was taken.
constexpr int kT0 = 1270460000;

// Five fields parted by semicolons and no line end, so that callers choose the separator:
// fixLine(kT0 + 60) gives "43.1;15.1;1270460060;90;0.5", which is 27 bytes.
QByteArray fixLine(int time, double lat = 43.1)
{
    return QByteArray::number(lat) + ";15.1;" + QByteArray::number(time) + ";90;0.5";
}

// Good fix lines of exactly `size` bytes in all; the last line's final field is padded with
// zeros to make up the rest.
QByteArray answerOfSize(int size, int* fixes)
{
    QByteArray body;
    int count = 0;
    // Stops while there is still room for one more line and its padding. A line with its end takes
    // 28 bytes, so for 1048576 bytes the loop adds 37446 lines and leaves 88 bytes.
    while (size - body.size() > 100)
        body += fixLine(kT0 + ++count) + '\n';
    const QByteArray last = fixLine(kT0 + ++count) + '\n';
    // The line end is taken off, the zeros go in and the line end comes back. With 88 bytes left
    // and a line of 28, 60 zeros turn the final 0.5 into 0.5000..., which keeps its value and the
    // field count.
    body += last.chopped(1) + QByteArray(size - body.size() - last.size(), '0') + '\n';
    *fixes = count;
    return body;
}

QByteArray pngBytes(const QColor& colour)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A file that is missing or cannot be opened reads as empty, so comparing with the expected bytes
// also fails when the file has gone.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Ends the whole run, because a QVERIFY in a helper would merely return from the helper and
    // let the test go on with a bad setup.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void exec(const QString& sql)
{
    QSqlQuery query;
    if (!query.exec(sql))
        qFatal("test statement failed: %s", qPrintable(sql));
}

// "ship/regatta/time" of every stored fix in insertion order.
QStringList storedFixes()
{
    // Ordering by id puts added rows behind the older ones, so a test can compare the front of the
    // list with an earlier snapshot.
    QStringList out;
    QSqlQuery query(QStringLiteral("SELECT ship_id, regatta_id, tstamp FROM track ORDER BY id"));
    while (query.next())
        out << QStringLiteral("%1/%2/%3")
                   .arg(query.value(0).toInt())
                   .arg(query.value(1).toInt())
                   .arg(query.value(2).toInt());
    return out;
}

// Debug and warning lines while the object lives.
class LogCapture {
public:
    LogCapture()
    {
        // The message handler is a plain function pointer and cannot carry an object, so the lines
        // go into a static list. Creating a second capture therefore empties what the first one
        // collected. Captured lines are not passed on to the previous handler.
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    bool has(const QString& part) const
    {
        for (const QString& line : s_lines)
            if (line.contains(part))
                return true;
        return false;
    }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// What the program writes to standard output while the object lives.
class StdoutCapture {
public:
    StdoutCapture()
    {
        m_file.open();
        // Text still in the stdio buffer has to go out first, or it would end up in the file as if
        // it had been printed during the capture.
        std::fflush(stdout);
        // The duplicate keeps the real standard output reachable after dup2 has put the file in
        // its place.
        m_saved = dup(STDOUT_FILENO);
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    // Ends the capture and returns what was printed. Output after this call goes to the real
    // standard output again.
    QByteArray text()
    {
        restore();
        // The duplicated descriptor shares its file position with m_file, so after the writes it
        // stands at the end and has to be moved back before reading.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        // Set to -1 after the first call, so text() followed by the destructor does not switch or
        // close a descriptor twice.
        if (m_saved < 0)
            return;
        // Pushes out what the program printed but stdio still holds, while the descriptor still
        // leads to the file.
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// The finished race with boats 7 and 8, one stored fix each, in a shown main window.
struct World {
    // After construction the server already listens, but store and window wait for start(). A test
    // can thus script the answer that opening the race will fetch, as fleetNotStored() does.
    World() = default;

    // Fills a fresh store; `prepare` may reopen it before the window is built.
    void start(const std::function<void()>& prepare = {})
    {
        // The system picks the server's port, so the address is known only at run time and is
        // handed over before the window is built.
        qputenv("MARIVO_TRACKING_URL", server.baseUrl().toLatin1());
        if (!createConnection())
            qFatal("no database");
        exec(QStringLiteral("UPDATE prefs SET autoload=0, loadmaps=0, lookforupdate=0 WHERE id=1"));
        // Each boat gets one fix at kT0 and the same time as its lastget, so memory, store and
        // since-time agree before the fault.
        for (int id : { 7, 8 }) {
            exec(QStringLiteral("INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, "
                                "startnr, farbe, lastget, show, follow) VALUES (%1, %2, 'Boot "
                                "%1', 'S', 'T', 'Open', '%1', '#ff0000', %3, 'true', 'false')")
                     .arg(id)
                     .arg(kEvent)
                     .arg(kT0));
            // where the answers' fixes lie: a boat that jumped there would be a GPS glitch
            exec(QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) "
                                "VALUES (%1, %2, %3, 43.1, 15.1)")
                     .arg(id)
                     .arg(kEvent)
                     .arg(kT0));
        }
        // Taken before prepare() runs and before the window opens, so it describes the store
        // exactly as it was filled here.
        before = storedFixes();
        if (prepare)
            prepare();
        window = new MainWindow;
        window->resize(800, 600);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("window not exposed");
        // Counts each reply the manager finishes, failed ones too. Qt calls slots in the order
        // they were connected, so handlers connected directly while the window was built have run
        // by the time the count goes up. Connecting before openRegatta() also counts the replies
        // to requests made while the race opens.
        QObject::connect(
            window->trackClient()->manager(), &QNetworkAccessManager::finished, window, [this] { ++handled; });
        regatta = openRegatta(window, kEvent, 88);
    }

    ~World()
    {
        // Race and window go before the connection, so neither is left holding a database that has
        // been removed.
        delete regatta;
        delete window;
        {
            // The block makes this handle go out of scope before removeDatabase(), which warns
            // about a connection still in use otherwise. The false keeps database() from opening a
            // closed connection again.
            QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }

    // Returns null if the race did not load the boat, hence the QVERIFY in the tests. The race
    // goes on owning the ship, so the pointer must not be used after it is deleted.
    Ship* boat7() const
    {
        for (Ship* ship : regatta->ships())
            if (ship->id == 7)
                return ship;
        return nullptr;
    }

    // Sends the position request of boat 7 and waits until its reply was handled.
    bool askPositions()
    {
        // Read before sending: with 3 replies handled so far, the wait ends at 4. Any reply on the
        // manager counts, so another request under way at the same time could end the wait early.
        const int target = handled + 1;
        window->trackClient()->sendTrackRequest(
            trackingUrl(positionPath(kEvent, 88, 7, 0)), 0, TrackRequestKind::Position, kEvent, 7);
        // Waiting this way keeps the event loop running, which the server needs as well, since it
        // answers from the same thread. The result tells only that a reply came, not that it was a
        // good one.
        return QTest::qWaitFor([&] { return handled >= target; }, 120000);
    }

    // Members are destroyed in reverse order, so the folder is declared first to outlast the
    // recorder and the server.
    TempWorkDir dir;
    MessageRecorder recorder;
    RawServer server;
    MainWindow* window = nullptr;
    Regatta* regatta = nullptr;
    QStringList before; // fixes stored before the fault
    int handled = 0;
};

} // namespace

// The tests follow one pattern: put a fault in place, provoke it, then compare the message, the
// store and the objects in memory with what they were before. Where the fault can be lifted, the
// same work is tried again. Folder, store, window and server are made anew in the tests, while the
// environment variables from initTestCase() stay set for all of them.
class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // the time-out well above the gaps of a trickling answer: under the sanitizers on a
        // busy machine a gap of 400 ms has stretched past one second
        qputenv("MARIVO_NET_TIMEOUT", "2");
        // The 3000 ms pause in trackingServer_data() exceeds the time-out of 2 s. Pauses of 400 ms
        // stay below it, but the 56 bytes sent one by one would take over 22 s and so run into
        // this deadline.
        qputenv("MARIVO_NET_DEADLINE", "4");
        // Lies between the largest answer that must be taken, 200000 lines of 28 bytes or 5.6
        // million bytes, and the 20 MB one that must be refused.
        qputenv("MARIVO_MAX_ANSWER_MB", "16");
    }
    void trackingServer_data();
    void trackingServer();
    void fileIsNotADatabase();
    void readOnlyDatabase();
    void choiceNotStoredIsReported_data();
    void choiceNotStoredIsReported();
    void databaseWithoutTables();
    void answerSizeCap_data();
    void answerSizeCap();
    void answerNotStored_data();
    void answerNotStored();
    void fleetNotStored();
    void damagedStore_data();
    void damagedStore();
    void oversizedTile_data();
    void oversizedTile();
    void truncatedCachedTile();
    void mapsIsNotAFolder();
    void movieIsNotAFolder();
};

void TestFaults::trackingServer_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("dripMs"); // > 0: the body one byte at a time with this pause
    QTest::addColumn<int>("added"); // fixes of boat 7 the answer adds
    QTest::addColumn<QString>("diagnostic"); // in the debug log, or on stdout
    QTest::addColumn<bool>("onStdout");

    const QByteArray good = fixLine(kT0 + 60) + '\n' + fixLine(kT0 + 120) + '\n';
    // Makes a full response and cuts the body off again, which leaves headers with the right
    // Content-Length. Head and body can then be sent as separate pieces.
    const auto head = [](int status, const QByteArray& body) {
        return RawServer::response(status, body).chopped(body.size());
    };
    // Pieces of the program's own messages: this one is looked for in the log, the next on
    // standard output.
    const QString failed = QStringLiteral("not connected");
    const QString dropped = QStringLiteral("ungleich 5");

    // Promises 1000 bytes but closes after 56. Both fix lines arrive whole and still must not be
    // stored, because the answer as such is incomplete.
    QTest::newRow("closed mid-answer")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n")
        << good << 0 << 0 << failed << false;
    // The body is the good one, so the status alone has to keep its fixes out.
    QTest::newRow("status 500") << head(500, good) << good << 0 << 0 << failed << false;
    QTest::newRow("slower than the time-out")
        << head(200, good) << good << 3000 << 0 << failed << false;

    QByteArray many;
    for (int i = 1; i <= 200000; ++i)
        many += fixLine(kT0 + i) + '\n';
    QTest::newRow("200 000 lines") << head(200, many) << many << 0 << 200000 << QString() << false;

    QByteArray binary;
    // Gives 64 lines of 63 bytes between 0x80 and 0xff. None of these bytes is a semicolon, so
    // each line is a single field.
    for (int i = 0; i < 4096; ++i)
        binary += i % 64 == 63 ? '\n' : char(0x80 + (i * 37) % 0x80);
    QTest::newRow("not text") << head(200, binary) << binary << 0 << 0 << dropped << true;

    // Four lines, of which the first and last are good, so two fixes are expected. The third needs
    // its length of 7 spelled out, because a QByteArray made from a plain literal would stop at
    // the NUL.
    const QByteArray nul = fixLine(kT0 + 60) + "\n" + QByteArray(8, '\0') + "\n"
        + QByteArray("43.2;\0;", 7) + "\n" + fixLine(kT0 + 120) + "\n";
    QTest::newRow("NUL bytes") << head(200, nul) << nul << 0 << 2 << dropped << true;

    // Without a newline the answer is one long line: the two fixes run together into 9 fields
    // instead of 5, and both are lost.
    const QByteArray crOnly = fixLine(kT0 + 60) + '\r' + fixLine(kT0 + 120) + '\r';
    QTest::newRow("CR-only line ends") << head(200, crOnly) << crOnly << 0 << 0 << dropped << true;

    // an answer must not take unbounded memory, time or output
    const QByteArray huge(20 * 1024 * 1024, 'x');
    QTest::newRow("larger than the limit")
        << head(200, huge) << huge << 0 << 0 << QStringLiteral("larger than") << false;
    QTest::newRow("trickling past the deadline")
        << head(200, good) << good << 400 << 0 << QStringLiteral("not complete in time") << false;
    // Each line has one field. The total must be reported, while trackingServer() limits how often
    // the message for a single line may appear.
    const QByteArray badLines = QByteArray("x\n").repeated(100);
    QTest::newRow("100 bad lines") << head(200, badLines) << badLines << 0 << 0
                                   << QStringLiteral("100 lines dropped in all") << true;
}

void TestFaults::trackingServer()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(int, dripMs);
    QFETCH(int, added);
    QFETCH(QString, diagnostic);
    QFETCH(bool, onStdout);

    World w;
    w.start();
    Ship* boat = w.boat7();
    QVERIFY(boat);
    QCOMPARE(boat->track.size(), 1);

    // The head goes out without a pause in each row, so a drip delays the body alone.
    QList<RawServer::Piece> pieces { { 0, head } };
    if (dripMs > 0) {
        for (char byte : body)
            pieces.append({ dripMs, QByteArray(1, byte) });
    } else {
        pieces.append({ 0, body });
    }
    w.server.script(pieces);
    {
        LogCapture log;
        StdoutCapture out;
        QVERIFY(w.askPositions());
        // Fetched before the checks, since it gives standard output back and a failing check can
        // then print where it is seen.
        const QByteArray printed = out.text();
        if (!diagnostic.isEmpty()) {
            QVERIFY2(onStdout ? printed.contains(diagnostic.toLatin1()) : log.has(diagnostic),
                qPrintable(log.text() + QString::fromLatin1(printed.left(500))));
        }
        // Applies to each row, so a long broken answer cannot flood the output: for 100 bad lines
        // at most 20 such messages may appear.
        QVERIFY(printed.count("ungleich 5") <= 20);
    }

    const QStringList stored = storedFixes();
    // The old rows must still be there, unchanged and in front. Only then does the count below say
    // something about the added ones.
    QCOMPARE(stored.mid(0, w.before.size()), w.before);
    QCOMPARE(stored.size(), w.before.size() + added);
    QCOMPARE(boat->track.size(), 1 + added);
    QCOMPARE(boat->track.fix(0).time, kT0);

    // the next good answer is taken as usual
    const int later = kT0 + 300000;
    // This time lies behind the last of the 200000 fixes in the largest row, so in each row the
    // fix is new and the latest.
    w.server.script(RawServer::response(200, fixLine(later) + '\n'));
    QVERIFY(w.askPositions());
    QCOMPARE(storedFixes().size(), w.before.size() + added + 1);
    QCOMPARE(boat->track.fixes().constLast().time, later);
    QCOMPARE(boat->lastget, later);
}

void TestFaults::answerSizeCap_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<bool>("stored");

    // The limit itself is still allowed: 1048576 bytes are taken and 1048577 refused.
    const int cap = 1024 * 1024;
    QTest::newRow("at the cap, in one piece") << cap << 1 << true;
    QTest::newRow("one byte over, in one piece") << cap + 1 << 1 << false;
    QTest::newRow("at the cap, in pieces") << cap << 64 << true;
    QTest::newRow("one byte over, in pieces") << cap + 1 << 64 << false;
}

// The cap holds however the bytes arrive: all at once on loopback or in pieces with pauses.
void TestFaults::answerSizeCap()
{
    QFETCH(int, size);
    QFETCH(int, pieces);
    QFETCH(bool, stored);

    qputenv("MARIVO_MAX_ANSWER_MB", "1");
    // Puts the common limit back even when a failed check leaves the function early. Being
    // declared before the World, it runs after the window is gone.
    const auto restore = qScopeGuard([] { qputenv("MARIVO_MAX_ANSWER_MB", "16"); });
    World w;
    w.start();
    Ship* boat = w.boat7();
    QVERIFY(boat);
    int fixes = 0;
    const QByteArray body = answerOfSize(size, &fixes);
    QCOMPARE(body.size(), size);
    // Makes sure that each line of the padded answer is a good fix. Otherwise a wrong count
    // further down could come from the parser instead of the limit.
    QCOMPARE(parsePositionAnswer(body).size(), fixes);

    const QByteArray head = RawServer::response(200, body).chopped(body.size());
    // Head and body in one write, so the client may find far more than the headers at its first
    // read.
    QList<RawServer::Piece> script { { 0, head + body } };
    if (pieces > 1) {
        script = { { 0, head } };
        // Rounded up so that no more than the wanted number of pieces results: 1048577 bytes in 64
        // pieces gives steps of 16385, the last piece being shorter.
        const int step = (size + pieces - 1) / pieces;
        for (int at = 0; at < size; at += step)
            script.append({ 5, body.mid(at, step) });
    }
    w.server.script(script);
    {
        LogCapture log;
        QVERIFY(w.askPositions());
        // Checked in both directions: the message has to appear for a refused answer and must be
        // absent for one that just fits.
        QCOMPARE(log.has(QStringLiteral("answer larger than 1 MB")), !stored);
    }
    QCOMPARE(storedFixes().size(), w.before.size() + (stored ? fixes : 0));
    QCOMPARE(boat->track.size(), 1 + (stored ? fixes : 0));
    // The fixes are numbered upwards from kT0 + 1, so the last one carries kT0 + fixes.
    QCOMPARE(boat->lastget, stored ? kT0 + fixes : kT0);
}

void TestFaults::answerNotStored_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("store full") << QStringLiteral("full");
    QTest::newRow("store locked by another writer") << QStringLiteral("locked");
    QTest::newRow("third insert fails") << QStringLiteral("insert");
}

// A store that cannot take the answer keeps nothing of it, in memory or on disk, and the
// boat's since-time stays, so the next poll asks for the same fixes again.
void TestFaults::answerNotStored()
{
    QFETCH(QString, fault);

    World w;
    w.start();
    Ship* boat = w.boat7();
    QVERIFY(boat);
    QByteArray answer;
    for (int i = 1; i <= 3000; ++i)
        answer += fixLine(kT0 + i) + '\n';

    // Declared outside the branches because its lock has to last until the answer has been
    // refused. For the other faults it stays an empty handle.
    QSqlDatabase other;
    if (fault == QLatin1String("full")) {
        QSqlQuery pages(QStringLiteral("PRAGMA page_count"));
        QVERIFY(pages.next());
        QSqlQuery limit;
        // With the limit at the present page count, inserts succeed while the existing pages have
        // room and then fail as on a full disk. SQLite keeps this limit per connection, so it has
        // to be set on the one the program uses.
        QVERIFY(limit.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.value(0).toInt())));
    } else if (fault == QLatin1String("insert")) {
        // fails in the middle of the transaction, after two fixes of the answer went in
        QSqlQuery trigger;
        // With 2 rows in the table the limit is 4: the inserts that find 2 and 3 rows pass, the
        // third finds 4 and is refused. ABORT undoes just that statement, so the first two
        // disappear only if the program rolls its transaction back.
        QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER refuse_fix BEFORE INSERT ON track "
                                            "WHEN (SELECT count(*) FROM track) >= %1 "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                 .arg(w.before.size() + 2)));
    } else {
        other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(QStringLiteral("db/marivo.db"));
        QVERIFY(other.open());
        QSqlQuery hold(other);
        // Takes the write lock at once without changing anything. Others can still read, so the
        // checks below can query the store while it is held.
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }

    w.server.script(RawServer::response(200, answer));
    {
        LogCapture log;
        QVERIFY(w.askPositions());
        QVERIFY2(log.has(QStringLiteral("Positionen nicht gespeichert")), qPrintable(log.text()));
    }
    QCOMPARE(storedFixes(), w.before);
    QCOMPARE(boat->track.size(), 1);
    QCOMPARE(boat->lastget, kT0);
    // The since-time is kept in the ship row as well as in memory, and an advance in either would
    // lose the refused fixes.
    QSqlQuery lastget(QStringLiteral("SELECT lastget FROM ship WHERE id=7"));
    QVERIFY(lastget.next());
    QCOMPARE(lastget.value(0).toInt(), kT0);
    QVERIFY(w.window->statusBar()->currentMessage().startsWith(
        QStringLiteral("Positionen nicht gespeichert: ")));

    // the fault gone, the same answer is stored whole
    if (fault == QLatin1String("full")) {
        QSqlQuery limit;
        QVERIFY(limit.exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
    } else if (fault == QLatin1String("insert")) {
        QSqlQuery drop;
        QVERIFY(drop.exec(QStringLiteral("DROP TRIGGER refuse_fix")));
    } else {
        QSqlQuery release(other);
        QVERIFY(release.exec(QStringLiteral("ROLLBACK")));
        other.close();
        // The handle has to be let go before removeDatabase(), or Qt reports the connection as
        // still in use.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
    // The server keeps its script, so this request gets the same 3000 fixes without scripting them
    // again.
    QVERIFY(w.askPositions());
    QCOMPARE(storedFixes().size(), w.before.size() + 3000);
    QCOMPARE(boat->track.size(), 3001);
    QCOMPARE(boat->lastget, kT0 + 3000);
}

// A fleet answer the full store cannot take is reported, keeps nothing, and is asked for
// again at the next poll instead of leaving the live race empty until it is chosen again.
void TestFaults::fleetNotStored()
{
    World w;
    QByteArray fleet;
    // 60 boats with 100 characters each for three of the fields make about 330 bytes a line,
    // nearly 20000 in all, more than the full store can take.
    for (int id = 100; id < 160; ++id)
        fleet += QByteArray("ORC|") + QByteArray::number(id) + "||" + QByteArray::number(id) + "|"
            + QByteArray(100, 'n') + "|" + QByteArray(100, 't') + "|" + QByteArray(100, 's')
            + "|#ff0000||" + QByteArray::number(kEvent) + "\n";
    // Has to come before start(), because opening the race already asks for the fleet.
    w.server.script(RawServer::response(200, fleet));
    w.start([] {
        // the race runs, so the poll asks; its boats are not in the store yet
        exec(QStringLiteral("UPDATE regatta SET bis = 2000000000 WHERE event_id = %1").arg(kEvent));
        exec(QStringLiteral("DELETE FROM ship"));
        QSqlQuery pages(QStringLiteral("PRAGMA page_count"));
        QVERIFY(pages.next());
        QSqlQuery limit;
        QVERIFY(limit.exec(
            QStringLiteral("PRAGMA max_page_count = %1").arg(pages.value(0).toInt())));
    });
    QVERIFY(w.regatta->ships().isEmpty());
    QSqlQuery count(QStringLiteral("SELECT count(*) FROM ship"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 0);
    QVERIFY2(w.window->statusBar()->currentMessage().startsWith(
                 QStringLiteral("Flotte nicht gespeichert")),
             qPrintable(w.window->statusBar()->currentMessage()));

    // room again: the next poll asks for the fleet and shows it
    QSqlQuery limit;
    QVERIFY(limit.exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
    const int asked = w.handled;
    // The checks below follow without a wait, so the fleet has to be fetched, stored and shown by
    // the time this call returns. Only the boats' positions are waited for.
    w.regatta->loadShipsNewPos();
    QCOMPARE(w.regatta->ships().size(), 60);
    QVERIFY(!w.window->statusBar()->currentMessage().startsWith(
        QStringLiteral("Flotte nicht gespeichert")));
    // the fleet and the positions of its 60 boats
    QVERIFY(QTest::qWaitFor([&] { return w.handled >= asked + 61; }, 120000));
}

void TestFaults::damagedStore_data()
{
    QTest::addColumn<bool>("setAside");
    QTest::newRow("go on with what was read") << false;
    QTest::newRow("set the file aside") << true;
}

// Damage in the middle of the store: the load says so and offers a new store instead of
// showing half the race without a word.
void TestFaults::damagedStore()
{
    QFETCH(bool, setAside);

    TempWorkDir dir;
    MessageRecorder recorder;
    // The rows differ in the last answer: Yes sets the damaged file aside, No goes on with what
    // could be read.
    recorder.answers = { QMessageBox::Ok, setAside ? QMessageBox::Yes : QMessageBox::No };
    RawServer server;
    // Used when the file is set aside: the new store has no boats, and the race gets this one from
    // the server.
    server.script(RawServer::response(200, "Open|7|x|7|Boot 7|T|S|#ff0000|y|10\n"));
    qputenv("MARIVO_TRACKING_URL", server.baseUrl().toLatin1());
    QVERIFY(openStoreAsStartUp());
    exec(QStringLiteral("UPDATE prefs SET autoload=0, loadmaps=0, lookforupdate=0 WHERE id=1"));
    exec(QStringLiteral("INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, "
                        "farbe, lastget, show, follow) VALUES (7, %1, 'Boot 7', 'S', 'T', 'Open', "
                        "'7', '#ff0000', 0, 'true', 'false')")
             .arg(kEvent));
    // One transaction for all 40000 inserts, since each would otherwise be committed to disk by
    // itself.
    QSqlDatabase::database().transaction();
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) "
                                  "VALUES (7, :event, :t, 43.5, 15.5)"));
    constexpr int kFixes = 40000;
    for (int i = 0; i < kFixes; ++i) {
        insert.bindValue(QStringLiteral(":event"), kEvent);
        insert.bindValue(QStringLiteral(":t"), kT0 + i);
        insert.exec();
    }
    QSqlDatabase::database().commit();
    {
        QSqlDatabase db = QSqlDatabase::database();
        // Closing first brings the fixes into the file and leaves no open connection with pages
        // read before the damage.
        db.close();
    }
    QFile file(QStringLiteral("db/marivo.db"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The start of the file stays whole, so the store still opens and the damage is met only while
    // the tracks are read.
    QVERIFY(file.seek(file.size() / 2));
    file.write(QByteArray(64 * 1024, char(0xff)));
    file.close();
    QVERIFY(openStoreAsStartUp());

    auto* window = new MainWindow;
    Regatta* race = openRegatta(window, kEvent, 88);
    // Waits with the event loop running, as the box may come up after openRegatta() has returned.
    QTRY_VERIFY(recorder.titles().contains(QStringLiteral("Datenbank beschädigt")));
    QTRY_VERIFY(!window->statusBar()->currentMessage().isEmpty());
    const QStringList aside
        = QDir(QStringLiteral("db")).entryList({ QStringLiteral("marivo.db.damaged-*") });
    if (setAside) {
        QCOMPARE(aside.size(), 1);
        QVERIFY(window->statusBar()->currentMessage().contains(aside.first()));
        // a new store, and the race fetched again from the server
        QCOMPARE(server.requests, 1);
        QCOMPARE(race->ships().size(), 1);
        QCOMPARE(dumpRows(QStringLiteral("SELECT count(*) FROM regatta")), QStringList { "2" });
    } else {
        QVERIFY(aside.isEmpty());
        QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("beschädigt")));
        QCOMPARE(race->ships().size(), 1);
        // The boat stays with the fixes read before the damage, so its track must be shorter than
        // the 40000 written.
        QVERIFY(race->ships().first()->track.size() < kFixes);
    }
    delete race;
    delete window;
    dropDefaultConnection();
}

void TestFaults::oversizedTile_data()
{
    QTest::addColumn<bool>("cached");
    QTest::newRow("downloaded") << false;
    QTest::newRow("in the cache") << true;
}

// A small PNG that declares a huge picture is refused before it is decoded.
void TestFaults::oversizedTile()
{
    QFETCH(bool, cached);

    TempWorkDir dir;
    // One bit per pixel in a single colour packs into very few bytes, so the file looks harmless
    // by its length and only the declared width and height give it away.
    QImage big(5600, 5600, QImage::Format_Mono);
    big.fill(0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(big.save(&buffer, "PNG"));
    const QByteArray body = buffer.data();
    QVERIFY(body.size() < 512 * 1024);
    const QPoint tile(558, 376);

    QString problem;
    if (!cached) {
        MainWindow window;
        LogCapture log;
        // A refused download must not reach the cache either, or it would be met again at the next
        // load.
        QVERIFY(!window.karte()->tiles()->acceptTile(tile, 10, body));
        QVERIFY(log.has(QStringLiteral("5600 x 5600")));
        QVERIFY(!QFile::exists(tilestore::tilePath(10, tile)));
        return;
    }
    QVERIFY(tilestore::prepareFolders(10, tile.x()));
    // Written straight into the cache, past acceptTile(), so that loadTile() has to notice the
    // size by itself.
    writeFile(tilestore::tilePath(10, tile), body);
    LogCapture log;
    QVERIFY(tilestore::loadTile(10, tile).isNull());
    QVERIFY(log.has(QStringLiteral("larger than a tile")));
    // An ordinary tile of 256 by 256 still decodes, which shows that the limit does not refuse
    // everything.
    QVERIFY(tilestore::decodeTile(pngBytes(Qt::blue), &problem));
}

// Garbage where the store should be: one clear box, and the file is not touched.
void TestFaults::fileIsNotADatabase()
{
    TempWorkDir dir;
    MessageRecorder recorder;
    QByteArray garbage;
    for (int i = 0; i < 8192; ++i)
        garbage += char((i * 131 + 7) % 256);
    writeFile(QStringLiteral("db/marivo.db"), garbage);

    {
        LogCapture log;
        QVERIFY(!openStoreAsStartUp());
        QVERIFY(log.has(QStringLiteral("cannot be read")));
    }
    QCOMPARE(recorder.messages.size(), 1);
    QCOMPARE(recorder.messages.at(0).icon, QMessageBox::Critical);
    QCOMPARE(recorder.messages.at(0).title, QStringLiteral("Cannot open database"));
    QVERIFY(recorder.messages.at(0).text.contains(QStringLiteral("db/marivo.db")));
    QCOMPARE(readFile(QStringLiteral("db/marivo.db")), garbage);
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

// Root writes through file modes, so the store is opened read-only through SQLite instead.
static void reopenReadOnly()
{
    QSqlDatabase db = QSqlDatabase::database();
    // Connect options take effect when a connection is opened, hence the close before and the open
    // after. The handle stands for the default connection itself, so the program works read-only
    // from here on.
    db.close();
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QVERIFY(db.open());
}

void TestFaults::readOnlyDatabase()
{
    World w;
    // The store is filled while it can still be written, and turned read-only before the window is
    // built.
    w.start(reopenReadOnly);
    Ship* boat = w.boat7();
    QVERIFY(boat);

    w.server.script(RawServer::response(200, fixLine(kT0 + 60) + '\n'));
    {
        LogCapture log;
        QVERIFY(w.askPositions());
        QVERIFY2(log.has(QStringLiteral("Positionen nicht gespeichert")), qPrintable(log.text()));
    }
    QCOMPARE(storedFixes(), w.before);
    // nothing kept that is not stored, so the next poll asks for the same fixes again
    const int lastget = boat->lastget;
    QCOMPARE(boat->track.size(), 1);
    // A different fix this time, so the second refusal does not hang on the answer being a repeat.
    w.server.script(RawServer::response(200, fixLine(kT0 + 120) + '\n'));
    QVERIFY(w.askPositions());
    QCOMPARE(boat->track.size(), 1);
    QCOMPARE(boat->lastget, lastget);
    QCOMPARE(storedFixes(), w.before);
    QSqlDatabase::database().setConnectOptions();
}

// A show, follow or setting choice the store refuses is said in the status bar, not dropped.
void TestFaults::choiceNotStoredIsReported_data()
{
    // The number picks the case in the switch of choiceNotStoredIsReported().
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("message");
    QTest::newRow("follow a boat") << 0 << QStringLiteral("Auswahl nicht gespeichert");
    QTest::newRow("hide a boat") << 1 << QStringLiteral("Auswahl nicht gespeichert");
    QTest::newRow("a switch") << 2 << QStringLiteral("Einstellung nicht gespeichert");
    QTest::newRow("complete tracks") << 3 << QStringLiteral("Einstellung nicht gespeichert");
}

void TestFaults::choiceNotStoredIsReported()
{
    QFETCH(int, choice);
    QFETCH(QString, message);
    World w;
    w.start(reopenReadOnly);
    Ship* boat = w.boat7();
    QVERIFY(boat);
    // Removes what opening the race may have left there, so the message checked below comes from
    // the choice.
    w.window->statusBar()->clearMessage();
    switch (choice) {
    case 0:
        w.window->following()->followShip(boat->id);
        // The choice still takes effect in memory although it could not be stored.
        QVERIFY(boat->follow);
        break;
    case 1: {
        // Carries the boat's id to shiponoff() without going through the tree in the window.
        TreeShipItem item(QString(), boat->name, QString(), QString(), boat->id, true, Qt::red);
        w.window->following()->shiponoff(&item, false);
        QVERIFY(!boat->show);
        break;
    }
    case 2:
        w.window->toggleLookForUpdate();
        break;
    case 3:
        w.window->toggleShowCompleteTracks();
        break;
    }
    QVERIFY2(w.window->statusBar()->currentMessage().startsWith(message),
             qPrintable(w.window->statusBar()->currentMessage()));
    QSqlDatabase::database().setConnectOptions();
}

// A current version row but no race tables: the missing tables are reported, nothing crashes.
void TestFaults::databaseWithoutTables()
{
    TempWorkDir dir;
    MessageRecorder recorder;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(QStringLiteral("db/marivo.db"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(
            query.exec(QStringLiteral("create table version (id int primary key,version int)")));
        QVERIFY(
            query.exec(QStringLiteral("insert into version values (0, %1)").arg(kSchemaVersion)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));

    LogCapture log;
    QVERIFY(openStoreAsStartUp());
    {
        auto* window = new MainWindow;
        auto* race = openRegatta(window, kEvent, 88);
        QVERIFY(race->ships().isEmpty());
        // Handed straight to the client, as no server runs in this test. The boat has no table to
        // go into, so the fleet has to be reported as not stored.
        window->trackClient()->handleAnswer(QUrl(trackingUrl(fleetPath(kEvent, 88))), QNetworkRequest(),
            "Open|7|x|12|Sieben|T|S|#ff0000|y|10\n");
        QVERIFY2(log.has(QStringLiteral("Flotte nicht gespeichert")), qPrintable(log.text()));
        delete race;
        delete window;
    }
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

void TestFaults::truncatedCachedTile()
{
    World w;
    w.start();
    const QPoint tile(548, 375);
    const QByteArray png = pngBytes(Qt::green);
    QDir().mkpath(QStringLiteral("maps/10/548"));
    // Half of the bytes: the file begins as a proper PNG and breaks off before its end.
    writeFile(tilestore::tilePath(10, tile), png.left(png.size() / 2));

    {
        LogCapture log;
        QVERIFY(tilestore::loadTile(10, tile).isNull());
        QVERIFY2(log.has(QStringLiteral("does not decode")), qPrintable(log.text()));
    }
    // A failed load leaves the file as it is; only a good download may replace it.
    QCOMPARE(readFile(tilestore::tilePath(10, tile)), png.left(png.size() / 2));

    // a downloaded copy replaces the damaged file
    QVERIFY(w.window->karte()->tiles()->acceptTile(tile, 10, png));
    QCOMPARE(tilestore::loadTile(10, tile).pixelColor(0, 0), QColor(Qt::green));
}

void TestFaults::mapsIsNotAFolder()
{
    World w;
    w.start();
    QVERIFY(QDir(QStringLiteral("maps")).removeRecursively());
    // A plain file under this name keeps any folder from being made below it.
    writeFile(QStringLiteral("maps"), "not a folder");
    const QPoint tile(548, 375);
    Karte* karte = w.window->karte();

    LogCapture log;
    QVERIFY(!tilestore::prepareFolders(10, tile.x()));
    // Still accepted: failing to save costs the cached copy, not the picture on the map.
    QVERIFY(karte->tiles()->acceptTile(tile, 10, pngBytes(Qt::green)));
    QVERIFY2(log.has(QStringLiteral("cannot save tile")), qPrintable(log.text()));
    // shown from memory all the same
    QVERIFY(karte->tiles()->pixmaps().contains(tile));
    // Pixmaps that share their data have the same cache key, so a different key rules out the
    // placeholder tile.
    QVERIFY(karte->tiles()->pixmaps().value(tile).cacheKey() != karte->tiles()->emptyTile().cacheKey());
    QCOMPARE(readFile(QStringLiteral("maps")), QByteArray("not a folder"));
}

void TestFaults::movieIsNotAFolder()
{
    World w;
    w.start();
    QVERIFY(QDir(QStringLiteral("movie")).removeRecursively());
    writeFile(QStringLiteral("movie"), "not a folder");

    LogCapture log;
    // Made after start(), so the titles compared below come from switching the recording on and
    // from the frames.
    MessageRecorder boxes;
    w.window->replay()->captureOnOff();
    // Recording stays switched on although no frame can be saved, so the user has to switch it off
    // as usual.
    QVERIFY(w.window->replay()->isCapturing());
    QVERIFY(w.window->statusBar()->currentMessage().contains(QStringLiteral("movie")));
    QVERIFY(!w.window->replay()->captureFrame(kT0));
    QVERIFY2(log.has(QStringLiteral("cannot save")), qPrintable(log.text()));
    w.window->replay()->setUhrzeit(kT0); // the replay goes on without frames
    QCOMPARE(w.boat7()->replayTime, kT0);
    // one box per switch-on, not one per frame
    QCOMPARE(boxes.titles(), QStringList { QStringLiteral("Bilder aufzeichnen") });
    w.window->replay()->captureOnOff();
    QVERIFY(!w.window->replay()->isCapturing());
    QCOMPARE(readFile(QStringLiteral("movie")), QByteArray("not a folder"));
}

// Creates the application object that windows need, unlike the guiless variant.
QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
