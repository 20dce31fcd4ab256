/*
 * Exercises the fleet list panel by driving its tree model, its header and its view, then
 * comparing the signals, check states and row contents that result. Every test slot starts from
 * the same small fleet, three boats under "ORC 1" and one under "Open", which init() builds and
 * cleanup() tears down. Some slots write check states straight into the model, while others send
 * key presses and mouse clicks to the widgets, so both routes to a check change are covered. The
 * order of signals matters as much as their number, so several slots gather them as strings and
 * compare the whole list.
 */
#include "race/ship.h"
#include "support/testsupport.h"
#include "ui/iconselector.h"
#include "ui/treeshipitem.h"
#include "ui/treeviewmodel.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {

// Exposes the delegate's option set-up, to find where a row's check box is drawn.
class OptionProbe : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};

// Finds the check box by asking the style, since its place in the row depends on the platform's
// margins and sizes. The result is in viewport coordinates, like visualRect(), so a click at this
// point has to be sent to the viewport.
QPoint checkBoxCentre(QTreeView* view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    const int iconSize = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    // Set before initStyleOption(), which fits the row's icon into this size.
    option.decorationSize = QSize(iconSize, iconSize);
    OptionProbe probe;
    // Reads the row's check state and text from the index into the option. Without it the option
    // would not say that the row has a check box, and the style could give no rectangle for one.
    probe.initStyleOption(&option, index);
    return view->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view)
        .center();
}

// A point 4 pixels inside the right end of the cell, well away from the check box at its left.
QPoint textPoint(QTreeView* view, const QModelIndex& index)
{
    const QRect rect = view->visualRect(index);
    return QPoint(rect.right() - 4, rect.center().y());
}

// One row of test data, turned into a Ship by loadFleet(). The strings are read as UTF-8, and show
// decides whether the boat's row starts checked: boat 12 has false and starts unchecked.
struct Boat {
    int id;
    const char* startnr;
    const char* name;
    const char* skipper;
    const char* team;
    bool show;
};

} // namespace

// init() and cleanup() run around every data row of a test, so no check state or section order
// carries over. The _data slots run outside that pair and must not touch the members.
class TestFleetList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buildsClassAndBoatRows();
    void classCheckReachesBoatsFirst();
    void checkingClassAgainChecksItsBoats();
    void checkStateValue_data();
    void checkStateValue();
    void otherColumnsAndInvalidIndexes();
    void classStaysCheckedWhenBoatsAreUnchecked();
    void headerKeepsNumberFirst_data();
    void headerKeepsNumberFirst();
    void spaceTogglesLegendeOnly();
    void escapeKeepsPanelOpen();
    void clicks_data();
    void clicks();

private:
    void loadFleet();

    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<IconSelector> m_panel;
    // Owned by the test and deleted in cleanup(). Kept in loading order, so indexes 0 to 3 are the
    // boats 11, 12, 13 and 21.
    QList<Ship*> m_boats;
    QModelIndex m_class; // class row "ORC 1" with three boats
};

void TestFleetList::init()
{
    // The recorder comes before the panel and goes after it, so the checks for an empty message
    // list cover the panel's construction and loading too.
    m_messages = std::make_unique<MessageRecorder>();
    m_panel = std::make_unique<IconSelector>();
    // Stays the last call: a failing check in loadFleet() returns only from loadFleet(), and
    // anything after it here would still run.
    loadFleet();
}

void TestFleetList::cleanup()
{
    // The panel was handed the Ship pointers, so it goes before the ships are deleted.
    m_panel.reset();
    qDeleteAll(m_boats);
    m_boats.clear();
    m_messages.reset();
}

void TestFleetList::loadFleet()
{
    const QList<Boat> orc { { 11, "101", "Adria", "Ivo", "Split Team", true },
                            { 12, "102", "Bura", "Ana", "Zadar Team", false },
                            { 13, "103", "Jugo", "Marko", "Rijeka Team", true } };
    const QList<Boat> open { { 21, "7", "Maestral", "Luka", "Hvar Team", true } };

    int row = 0;
    for (const QList<Boat>& group : { orc, open }) {
        QList<Ship*> ships;
        for (const Boat& b : group) {
            auto* ship = new Ship(b.id, QString::fromUtf8(b.name), QString(), QString());
            ship->startnr = QString::fromUtf8(b.startnr);
            ship->skipper = QString::fromUtf8(b.skipper);
            ship->team = QString::fromUtf8(b.team);
            ship->show = b.show;
            ship->color = QColor(200, 30, 30);
            ships << ship;
        }
        m_boats << ships;
        m_panel->addClassGroup(row == 0 ? QStringLiteral("ORC 1") : QStringLiteral("Open"), ships,
                               row);
        ++row;
    }
    m_panel->finishLoading();
    // Taken once all rows are in place. A plain QModelIndex does not follow later insertions or
    // removals, so a slot that changes the rows must not use it afterwards.
    m_class = m_panel->model->index(0, 0);

    // what every slot builds on; a failure here stops the slot before it runs
    const TreeViewModel* model = m_panel->model;
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(m_class.data().toString(), QStringLiteral("ORC 1"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Open"));
    QCOMPARE(model->rowCount(m_class), 3);
    QCOMPARE(model->rowCount(model->index(1, 0)), 1);
    QVERIFY(m_messages->messages.isEmpty());
}

void TestFleetList::buildsClassAndBoatRows()
{
    TreeViewModel* model = m_panel->model;
    QVERIFY(m_messages->messages.isEmpty());
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->rowCount(m_class), 3);

    auto* classItem = static_cast<TreeShipItem*>(model->itemFromIndex(m_class));
    QCOMPARE(classItem->text(), QStringLiteral("ORC 1"));
    QCOMPARE(classItem->shipId, 9999);
    QCOMPARE(classItem->checkState(), Qt::Checked);
    QCOMPARE(classItem->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QVERIFY(classItem->font().bold());
    QVERIFY(m_panel->view->isFirstColumnSpanned(0, QModelIndex()));
    QVERIFY(m_panel->view->isExpanded(m_class));

    // the second boat: columns Nr., Team, Boot, Skipper; hidden boats start unchecked
    const QModelIndex boat = model->index(1, 0, m_class);
    auto* boatItem = static_cast<TreeShipItem*>(model->itemFromIndex(boat));
    QCOMPARE(boatItem->shipId, 12);
    QCOMPARE(boatItem->checkState(), Qt::Unchecked);
    QCOMPARE(boatItem->flags(),
             Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // value(0) gives an invalid size when there is no icon, so a missing icon fails the comparison
    // instead of reading past the list.
    QCOMPARE(boatItem->icon().availableSizes().value(0), QSize(12, 12));
    const QStringList texts { QStringLiteral("102"), QStringLiteral("Zadar Team"),
                              QStringLiteral("Bura"), QStringLiteral("Ana") };
    // These are logical columns, which moving header sections does not change: Team is column 1
    // here although the header shows Boot before it.
    for (int column = 0; column < texts.size(); ++column) {
        QStandardItem* item = model->itemFromIndex(boat.siblingAtColumn(column));
        QCOMPARE(item->text(), texts.at(column));
        QVERIFY(!(item->flags() & Qt::ItemIsEditable));
    }
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr."));
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Skipper"));

    // the panel knows every boat's row until the list is cleared
    QCOMPARE(m_panel->rowOf(m_boats.at(1)->id), boat);
    QCOMPARE(m_panel->rowOf(m_boats.at(3)->id).parent().row(), 1);
    // Clearing the list leaves the ships alive, as the test owns them, so their ids can still be
    // looked up below.
    m_panel->clearFleet();
    QCOMPARE(model->rowCount(), 0);
    for (const Ship* ship : std::as_const(m_boats))
        QVERIFY(!m_panel->rowOf(ship->id).isValid());
}

void TestFleetList::classCheckReachesBoatsFirst()
{
    TreeViewModel* model = m_panel->model;
    // each report comes before the row's own state is stored
    QStringList reports;
    // The lambda runs directly inside setData(), so checkState() shows what the row held at the
    // moment of the report. It prints as a number: 2 is checked, 0 unchecked.
    connect(model, &TreeViewModel::shipOnOff, this,
            [&](const QModelIndex& index, bool on) {
                const auto* item = static_cast<TreeShipItem*>(model->itemFromIndex(index));
                reports << QStringLiteral("%1 %2 was %3")
                               .arg(item->shipId)
                               .arg(on ? "on" : "off")
                               .arg(item->checkState());
            });
    QSignalSpy panelSpy(m_panel.get(), &IconSelector::shipChecked);

    QVERIFY(model->setData(m_class, Qt::Unchecked, Qt::CheckStateRole));

    // Boat 12 is reported as going off although it was off already: unchecking a class reports
    // each of its boats, changed or not. The class row, with id 9999, comes last.
    QCOMPARE(reports,
             QStringList({ QStringLiteral("11 off was 2"), QStringLiteral("12 off was 0"),
                           QStringLiteral("13 off was 2"), QStringLiteral("9999 off was 2") }));
    QCOMPARE(panelSpy.size(), 4);
    QCOMPARE(panelSpy.last().at(0).value<TreeShipItem*>()->shipId, 9999);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model->index(row, 0, m_class).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // the other class is untouched
    QCOMPARE(model->index(0, 0, model->index(1, 0)).data(Qt::CheckStateRole).toInt(),
             Qt::Checked);
}

void TestFleetList::checkingClassAgainChecksItsBoats()
{
    TreeViewModel* model = m_panel->model;
    QVERIFY(model->setData(m_class, Qt::Unchecked, Qt::CheckStateRole));
    // Created after the unchecking, so it holds only the four signals of the second change.
    QSignalSpy panelSpy(m_panel.get(), &IconSelector::shipChecked);

    QVERIFY(model->setData(m_class, Qt::Checked, Qt::CheckStateRole));

    QStringList reports;
    for (const QList<QVariant>& args : std::as_const(panelSpy))
        reports << QStringLiteral("%1 %2")
                       .arg(args.at(0).value<TreeShipItem*>()->shipId)
                       .arg(args.at(1).toBool() ? "on" : "off");
    // the boat that started hidden is checked with the others
    QCOMPARE(reports, QStringList({ QStringLiteral("11 on"), QStringLiteral("12 on"),
                                    QStringLiteral("13 on"), QStringLiteral("9999 on") }));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model->index(row, 0, m_class).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QCOMPARE(m_class.data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

void TestFleetList::checkStateValue_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("on");

    QTest::newRow("checked") << int(Qt::Checked) << true;
    QTest::newRow("unchecked") << int(Qt::Unchecked) << false;
    QTest::newRow("partially checked counts as off") << int(Qt::PartiallyChecked) << false;
}

void TestFleetList::checkStateValue()
{
    QFETCH(int, state);
    QFETCH(bool, on);

    QSignalSpy spy(m_panel.get(), &IconSelector::shipChecked);
    // Row 2 is boat 13, which starts checked. The "checked" row therefore stores the state it
    // already has, and one signal is still expected.
    const QModelIndex boat = m_panel->model->index(2, 0, m_class);
    QVERIFY(m_panel->model->setData(boat, state, Qt::CheckStateRole));

    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<TreeShipItem*>()->shipId, 13);
    QCOMPARE(spy.at(0).at(1).toBool(), on);
}

void TestFleetList::otherColumnsAndInvalidIndexes()
{
    TreeViewModel* model = m_panel->model;
    QSignalSpy spy(model, &TreeViewModel::shipOnOff);

    // A check state set on the Team column is stored like other data but reports no boat, as only
    // column 0 stands for the row's check box.
    const QModelIndex team = model->index(0, 1, m_class);
    QVERIFY(model->setData(team, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(team.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QVERIFY(!model->setData(QModelIndex(), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(spy.size(), 0);
}

// Checks pass from a class down to its boats but not back up: even with all three boats off, one
// by one, the class keeps its own check.
void TestFleetList::classStaysCheckedWhenBoatsAreUnchecked()
{
    TreeViewModel* model = m_panel->model;
    for (int row = 0; row < 3; ++row)
        model->setData(model->index(row, 0, m_class), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(m_class.data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

void TestFleetList::headerKeepsNumberFirst_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("order"); // logical section at each visual position

    // Boot stands right after Nr., before Team, so a narrow panel shows the name
    QTest::newRow("untouched: Nr., Boot, Team, Skipper") << 0 << 0 << QList<int> { 0, 2, 1, 3 };
    // The moves are given as visual positions, counted from the starting order 0, 2, 1, 3.
    QTest::newRow("Nr. dragged right comes back") << 0 << 2 << QList<int> { 0, 2, 1, 3 };
    QTest::newRow("Nr. dragged to the end comes back") << 0 << 3 << QList<int> { 0, 2, 1, 3 };
    QTest::newRow("Team dragged first goes back") << 2 << 0 << QList<int> { 0, 2, 1, 3 };
    // The whole move is undone, not just Nr. put back in front. Moving position 3 to 0 gives 3, 0,
    // 2, 1; returning only Nr. would leave 0, 3, 2, 1, while 0, 2, 1, 3 is expected.
    QTest::newRow("Skipper dragged first goes back") << 3 << 0 << QList<int> { 0, 2, 1, 3 };
    QTest::newRow("Team moves behind Skipper") << 2 << 3 << QList<int> { 0, 2, 3, 1 };
    QTest::newRow("Skipper moves before Boot") << 3 << 1 << QList<int> { 0, 3, 2, 1 };
}

void TestFleetList::headerKeepsNumberFirst()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, order);

    QHeaderView* header = m_panel->view->header();
    header->moveSection(from, to);

    QList<int> actual;
    for (int visual = 0; visual < header->count(); ++visual)
        actual << header->logicalIndex(visual);
    QCOMPARE(actual, order);
}

void TestFleetList::spaceTogglesLegendeOnly()
{
    QTreeView* view = m_panel->view;
    const QModelIndex boat = m_panel->model->index(0, 0, m_class);
    // Item views normally toggle the current row's check box on Space, so a checkable row has to
    // be current for the test to notice if that still happened.
    view->setCurrentIndex(boat);
    QSignalSpy toggles(m_panel.get(), &IconSelector::toggleLegende);
    QSignalSpy checks(m_panel.get(), &IconSelector::shipChecked);

    QTest::keyClick(view, Qt::Key_Space);

    QCOMPARE(toggles.size(), 1);
    QCOMPARE(checks.size(), 0);
    QCOMPARE(boat.data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

void TestFleetList::escapeKeepsPanelOpen()
{
    // Shown first, since isVisible() would be false at the end for a panel that never opened.
    // Escape then goes to the panel and to the tree, as either may have the focus.
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));

    QTest::keyClick(m_panel.get(), Qt::Key_Escape);
    QTest::keyClick(m_panel->view, Qt::Key_Escape);

    QVERIFY(m_panel->isVisible());
    QVERIFY(m_messages->messages.isEmpty());
}

void TestFleetList::clicks_data()
{
    QTest::addColumn<int>("classRow");
    QTest::addColumn<int>("boatRow"); // -1: the class row itself
    QTest::addColumn<bool>("onCheckBox");
    QTest::addColumn<QStringList>("signalsSeen");

    // Boat 12 starts unchecked, so its click turns it on; boat 21 in the class row further down
    // starts checked, so that click turns it off.
    QTest::newRow("boat check box: check change, then click")
        << 0 << 1 << true << QStringList { "checked 12 on", "clicked 12" };
    QTest::newRow("boat text: click only") << 1 << 0 << false << QStringList { "clicked 21" };
    QTest::newRow("class check box: boats and class, no click")
        << 1 << -1 << true << QStringList { "checked 21 off", "checked 9999 off" };
    QTest::newRow("class text: nothing") << 0 << -1 << false << QStringList {};
}

void TestFleetList::clicks()
{
    QFETCH(int, classRow);
    QFETCH(int, boatRow);
    QFETCH(bool, onCheckBox);
    QFETCH(QStringList, signalsSeen);

    // Size and visibility are settled before any point is computed, because the row rectangles
    // depend on the layout.
    m_panel->resize(600, 400);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));

    // Both signals write to one list, which keeps their order relative to each other; two separate
    // spies would lose it.
    QStringList seen;
    connect(m_panel.get(), &IconSelector::shipChecked, this, [&](TreeShipItem* item, bool on) {
        seen << QStringLiteral("checked %1 %2").arg(item->shipId).arg(on ? "on" : "off");
    });
    connect(m_panel.get(), &IconSelector::shipClicked, this, [&](TreeShipItem* item) {
        seen << QStringLiteral("clicked %1").arg(item->shipId);
    });

    QTreeView* view = m_panel->view;
    const QModelIndex group = m_panel->model->index(classRow, 0);
    const QModelIndex target = boatRow < 0 ? group : m_panel->model->index(boatRow, 0, group);
    const QPoint at = onCheckBox ? checkBoxCentre(view, target) : textPoint(view, target);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);

    QCOMPARE(seen, signalsSeen);
}

// The panel is a widget and needs the application object that this macro creates. The include
// after it brings in the meta-object code for a Q_OBJECT class defined in a source file.
QTEST_MAIN(TestFleetList)
#include "tst_fleetlist.moc"
