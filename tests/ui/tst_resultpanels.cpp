// The ratings in the race menu, the standings on corrected time and the rounding times in
// the window.
#include "racefixture.h"
#include "ui/raceeditor.h"
#include "ui/splitspanel.h"
#include "ui/standingsmodel.h"
#include "ui/standingspanel.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace racefixture;

namespace {

constexpr int kGun = 1270458000; // the start of Siroccata 2010

// Boat 1 begins beyond the start line 2000 s after the gun and races; boat 2 waits behind it.
void addFleet(RaceFixture& f)
{
    // Times count from kT0. Boat 1 has a new position every 600 s, so at kT0 + 1200 there is a
    // track to reckon from. Both boats share class A, which boatIndex() relies on.
    f.addBoat({ 1, "A", "1", "#ff0000", true, false,
                { { kT0, 44.0, 15.3 }, { kT0 + 600, 44.01, 15.28 }, { kT0 + 1200, 44.02, 15.26 } } });
    f.addBoat({ 2, "A", "2", "#0000ff", true, false,
                { { kT0, 43.97, 15.38 }, { kT0 + 1200, 43.972, 15.385 } } });
}

// Searches only below the first class row, where addFleet() puts both boats. An id that is not
// found gives an invalid index, whose data() reads as an empty string or 0.
QModelIndex boatIndex(const QTreeView* view, int id, int column)
{
    const QAbstractItemModel* model = view->model();
    const QModelIndex group = model->index(0, 0);
    for (int row = 0; row < model->rowCount(group); ++row) {
        const QModelIndex index = model->index(row, column, group);
        if (index.data(StandingsModel::kShipIdRole).toInt() == id)
            return index;
    }
    return QModelIndex();
}

// The panel is made current first. The legend is toggled only when it is closed, because a second
// toggle would close it again.
void openTab(RaceFixture& f, QWidget* tab)
{
    f.window->tabs()->setCurrentWidget(tab);
    if (!f.window->legendeOpen())
        f.window->toggleLegende();
}

// True only if every byte was taken. The file closes when the QFile goes out of scope, so the data
// is flushed before the window reads it.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// QTest runs each private slot as a test of its own. Each builds a new RaceFixture, so ratings,
// follow flags and recorded messages start afresh.
class TestResultPanels : public QObject {
    Q_OBJECT
private slots:
    void importedRatingsRankOnCorrectedTime();
    void badRatingsFileChangesNothing();
    void roundingTimesFollowClick();
    void exportsWriteCsv();
};

void TestResultPanels::importedRatingsRankOnCorrectedTime()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    const QString path = f.dir.filePath(QStringLiteral("wertungen.csv"));
    // Boat 1 is named by its id alone and boat 2 by its sail number alone, so one import covers
    // both ways of finding a boat.
    QVERIFY(writeFile(path, "boat_id,sail_no,system,rating\n1,,TOT,1.010\n,2,TOD,12.5\n"));
    RaceEditorPrompts prompts;
    // Stands in for the file dialog, which would otherwise wait for a user. The path is captured
    // by value.
    prompts.openRatingsFile = [path](const QString&) { return path; };
    const QString out = f.dir.filePath(QStringLiteral("zurueck.csv"));
    prompts.saveRatingsFile = [out](const QString&) { return out; };
    f.window->raceEditor()->setPrompts(prompts);
    QAction* import = f.action(f.window->raceMenu(), QStringLiteral("Wertungen importieren..."));
    QVERIFY(import && import->isEnabled());
    const int boxes = f.recorder.messages.size();
    import->trigger();
    // An unchanged count means the import raised no box, neither for an error nor for success.
    QCOMPARE(f.recorder.messages.size(), boxes);

    StandingsPanel* panel = f.window->standingsPanel();
    openTab(f, panel);
    QTreeView* view = panel->view();
    QTRY_COMPARE(view->model()->rowCount(), 1);
    // Before the mode changes, the corrected time is hidden. The calculated mode shows it and
    // hides the VMC in its place.
    QVERIFY(view->isColumnHidden(StandingsModel::Corrected));
    panel->modeChooser()->setCurrentIndex(panel->modeChooser()->findText("Berechnet"));
    QVERIFY(!view->isColumnHidden(StandingsModel::Corrected));
    QVERIFY(view->isColumnHidden(StandingsModel::Vmc));
    f.window->replay()->timeSlider()->setValue(kT0 + 1200);
    // The headline is waited for because the table is refilled after the slider moves. The cells
    // below are read only once it names the calculated ranking.
    QTRY_VERIFY(panel->headline()->text().startsWith("Berechnete Rangliste"));
    // The number follows the user's locale, and six significant digits turn the imported 1.010
    // into 1.01.
    QTRY_COMPARE(boatIndex(view, 1, StandingsModel::Rating).data().toString(),
                 QLocale().toString(1.01, 'g', 6).prepend("TOT "));
    // sailed 2000 + 1200 s since the gun; its corrected time is a projection, in italics
    QCOMPARE(boatIndex(view, 1, StandingsModel::Elapsed).data().toString(), QStringLiteral("0:53:20"));
    const QModelIndex corrected = boatIndex(view, 1, StandingsModel::Corrected);
    QVERIFY(!corrected.data().toString().isEmpty());
    QVERIFY(corrected.data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(boatIndex(view, 1, StandingsModel::Behind).data().toString(), QStringLiteral("0:00:00"));
    QCOMPARE(boatIndex(view, 2, StandingsModel::Rating).data().toString().left(4),
             QStringLiteral("TOD "));
    // Boat 2 has a rating but has not crossed the start line, so there is no sailed time to
    // correct and the cell stays empty.
    QCOMPARE(boatIndex(view, 2, StandingsModel::Corrected).data().toString(), QString());

    // the export writes what was imported, each boat by id and sail number
    f.action(f.window->raceMenu(), QStringLiteral("Wertungen exportieren..."))->trigger();
    QFile back(out);
    QVERIFY(back.open(QIODevice::ReadOnly));
    // Compared byte for byte: the decimal point does not depend on the locale, 1.010 comes back as
    // 1.01, and lines end in CR LF although the imported file used LF.
    QCOMPARE(back.readAll(),
             QByteArray("boat_id,sail_no,system,rating\r\n1,1,TOT,1.01\r\n2,2,TOD,12.5\r\n"));
}

void TestResultPanels::badRatingsFileChangesNothing()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    const QString good = f.dir.filePath(QStringLiteral("gut.csv"));
    const QString bad = f.dir.filePath(QStringLiteral("schlecht.csv"));
    QVERIFY(writeFile(good, "boat_id,sail_no,system,rating\n1,,TOT,1.010\n"));
    QVERIFY(writeFile(bad, "boat_id,sail_no,system,rating\n2,,TOT,1.0\n1,,PHRF,600\n"));
    QString chosen = good;
    RaceEditorPrompts prompts;
    // Captured by reference, so assigning chosen between the two triggers switches the file
    // without setting new prompts.
    prompts.openRatingsFile = [&chosen](const QString&) { return chosen; };
    f.window->raceEditor()->setPrompts(prompts);
    QAction* import = f.action(f.window->raceMenu(), QStringLiteral("Wertungen importieren..."));
    const int boxes = f.recorder.messages.size();
    import->trigger();
    chosen = bad;
    import->trigger();
    // Counted over both imports: the good file adds no box and the bad one adds exactly one.
    QCOMPARE(f.recorder.messages.size(), boxes + 1);
    QCOMPARE(f.recorder.messages.last().title, QStringLiteral("Wertungen importieren"));
    QVERIFY2(f.recorder.messages.last().text.contains(
                 "Zeile 3: unbekanntes System „PHRF“ (TOT oder TOD)"),
             qPrintable(f.recorder.messages.last().text));
    // Boat 1 keeps the rating of the first import, and boat 2 has no row although its line was
    // valid: a file counts as a whole or not at all.
    QCOMPARE(dumpRows(QStringLiteral("SELECT ship_id, system, rating FROM rating")),
             QStringList { "1|TOT|1.01" });
}

void TestResultPanels::roundingTimesFollowClick()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    SplitsPanel* panel = f.window->splitsPanel();
    openTab(f, panel);
    QCOMPARE(panel->gateChooser()->count(), 11);
    QCOMPARE(panel->gateChooser()->itemText(0), QStringLiteral("1. Biograd Start"));
    f.window->replay()->timeSlider()->setValue(kT0 + 1200);
    // boat 1 began beyond the start line after the gun: it passed the start at its first fix
    QTRY_COMPARE(panel->list()->topLevelItemCount(), 1);
    QTreeWidgetItem* item = panel->list()->topLevelItem(0);
    QCOMPARE(item->text(SplitsPanel::Place), QStringLiteral("1"));
    QCOMPARE(item->text(SplitsPanel::Name), QStringLiteral("Boot 1"));
    // 2000 s from the gun to the first fix are 33 min 20 s. The time of day below is local, while
    // the CSV export writes UTC.
    QCOMPARE(item->text(SplitsPanel::Elapsed), QStringLiteral("0:33:20"));
    QCOMPARE(item->text(SplitsPanel::PassedAt),
             QDateTime::fromSecsSinceEpoch(kT0).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));

    const QRect rect = panel->list()->visualItemRect(item);
    // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and not
    // to the tree widget.
    QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(f.ship(1)->follow);

    panel->gateChooser()->setCurrentIndex(1);
    // Boat 1 has passed the start but not the second gate, so the list must empty and not keep the
    // rows of the gate chosen before.
    QTRY_COMPARE(panel->list()->topLevelItemCount(), 0);
}

void TestResultPanels::exportsWriteCsv()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    f.window->replay()->timeSlider()->setValue(kT0 + 1200);
    QString target;
    QStringList titles;
    // Both captures are by reference: titles collects each request, and target decides the answer
    // at the time of the call. While it is empty the chooser acts as cancelled.
    f.window->setCsvPathChooser([&](const QString& title, const QString&) {
        titles << title;
        return target;
    });
    QAction* results = f.action(f.window->fileMenu(), QStringLiteral("Ergebnisse exportieren..."));
    QAction* splits = f.action(f.window->fileMenu(), QStringLiteral("Zwischenzeiten exportieren..."));
    QVERIFY(results && splits);
    results->trigger(); // cancelled
    target = f.dir.filePath(QStringLiteral("ergebnisse.csv"));
    results->trigger();
    target = f.dir.filePath(QStringLiteral("zwischenzeiten.csv"));
    splits->trigger();
    // The cancelled request is in the list too, so the results title appears twice.
    QCOMPARE(titles, (QStringList { "Ergebnisse exportieren", "Ergebnisse exportieren",
                                    "Zwischenzeiten exportieren" }));

    QFile resultsFile(f.dir.filePath(QStringLiteral("ergebnisse.csv")));
    QVERIFY(resultsFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = resultsFile.readAll().split('\n');
    // Header, two boats and the empty piece after the last line end make four.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).startsWith("rank,class_rank,class,sail_no,boat_id,name,skipper,status,"));
    QVERIFY2(lines.at(1).startsWith("1,1,A,1,1,Boot 1,"), lines.at(1).constData());
    QFile splitsFile(f.dir.filePath(QStringLiteral("zwischenzeiten.csv")));
    QVERIFY(splitsFile.open(QIODevice::ReadOnly));
    // Splitting at LF leaves the CR on the line. The 2000 is the time from the gun to the first
    // fix, in plain seconds.
    QCOMPARE(splitsFile.readAll().split('\n').value(1),
             QByteArray("1,Biograd Start,1,1,A,1,1,Boot 1,")
                 + QDateTime::fromSecsSinceEpoch(kT0, Qt::UTC).toString(Qt::ISODate).toUtf8()
                 + ",2000,0\r");

    const int boxes = f.recorder.messages.size();
    // The directory nix does not exist, so the file cannot be opened and the failure must reach
    // the user in a box.
    target = f.dir.filePath(QStringLiteral("nix/da.csv"));
    splits->trigger();
    QCOMPARE(f.recorder.messages.size(), boxes + 1);
    QCOMPARE(f.recorder.messages.last().title, QStringLiteral("Zwischenzeiten exportieren"));
}

// QTEST_MAIN brings the QApplication that the widgets need. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestResultPanels)
#include "tst_resultpanels.moc"
