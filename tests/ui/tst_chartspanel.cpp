// The "Diagramme" tab in the window: the followed boat's speed and its class's race graph
// drawn from its fixes, the replay line following the slider, a click setting the time.
#include "racefixture.h"

#include "ui/chartspanel.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QLabel>
#include <QValueAxis>
#include <cmath>
#include <QListWidget>
#include <QLineSeries>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>

using namespace racefixture;

namespace {

// Boat 1 begins beyond the start line after the gun and races; boat 2 waits behind it.
void addFleet(RaceFixture& f)
{
    f.addBoat({ 1, "A", "1", "#ff0000", true, true,
                { { kT0, 44.0, 15.3 }, { kT0 + 600, 44.01, 15.28 }, { kT0 + 1200, 44.02, 15.26 } } });
    f.addBoat({ 2, "A", "2", "#0000ff", true, false,
                { { kT0, 43.97, 15.38 }, { kT0 + 1200, 43.972, 15.385 } } });
}

// The lines of a chart without the replay line, which has no name.
QList<QLineSeries*> lines(const QChart* chart)
{
    QList<QLineSeries*> out;
    for (QAbstractSeries* series : chart->series()) {
        if (!series->name().isEmpty())
            out << static_cast<QLineSeries*>(series);
    }
    return out;
}

QLineSeries* replayLine(const QChart* chart)
{
    for (QAbstractSeries* series : chart->series()) {
        if (series->name().isEmpty())
            return static_cast<QLineSeries*>(series);
    }
    return nullptr;
}

} // namespace

class TestChartsPanel : public QObject {
    Q_OBJECT
private slots:
    void drawsFollowedBoatAndClass();
    void readableAxesHintAndClass();
};

void TestChartsPanel::drawsFollowedBoatAndClass()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    ChartsPanel* panel = f.window->chartsPanel();
    f.window->tabs()->setCurrentWidget(panel);
    // closed, the side panel shows no tabs
    f.window->toggleLegende();
    QTRY_VERIFY(panel->isVisible());

    const QList<QLineSeries*> speed = lines(panel->speedChart());
    QCOMPARE(speed.size(), 1);
    QCOMPARE(speed[0]->name(), f.ship(1)->name);
    // the great-circle legs over ten minutes each, worked out apart (tests/figures/charts_panel.py)
    const QList<QPointF> points = speed[0]->points();
    QCOMPARE(points.size(), 2);
    QCOMPARE(points[0].x(), (kT0 + 600) * 1000.0);
    QCOMPARE(points[1].x(), (kT0 + 1200) * 1000.0);
    QVERIFY(qAbs(points[0].y() - 6.311397450761228) < 1e-9);
    QVERIFY(qAbs(points[1].y() - 6.310680089992033) < 1e-9);
    QCOMPARE(speed[0]->pen().color(), f.ship(1)->color);

    // ticking boat 2 adds its line
    panel->comparison()->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(lines(panel->speedChart()).size(), 2);

    // class A: boat 1 leads from its first fix on; boat 2 has not started, so no distance
    QCOMPARE(panel->classChooser()->currentText(), QStringLiteral("A"));
    const QList<QLineSeries*> race = lines(panel->raceChart());
    QCOMPARE(race.size(), 2);
    QVERIFY(!race[0]->points().isEmpty());
    for (const QPointF& p : race[0]->points())
        QCOMPARE(p.y(), 0.0);
    QVERIFY(race[1]->points().isEmpty());

    f.window->replay()->timeSlider()->setValue(kT0 + 600);
    for (const QChart* chart : { panel->speedChart(), panel->raceChart() }) {
        const QLineSeries* cursor = replayLine(chart);
        QVERIFY(cursor);
        QCOMPARE(cursor->points().size(), 2);
        QCOMPARE(cursor->points()[0].x(), (kT0 + 600) * 1000.0);
    }

    // a click at the right end of the speed chart's plot moves the replay there
    auto* view = panel->findChildren<QChartView*>().constFirst();
    const QRectF plot = view->chart()->plotArea();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->mapFromScene(QPointF(plot.right() - 1, plot.center().y())));
    QVERIFY(std::abs(f.window->replay()->timeSlider()->value() - (kT0 + 1200)) < 60);
}

void TestChartsPanel::readableAxesHintAndClass()
{
    RaceFixture f;
    f.addBoat({ 1, "A", "1", "#ff0000", true, false,
                { { kT0, 44.0, 15.3 }, { kT0 + 600, 44.01, 15.28 }, { kT0 + 1200, 44.02, 15.26 } } });
    f.addBoat({ 2, "B", "2", "#0000ff", true, false,
                { { kT0, 43.97, 15.38 }, { kT0 + 1200, 43.98, 15.40 } } });
    f.start();
    ChartsPanel* panel = f.window->chartsPanel();
    f.window->tabs()->setCurrentWidget(panel);
    // closed, the side panel shows no tabs
    f.window->toggleLegende();
    QTRY_VERIFY(panel->isVisible());

    // nobody followed or ticked: a hint instead of an empty chart
    QVERIFY(panel->speedHint()->isVisible());
    QVERIFY(!panel->speedHint()->text().isEmpty());

    // following boat 2 draws its speed and brings its class to the race graph
    f.window->following()->followShip(2);
    QVERIFY(!panel->speedHint()->isVisible());
    QCOMPARE(lines(panel->speedChart()).size(), 1);
    QCOMPARE(panel->classChooser()->currentText(), QStringLiteral("B"));
    QCOMPARE(lines(panel->raceChart()).constFirst()->name(), f.ship(2)->name);

    for (const QChart* chart : { panel->speedChart(), panel->raceChart() }) {
        // a time axis with dates, and values with ticks at round numbers
        const auto* time = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).constFirst());
        QVERIFY(time);
        QVERIFY(time->format().contains(QStringLiteral("dd.MM.")));
        const auto* value = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).constFirst());
        QVERIFY(value);
        const double step = (value->max() - value->min()) / (value->tickCount() - 1);
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0)
                     || qFuzzyCompare(mantissa, 2.5) || qFuzzyCompare(mantissa, 5.0),
                 qPrintable(QString::number(step)));
        QCOMPARE(value->min(), 0.0);
    }
}

QTEST_MAIN(TestChartsPanel)

#include "tst_chartspanel.moc"
