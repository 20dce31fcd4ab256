/*
 * Checks the standings table from the database to the screen and to the CSV file. Apart from one
 * test that feeds a bare StandingsModel, each test stores a small fleet, starts the window and
 * moves the replay slider, then reads cells through the view's model. The fleet must be stored
 * before start(), and the panel must be open before its cells are read. The table fills through
 * the event loop, so the tests wait with QTRY macros or flush events before they count signals.
 */
#include "racefixture.h"

#include "race/timetext.h"

#include "ui/standingsmodel.h"
#include "ui/standingspanel.h"
#include "store/safefile.h"

#include <QFont>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeView>
#include <QScrollBar>
#include <QHeaderView>
#include <QtTest>
#include <cerrno>
#include <cstring>

using namespace racefixture;

namespace {

// Boat 1 begins beyond the start line after the gun and races; boat 2 waits behind it.
void addFleet(RaceFixture& f)
{
    f.addBoat({ 1, "A", "1", "#ff0000", true, false,
                { { kT0, 44.0, 15.3 }, { kT0 + 600, 44.01, 15.28 }, { kT0 + 1200, 44.02, 15.26 } } });
    // Boat 2 has no fix between kT0 and kT0 + 1200. That gap lets its newest position grow old
    // while boat 1 keeps reporting.
    f.addBoat({ 2, "A", "2", "#0000ff", true, false,
                { { kT0, 43.97, 15.38 }, { kT0 + 1200, 43.972, 15.385 } } });
}

// Walks the boats below the first class row, the only one this fleet produces. The row is looked
// up by id because sorting moves it. An unknown id gives an invalid index, whose data() is empty.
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

// Toggles the legend only if it is closed, since a toggle on an open one would hide the panel.
void openStandings(RaceFixture& f)
{
    f.window->tabs()->setCurrentWidget(f.window->standingsPanel());
    if (!f.window->legendeOpen())
        f.window->toggleLegende();
}

} // namespace

class TestStandingsPanel : public QObject {
    Q_OBJECT
private slots:
    void showsClassesAndFollowsClock();
    void finishedBoatShowsSailedTime();
    void placeNumberAndNameStayInView();
    void figuresUpToVmcInViewAt1280();
    void reckonsOnlyWhenShownAndOncePerTurn();
    void clickFollowsBoat();
    void exportWritesCsv();
    void staleBoatMarked();
};

void TestStandingsPanel::placeNumberAndNameStayInView()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    // Narrow enough that the columns do not all fit and the table has to scroll.
    f.window->resize(800, 600);
    openStandings(f);
    QTreeView* view = f.window->standingsPanel()->view();
    QTreeView* frozen = f.window->standingsPanel()->frozenView();
    QTRY_COMPARE(view->model()->rowCount(), 1);
    QTRY_VERIFY(frozen->isVisible());
    // Both views have the full set of columns. The frozen one shows those up to Name and hides the
    // rest.
    for (int column = 0; column < view->model()->columnCount(); ++column)
        QCOMPARE(frozen->isColumnHidden(column), column > StandingsModel::Name);

    // scrolled to the far right, the frozen columns still cover the left edge, row for row
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
    // The maximum was checked first, because without anything to scroll the frozen view would
    // cover the left edge trivially.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    QCOMPARE(frozen->geometry().left(), view->frameWidth());
    int width = 0;
    for (int column = 0; column <= StandingsModel::Name; ++column) {
        // Equal widths column by column keep the frozen cells exactly over the ones they cover.
        // The sum then shows that the frozen view is wide enough for them all.
        QCOMPARE(frozen->columnWidth(column), view->columnWidth(column));
        width += view->columnWidth(column);
    }
    QVERIFY(frozen->width() >= width);
    const QModelIndex boat = boatIndex(view, 2, StandingsModel::Name);
    // The same index is handed to both views, which works only because they share one model. Equal
    // tops mean the rows line up.
    QCOMPARE(frozen->visualRect(boat).top(), view->visualRect(boat).top());

    // a click on a frozen name follows the boat, a header click sorts both
    QSignalSpy clicked(f.window->standingsPanel(), &StandingsPanel::shipClicked);
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(boat).center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().toInt(), 2);
    // Set on the frozen header only; the main header must take over both the column and the order.
    frozen->header()->setSortIndicator(StandingsModel::Name, Qt::DescendingOrder);
    QCOMPARE(view->header()->sortIndicatorSection(), int(StandingsModel::Name));
    QCOMPARE(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

// At 1280×800 the opened panel shows the figures up to VMC without a sideways scroll.
void TestStandingsPanel::figuresUpToVmcInViewAt1280()
{
    RaceFixture f;
    addFleet(f);
    // long names must not push the figures out of view
    QSqlQuery longNames;
    // Runs before start(), so the window already loads the long names.
    QVERIFY(longNames.exec(QStringLiteral(
        "UPDATE ship SET name = 'Sveti Nikola od Morske Vile II', "
        "skipper = 'Tomislav Kovacevic-Jadranski' WHERE id = 1")));
    f.start();
    f.window->resize(1280, 800);
    openStandings(f);
    QTreeView* view = f.window->standingsPanel()->view();
    QTRY_COMPARE(view->model()->rowCount(), 1);
    QTRY_VERIFY(view->isVisible());
    // Lets pending resize and layout events run, so that the widths measured below are the final
    // ones.
    QApplication::processEvents();
    QTRY_VERIFY(view->model()->rowCount(view->model()->index(0, 0)) > 0);
    QApplication::processEvents();
    QCOMPARE(view->horizontalScrollBar()->value(), 0);
    // Right edge of the VMC column in viewport pixels. The position depends on scrolling, which is
    // why the scroll bar was checked to be at 0.
    const int right = view->columnViewportPosition(StandingsModel::Vmc)
        + view->columnWidth(StandingsModel::Vmc);
    QVERIFY2(right <= view->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(right).arg(view->viewport()->width())));
    // a name cut short is whole in its tooltip, and keeps its end in the table
    QCOMPARE(boatIndex(view, 1, StandingsModel::Name).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Sveti Nikola od Morske Vile II"));
    QCOMPARE(boatIndex(view, 1, StandingsModel::Skipper).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Tomislav Kovacevic-Jadranski"));
    QCOMPARE(view->textElideMode(), Qt::ElideMiddle);
    QCOMPARE(f.window->standingsPanel()->frozenView()->textElideMode(), Qt::ElideMiddle);
    // the map keeps two fifths of the window
    const QList<int> sizes = f.window->splitter()->sizes();
    // The first size is the map. With 1270 px to share, 1270 * 2 / 5 = 508, and one pixel less is
    // allowed for rounding.
    QVERIFY(sizes.at(0) >= (sizes.at(0) + sizes.at(1)) * 2 / 5 - 1);
}

void TestStandingsPanel::finishedBoatShowsSailedTime()
{
    // No window or database is needed here: the model alone turns the row into text.
    StandingsModel model;
    model.setRaceStart(kT0);
    StandingsRow row;
    row.id = 7;
    row.klasse = QStringLiteral("A");
    row.status = BoatStatus::Finished;
    // 26 h, 2 min and 3.4 s after the start. The duration must run past 24 hours without wrapping
    // to 02:02:03, and the fraction is dropped.
    row.finishedAt = kT0 + 26 * 3600 + 2 * 60 + 3.4;
    model.setStandings({ row }, 11);
    // The boat is a child of its class row, so the index of that row is passed as the parent.
    const QModelIndex boat = model.index(0, StandingsModel::Finish, model.index(0, 0));
    const QString text = boat.data().toString();
    QVERIFY2(text.startsWith(QStringLiteral("26:02:03 (")), qPrintable(text));
    // The parentheses after the duration hold the local time of the finish, here again in whole
    // seconds.
    QVERIFY2(text.contains(localTimeText(kT0 + 26 * 3600 + 2 * 60 + 3, "dd.MM.yyyy hh:mm:ss")),
             qPrintable(text));
}

void TestStandingsPanel::showsClassesAndFollowsClock()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    openStandings(f);
    QTreeView* view = f.window->standingsPanel()->view();
    QTRY_COMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("A"));
    QCOMPARE(view->model()->rowCount(view->model()->index(0, 0)), 2);
    // Of eleven gates boat 1 has passed only the start, which its first fix already lies beyond.
    QCOMPARE(boatIndex(view, 1, StandingsModel::Gates).data().toString(), QStringLiteral("1/11"));
    QCOMPARE(boatIndex(view, 1, StandingsModel::Place).data().toInt(), 1);
    QCOMPARE(boatIndex(view, 2, StandingsModel::Finish).data().toString(),
             QStringLiteral("nicht gestartet"));
    QVERIFY(boatIndex(view, 1, StandingsModel::Vmc).data().toString().toDouble() != 0.0);

    // at the first fix boat 1 has no earlier fix to reckon a VMC from
    f.window->replay()->timeSlider()->setValue(kT0 + 60);
    // At kT0 + 60 the next fix, at kT0 + 600, is still to come. The cell must be empty then and
    // not show 0.
    QTRY_COMPARE(boatIndex(view, 1, StandingsModel::Vmc).data().toString(), QString());
}

void TestStandingsPanel::reckonsOnlyWhenShownAndOncePerTurn()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    openStandings(f);
    StandingsPanel* panel = f.window->standingsPanel();
    QTRY_COMPARE(panel->view()->model()->rowCount(), 1);
    // Attached after the first fill, so only later changes count. The fleet has one class, so one
    // signal stands for one reckoning.
    QSignalSpy changed(panel->model(), &QAbstractItemModel::dataChanged);
    QSlider* slider = f.window->replay()->timeSlider();

    const auto shows = [panel](int t) {
        return panel->headline()->text().contains(
            QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("hh:mm:ss")));
    };

    // Five slider moves, from kT0 + 100 to kT0 + 500, without returning to the event loop in
    // between. They must merge into one reckoning for the last time.
    for (int t = kT0 + 100; t < kT0 + 600; t += 100)
        slider->setValue(t);
    QTRY_VERIFY(shows(kT0 + 500));
    // A surplus reckoning still waiting in the queue would run here and spoil the count.
    flushEvents();
    QCOMPARE(changed.size(), 1); // one class, once

    // With another tab in front the clock moves on, but neither the headline nor the model may
    // follow. Coming back must catch up with a single reckoning.
    f.window->tabs()->setCurrentWidget(f.window->settingsPage());
    slider->setValue(kT0 + 700);
    flushEvents();
    QCOMPARE(changed.size(), 1);
    QVERIFY(shows(kT0 + 500));
    f.window->tabs()->setCurrentWidget(panel);
    QTRY_VERIFY(shows(kT0 + 700));
    flushEvents();
    QCOMPARE(changed.size(), 2);
}

void TestStandingsPanel::clickFollowsBoat()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    openStandings(f);
    QTreeView* view = f.window->standingsPanel()->view();
    QTRY_COMPARE(view->model()->rowCount(), 1);
    const QModelIndex name = boatIndex(view, 2, StandingsModel::Name);
    QVERIFY(name.isValid());
    // visualRect() is in viewport coordinates, so the click goes to the viewport.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(name).center());
    QVERIFY(f.ship(2)->follow);
    QVERIFY(!f.ship(1)->follow);
    // Following is kept in the database as well as in memory, as the text "true".
    QCOMPARE(RaceFixture::stored(2, "follow"), QStringLiteral("true"));
}

void TestStandingsPanel::exportWritesCsv()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    QAction* action = f.action(f.window->fileMenu(), QStringLiteral("Rangliste exportieren..."));
    QVERIFY(action);
    const QString path = f.dir.filePath(QStringLiteral("rangliste.csv"));
    const int boxesBefore = f.recorder.messages.size();

    // An empty path means the user cancelled, so no file may appear.
    f.window->setExportPathChooser([] { return QString(); });
    action->trigger();
    QVERIFY(!QFileInfo::exists(path));

    // the panel is closed; the export reckons anyway, at the replay time
    f.window->replay()->timeSlider()->setValue(kT0 + 1200);
    f.window->setExportPathChooser([path] { return path; });
    action->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // header, two boats, nothing after the last line end
    QVERIFY(lines.at(0).startsWith("rank,class_rank,class,sail_no,boat_id,"));
    QVERIFY(lines.at(1).startsWith("1,1,A,1,1,"));
    QVERIFY(lines.at(2).startsWith("2,2,A,2,2,"));
    // Boat 2 is listed although it has not started, with the start line still ahead of it.
    QVERIFY(lines.at(2).contains(",not_started,0,Biograd Start,"));
    QCOMPARE(f.recorder.messages.size(), boxesBefore);

    // a full disk keeps the file written before and names it in the box
    file.close();
    // Reading has left the position at the end of the file, so it is opened again to read from the
    // beginning.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The hook returns an errno value to make a step fail and 0 to let it go ahead. Only the write
    // fails here, as on a full disk.
    SafeFile::setFailureHook([](SafeFile::Step step) {
        return step == SafeFile::Step::Write ? ENOSPC : 0;
    });
    // Another replay time changes the content to be written, so equal bytes afterwards show that
    // the old file was kept.
    f.window->replay()->timeSlider()->setValue(kT0 + 600);
    action->trigger();
    // The hook is static and would otherwise also fail the writes that follow, in this test and in
    // later ones.
    SafeFile::setFailureHook({});
    QCOMPARE(f.recorder.messages.size(), boxesBefore + 1);
    QVERIFY(f.recorder.messages.last().text.contains(path));
    QVERIFY(f.recorder.messages.last().text.contains(QString::fromLocal8Bit(strerror(ENOSPC))));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);

    f.window->setExportPathChooser([&f] { return f.dir.filePath(QStringLiteral("nix/da.csv")); });
    action->trigger();
    // Counted from the beginning of the test: the failed write gave the first box, the absent
    // directory the second.
    QCOMPARE(f.recorder.messages.size(), boxesBefore + 2);
    QCOMPARE(f.recorder.messages.last().title, QStringLiteral("Rangliste exportieren"));
}

// At kT0 + 1140 boat 2's newest fix is 19 minutes old; with a threshold of a quarter of an
// hour it is marked, at 30 minutes it is not.
void TestStandingsPanel::staleBoatMarked()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    openStandings(f);
    StandingsPanel* panel = f.window->standingsPanel();
    QTreeView* view = panel->view();
    f.window->replay()->timeSlider()->setValue(kT0 + 1140);
    panel->setStaleSeconds(15 * 60);
    // 1140 s are 19 min, above the threshold of 900 s and below the 1800 s set further down.
    QTRY_COMPARE(boatIndex(view, 2, StandingsModel::Name).data().toString(),
                 QStringLiteral("Boot 2 (vor 19 min)"));
    QVERIFY(boatIndex(view, 2, StandingsModel::Name).data(Qt::FontRole).value<QFont>().italic());

    panel->setStaleSeconds(30 * 60);
    // The clock has not moved, so the mark must go away through the new threshold alone.
    QTRY_COMPARE(boatIndex(view, 2, StandingsModel::Name).data().toString(),
                 QStringLiteral("Boot 2"));
    QVERIFY(panel->rankOf(1).has_value());
}

QTEST_MAIN(TestStandingsPanel)

#include "tst_standingspanel.moc"
