// The window's GPX and video exports through their menu entries, with the file dialogs
// answered by the tests: written, cancelled in the dialog or the progress dialog, or failing.
#include "racefixture.h"

#include "store/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>
#include <cerrno>

using namespace racefixture;

namespace {

void addFleet(RaceFixture& f)
{
    f.addBoat({ 1, "A", "1", "#ff0000", true, false,
                { { kT0, 44.0, 15.3 }, { kT0 + 600, 44.01, 15.28 }, { kT0 + 1200, 44.02, 15.26 } } });
    f.addBoat({ 2, "A", "2", "#0000ff", true, false,
                { { kT0, 43.97, 15.38 }, { kT0 + 1200, 43.972, 15.385 } } });
}

} // namespace

class TestLookBack : public QObject {
    Q_OBJECT
private slots:
    void gpxFromMenu();
    void videoFromMenu();
    void videoOfRaceWithoutFixes();
};

void TestLookBack::gpxFromMenu()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    QAction* action = f.action(f.window->fileMenu(), QStringLiteral("Tracks exportieren (GPX)..."));
    QVERIFY(action);
    const QString path = f.dir.filePath(QStringLiteral("tracks.gpx"));
    const int boxesBefore = f.recorder.messages.size();

    f.window->setGpxPathChooser([] { return QString(); });
    action->trigger();
    QVERIFY(!QFileInfo::exists(path));

    f.window->setGpxPathChooser([path] { return path; });
    action->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray gpx = file.readAll();
    QCOMPARE(gpx.count("<trk>"), 2);
    QCOMPARE(gpx.count("<trkpt "), 5);
    // each track in its boat's colour
    QVERIFY(gpx.contains("<gpxx:DisplayColor>Red</gpxx:DisplayColor>"));
    QVERIFY(gpx.contains("<gpx_style:color>0000FF</gpx_style:color>"));
    QCOMPARE(f.recorder.messages.size(), boxesBefore);

    // a full disk at the last step keeps the file written before
    SafeFile::setFailureHook([](SafeFile::Step step) {
        return step == SafeFile::Step::Sync ? ENOSPC : 0;
    });
    action->trigger();
    SafeFile::setFailureHook({});
    QCOMPARE(f.recorder.messages.size(), boxesBefore + 1);
    QVERIFY(f.recorder.messages.last().text.contains(path));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), gpx);

    f.window->setGpxPathChooser([&f] { return f.dir.filePath(QStringLiteral("nix/da.gpx")); });
    action->trigger();
    QCOMPARE(f.recorder.messages.size(), boxesBefore + 2);
    QCOMPARE(f.recorder.messages.last().title, QStringLiteral("Tracks exportieren (GPX)"));
}

void TestLookBack::videoFromMenu()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    QAction* action = f.action(f.window->fileMenu(), QStringLiteral("Video exportieren..."));
    QVERIFY(action);
    const QString path = f.dir.filePath(QStringLiteral("regatta.mp4"));
    const int boxesBefore = f.recorder.messages.size();
    const auto boatsOnMap = [&f] {
        int placed = 0;
        for (const Ship* ship : std::as_const(f.regatta->ships))
            placed += f.window->fleetLayer()->pixelOf(ship) ? 1 : 0;
        return itemsInScene<FleetLayer>(f.window->karte()->scene()).size() == 1 ? placed : -1;
    };
    const int boatsBefore = boatsOnMap();
    QVERIFY(boatsBefore > 0);

    // "Abbrechen" in the progress dialog once a few frames are done
    f.window->setVideoPathChooser([path] { return path; });
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&f] {
        auto* dialog = f.window->findChild<QProgressDialog*>();
        if (dialog && dialog->value() >= 3)
            dialog->cancel();
    });
    canceller.start(0);
    action->trigger();
    canceller.stop();
    QCOMPARE(QDir(f.dir.path()).entryList({ QStringLiteral("regatta*") }), QStringList());
    QCOMPARE(f.recorder.messages.size(), boxesBefore);

    action->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(8).mid(4), QByteArray("ftyp"));
    QCOMPARE(f.recorder.messages.size(), boxesBefore);
    // the export drew its own copy of the race; the window's map keeps its boats
    QCOMPARE(boatsOnMap(), boatsBefore);

    f.window->setVideoPathChooser([&f] { return f.dir.filePath(QStringLiteral("nix/da.mp4")); });
    action->trigger();
    QCOMPARE(f.recorder.messages.size(), boxesBefore + 1);
    QCOMPARE(f.recorder.messages.last().title, QStringLiteral("Video exportieren"));
}

void TestLookBack::videoOfRaceWithoutFixes()
{
    RaceFixture f;
    f.addBoat({ 1, "A", "1", "#ff0000", true, false, {} });
    f.start();
    QAction* action = f.action(f.window->fileMenu(), QStringLiteral("Video exportieren..."));
    QVERIFY(action);
    const QString path = f.dir.filePath(QStringLiteral("leer.mp4"));
    f.window->setVideoPathChooser([path] { return path; });
    const int boxesBefore = f.recorder.messages.size();

    action->trigger();
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(f.recorder.messages.size(), boxesBefore + 1);
    QCOMPARE(f.recorder.messages.last().title, QStringLiteral("Video exportieren"));
    QVERIFY2(f.recorder.messages.last().text.contains(QStringLiteral("keine Positionen")),
             qPrintable(f.recorder.messages.last().text));
}

QTEST_MAIN(TestLookBack)

#include "tst_lookback.moc"
