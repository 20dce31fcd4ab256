// The window's GPX and video exports through their menu entries, with the file dialogs
// answered by the tests: written, cancelled in the dialog or the progress dialog, or failing.
#include "racefixture.h"

#include "store/safefile.h"
#include "ui/videodialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>
#include <cerrno>

using namespace racefixture;

namespace {

// The tests below count on these numbers: two boats with three and two fixes, so an export holds
// two tracks and five points. The two colours differ so that each track's colour can be told apart
// in the file.
void addFleet(RaceFixture& f)
{
    f.addBoat({ 1, "A", "1", "#ff0000", true, false,
                { { kT0, 44.0, 15.3 }, { kT0 + 600, 44.01, 15.28 }, { kT0 + 1200, 44.02, 15.26 } } });
    f.addBoat({ 2, "A", "2", "#0000ff", true, false,
                { { kT0, 43.97, 15.38 }, { kT0 + 1200, 43.972, 15.385 } } });
}

} // namespace

// The menu tests build a RaceFixture each and trigger the window's own actions, while the dialog
// tests construct a VideoDialog alone. A slot whose name ends in _data fills the table for the
// slot of the same name, which Qt Test then runs once per row.
class TestLookBack : public QObject {
    Q_OBJECT
private slots:
    void gpxFromMenu();
    void videoFromMenu();
    void videoOfRaceWithoutFixes();
    void videoDialogDefaults();
    void videoDialogRefusesWhatMakesNoVideo_data();
    void videoDialogRefusesWhatMakesNoVideo();
};

// Runs the export five ways through one action, changing just the path chooser or the failure hook
// in between. The box count is compared with boxesBefore, so each stage adds to what the earlier
// ones left.
void TestLookBack::gpxFromMenu()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    QAction* action = f.action(f.window->fileMenu(), QStringLiteral("Tracks exportieren (GPX)..."));
    QVERIFY(action);
    const QString path = f.dir.filePath(QStringLiteral("tracks.gpx"));
    const int boxesBefore = f.recorder.messages.size();

    // An empty path stands for a cancelled file dialog. That no box appears is checked further
    // down, together with the successful export.
    f.window->setGpxPathChooser([] { return QString(); });
    action->trigger();
    QVERIFY(!QFileInfo::exists(path));

    f.window->setGpxPathChooser([path] { return path; });
    action->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray gpx = file.readAll();
    // Three fixes of the first boat and two of the second make the five points.
    QCOMPARE(gpx.count("<trk>"), 2);
    QCOMPARE(gpx.count("<trkpt "), 5);
    // each track in its boat's colour
    QVERIFY(gpx.contains("<gpxx:DisplayColor>Red</gpxx:DisplayColor>"));
    QVERIFY(gpx.contains("<gpx_style:color>0000FF</gpx_style:color>"));
    QCOMPARE(f.recorder.messages.size(), boxesBefore);

    // a full disk at the last step keeps the file written before
    SafeFile::setFailureHook([](SafeFile::Step step) {
        // The hook returns an errno value for the step it is asked about. With 0 the other steps
        // go ahead, so the export fails at Sync with the data already written.
        return step == SafeFile::Step::Sync ? ENOSPC : 0;
    });
    action->trigger();
    // The hook is set through a static call and outlives this export. It is removed before the
    // checks because a failing QCOMPARE leaves the function at once, and later saves would then
    // fail too.
    SafeFile::setFailureHook({});
    QCOMPARE(f.recorder.messages.size(), boxesBefore + 1);
    QVERIFY(f.recorder.messages.last().text.contains(path));
    // Reopened so that the bytes come from whatever file now has this path, read from its start,
    // and not from the handle of the first export.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), gpx);

    // The folder nix is not created here, so this path cannot be opened for writing and the export
    // has to report it.
    f.window->setGpxPathChooser([&f] { return f.dir.filePath(QStringLiteral("nix/da.gpx")); });
    action->trigger();
    QCOMPARE(f.recorder.messages.size(), boxesBefore + 2);
    QCOMPARE(f.recorder.messages.last().title, QStringLiteral("Tracks exportieren (GPX)"));
}

// Goes through cancel, success, unwritable path and cancelled settings in that order. The choosers
// stay set from one trigger to the next, and the counts in asked and the message list add up
// across the stages.
void TestLookBack::videoFromMenu()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    QAction* action = f.action(f.window->fileMenu(), QStringLiteral("Video exportieren..."));
    QVERIFY(action);
    const QString path = f.dir.filePath(QStringLiteral("regatta.mp4"));
    const int boxesBefore = f.recorder.messages.size();
    // Counts the ships that have a place on the map, or gives -1 unless the scene holds exactly
    // one FleetLayer. A second layer, or one moved to another scene, thus fails the comparison
    // too.
    const auto boatsOnMap = [&f] {
        int placed = 0;
        for (const Ship* ship : std::as_const(f.regatta->ships()))
            placed += f.window->fleetLayer()->pixelOf(ship) ? 1 : 0;
        return itemsInScene<FleetLayer>(f.window->karte()->scene()).size() == 1 ? placed : -1;
    };
    const int boatsBefore = boatsOnMap();
    QVERIFY(boatsBefore > 0);

    // the settings are asked first, over the race's first to last fix
    QList<QPair<int, int>> asked;
    f.window->setVideoSettingsChooser([&asked](int first, int last) {
        asked.append({ first, last });
        return std::optional<VideoSettings>(VideoSettings());
    });
    // "Abbrechen" in the progress dialog once a few frames are done
    f.window->setVideoPathChooser([path] { return path; });
    // The timer has to run before the trigger, because the export's files are checked as soon as
    // trigger() returns. With an interval of 0 it fires whenever events are processed during the
    // export.
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&f] {
        auto* dialog = f.window->findChild<QProgressDialog*>();
        if (dialog && dialog->value() >= 3)
            dialog->cancel();
    });
    canceller.start(0);
    action->trigger();
    canceller.stop();
    // The wildcard also finds leftovers whose names merely start with regatta, such as a partly
    // written file beside the target.
    QCOMPARE(QDir(f.dir.path()).entryList({ QStringLiteral("regatta*") }), QStringList());
    QCOMPARE(f.recorder.messages.size(), boxesBefore);
    const QSlider* slider = f.window->replay()->timeSlider();
    QCOMPARE(asked, (QList<QPair<int, int>> { { slider->minimum(), slider->maximum() } }));

    action->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An MP4 file starts with a box of four size bytes followed by its type, so bytes 4 to 7 must
    // read ftyp.
    QCOMPARE(file.read(8).mid(4), QByteArray("ftyp"));
    QCOMPARE(f.recorder.messages.size(), boxesBefore);
    // the export drew its own copy of the race; the window's map keeps its boats
    QCOMPARE(boatsOnMap(), boatsBefore);

    f.window->setVideoPathChooser([&f] { return f.dir.filePath(QStringLiteral("nix/da.mp4")); });
    action->trigger();
    // One question each for the cancelled, the finished and the unwritable export.
    QCOMPARE(asked.size(), 3);

    // cancelled in the settings: no file is asked for
    bool pathAsked = false;
    f.window->setVideoSettingsChooser([](int, int) { return std::optional<VideoSettings>(); });
    f.window->setVideoPathChooser([&pathAsked] {
        pathAsked = true;
        return QString();
    });
    action->trigger();
    QVERIFY(!pathAsked);
    // The one box comes from the unwritable path; neither of the two cancellations added any.
    QCOMPARE(f.recorder.messages.size(), boxesBefore + 1);
    QCOMPARE(f.recorder.messages.last().title, QStringLiteral("Video exportieren"));
}

// A boat without fixes gives the video no time span. The menu entry is still there, and triggering
// it must end in a message and leave no file.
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

void TestLookBack::videoDialogDefaults()
{
    const int first = 1270458000;
    const int last = first + 36 * 3600;
    VideoDialog dialog(first, last);
    // as the command line has them, over the whole race
    const VideoSettings defaults;
    const VideoSettings chosen = dialog.settings();
    QCOMPARE(chosen.from, first);
    QCOMPARE(chosen.to, last);
    QCOMPARE(chosen.speed, defaults.speed);
    QCOMPARE(chosen.fps, defaults.fps);
    QCOMPARE(chosen.size, defaults.size);
    // 36 hours are 129600 s; at 600 times speed that is 216 s of video, at 25 frames a second 5400
    // frames, plus one because both ends are drawn: 5401.
    QCOMPARE(dialog.frameCount(), qint64(36 * 3600 / 600 * 25 + 1));
    QVERIFY(dialog.buttons()->button(QDialogButtonBox::Ok)->isEnabled());

    // findData gives -1 for a size that is not offered, which clears the selection, so the size
    // check below fails too.
    dialog.sizeBox()->setCurrentIndex(dialog.sizeBox()->findData(QSize(1920, 1080)));
    dialog.fpsBox()->setValue(50);
    dialog.speedBox()->setValue(300);
    QCOMPARE(dialog.settings().size, QSize(1920, 1080));
    QCOMPARE(dialog.settings().fps, 50);
    QCOMPARE(dialog.settings().speed, 300.0);
}

void TestLookBack::videoDialogRefusesWhatMakesNoVideo_data()
{
    QTest::addColumn<int>("toOffset");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("the defaults") << 36 * 3600 << 600.0 << 25 << true;
    // 129600 s at normal speed and 120 frames a second would be 15552001 frames.
    QTest::newRow("more frames than a video takes") << 36 * 3600 << 1.0 << 120 << false;
    QTest::newRow("end before the start") << -3600 << 600.0 << 25 << false;
}

void TestLookBack::videoDialogRefusesWhatMakesNoVideo()
{
    QFETCH(int, toOffset);
    QFETCH(double, speed);
    QFETCH(int, fps);
    const int first = 1270458000;
    // The dialog's range starts an hour before first, so that the end of the row with offset -3600
    // still lies inside it. The refusal is then due to the order of start and end.
    VideoDialog dialog(first - 3600, first + 36 * 3600);
    dialog.fromEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(first));
    dialog.toEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(first + toOffset));
    dialog.speedBox()->setValue(speed);
    dialog.fpsBox()->setValue(fps);
    QTEST(dialog.buttons()->button(QDialogButtonBox::Ok)->isEnabled(), "accepted");
}

QTEST_MAIN(TestLookBack)

#include "tst_lookback.moc"
