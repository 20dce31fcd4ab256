#include "support/drawnboat.h"
#include "support/racesupport.h"

#include "race/regatta.h"
#include "race/shiplabels.h"
#include "ui/fleetlayer.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QPaintEngine>
#include <QtTest>
#include <memory>

namespace {

const QRect kViewport(0, 0, 800, 600);

// A race of boats standing at viewport pixels of a PixelView, drawn by a layer.
struct Fleet {
    FreshStore store;
    PixelView view;
    std::unique_ptr<Regatta> race = std::make_unique<Regatta>(nullptr, 1, 1);
    FleetLayer layer;

    Fleet() { layer.setRegatta(race.get()); }

    Ship* add(int id, QPoint at, const QColor& colour = QColor(20, 40, 200))
    {
        auto* ship = new Ship(id, QStringLiteral("Boot %1").arg(id), QString(), QString());
        const TrackFix fix = view.at(at.x(), at.y(), 1000);
        ship->track.addFix(fix.time, fix.lat, fix.lng, 0.0);
        ship->displayTrack = &ship->track;
        ship->fixCount = 1;
        ship->hasFixes = true;
        ship->color = colour;
        ship->speed = 6.5;
        ship->current = ship->positionAt(1000);
        ship->replayTime = 1000;
        race->addShip(ship);
        return ship;
    }

    Ship* at(int i) const { return race->ships().at(i); }
    bool labelShown(int i) const { return layer.drawing(at(i))->labelShown; }
    QRectF labelRect(int i) const { return layer.drawing(at(i))->labelRect(*at(i)); }

    void place() { layer.place(&view.projection, kViewport); }

    QImage render()
    {
        QImage image(kViewport.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        layer.paint(&painter, nullptr, nullptr);
        return image;
    }
};

// Every cell opaque, so a picture covers its whole 32 x 32 box in the boat's colour.
QPixmap solidStrip()
{
    QImage strip(32 * 360, 32, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::white);
    return QPixmap::fromImage(strip);
}

} // namespace

class TestFleetLayer : public QObject {
    Q_OBJECT

private slots:
    void pileAtAGate_data();
    void pileAtAGate();
    void noTwoShownLabelsOverlap();
    void pointerAndClickPickABoat_data();
    void pointerAndClickPickABoat();
    void laterBoatsOverEarlierAndOverGates();
    void drawsAsTheBoatsOnTheirOwn();
    void drawsTheSameInBands_data();
    void drawsTheSameInBands();
    void clearedFleetIsForgotten_data();
    void clearedFleetIsForgotten();
    void labelSaysWhatIsChosen_data();
    void labelSaysWhatIsChosen();
    void labelStaysInsideTheMap_data();
    void labelStaysInsideTheMap();
};

namespace {

// The box of the label's dark pixels: the hulls here are blue, the background white.
QRect inkOf(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

void TestFleetLayer::pileAtAGate_data()
{
    QTest::addColumn<int>("followed"); // index, -1 none
    QTest::addColumn<int>("hovered");
    QTest::addColumn<bool>("rankReversed");
    QTest::addColumn<int>("shown"); // the one label of the pile

    QTest::newRow("fleet order: the first boat") << -1 << -1 << false << 0;
    QTest::newRow("the followed boat first") << 3 << -1 << false << 3;
    QTest::newRow("a rank hook decides") << -1 << -1 << true << 5;
    QTest::newRow("the hovered boat before the followed one") << 3 << 4 << false << 4;
}

void TestFleetLayer::pileAtAGate()
{
    QFETCH(int, followed);
    QFETCH(int, hovered);
    QFETCH(bool, rankReversed);
    QFETCH(int, shown);

    // six boats rounding a gate within a few pixels of each other, and one far away
    Fleet f;
    for (int i = 0; i < 6; ++i)
        f.add(i + 1, QPoint(400 + 3 * i, 300 + 2 * (i % 2)));
    f.add(7, QPoint(100, 100));
    if (followed >= 0)
        f.at(followed)->follow = true;
    f.place();
    if (hovered >= 0)
        f.layer.setHovered(f.at(hovered));
    ShipRank rank;
    if (rankReversed)
        rank = [&f](const Ship* s) {
            return 100 - int(f.race->ships().indexOf(const_cast<Ship*>(s)));
        };

    f.layer.layOutLabels(rank);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(f.labelShown(i), i == shown);
    QVERIFY(f.labelShown(6));

    // zoomed in, the boats spread apart and every label shows again
    for (int i = 0; i < 6; ++i) {
        Ship* ship = f.at(i);
        const TrackFix fix = f.view.at(300 + 70 * i, 250 + 40 * (i % 2), 1000);
        ship->current->lat = fix.lat;
        ship->current->lng = fix.lng;
    }
    f.place();
    f.layer.layOutLabels(rank);
    for (int i = 0; i < 7; ++i)
        QVERIFY(f.labelShown(i));
}

void TestFleetLayer::noTwoShownLabelsOverlap()
{
    // a dense random fleet; a hidden boat takes no place
    Fleet f;
    quint32 seed = 7;
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    for (int i = 0; i < 80; ++i)
        f.add(i, QPoint(300 + next(200), 200 + next(200)));
    f.at(0)->show = false;
    f.at(1)->current = f.at(0)->current;
    f.place();
    f.layer.layOutLabels({});
    QVERIFY(f.labelShown(1));
    int shown = 0;
    for (int i = 1; i < 80; ++i) {
        if (!f.labelShown(i))
            continue;
        ++shown;
        for (int j = i + 1; j < 80; ++j) {
            if (f.labelShown(j))
                QVERIFY(!f.labelRect(i).intersects(f.labelRect(j)));
        }
    }
    QVERIFY(shown > 1);
    QVERIFY(shown < 79);
}

void TestFleetLayer::pointerAndClickPickABoat_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("picked"); // boat id, 0 none

    // boat 1 at (400, 300), boat 2 hidden at (500, 300), boat 3 under boat 4 at (600, 300),
    // boat 5 never placed
    QTest::newRow("on the boat") << QPoint(400, 300) << 1;
    QTest::newRow("ten pixels right and below, still in the box") << QPoint(410, 310) << 1;
    QTest::newRow("nine pixels left and above, still in the box") << QPoint(391, 291) << 1;
    QTest::newRow("eleven pixels right, outside") << QPoint(411, 300) << 0;
    QTest::newRow("ten pixels left, outside") << QPoint(390, 300) << 0;
    QTest::newRow("a hidden boat is not picked") << QPoint(500, 300) << 0;
    QTest::newRow("of two boats at one pixel, the first in fleet order") << QPoint(600, 300) << 3;
    QTest::newRow("where no boat was ever placed") << QPoint(0, 0) << 0;
}

void TestFleetLayer::pointerAndClickPickABoat()
{
    QFETCH(QPoint, pointer);
    QFETCH(int, picked);

    Fleet f;
    f.add(1, QPoint(400, 300));
    f.add(2, QPoint(500, 300))->show = false;
    f.add(3, QPoint(600, 300));
    f.add(4, QPoint(600, 300));
    f.add(5, QPoint(700, 300))->current.reset();
    f.place();

    const Ship* found = f.layer.boatAt(pointer);
    QCOMPARE(found ? found->id : 0, picked);

    // the boat under the pointer shows its name, and only that one, where labels show speeds
    f.layer.setLabelContent(LabelContent::Speed);
    f.layer.setHovered(found);
    QCOMPARE(f.layer.hovered(), found);
    for (int i = 0; i < 4; ++i) {
        const bool named = f.layer.drawing(f.at(i))->labelText(*f.at(i)).startsWith(f.at(i)->name);
        QCOMPARE(named, f.at(i) == found);
    }
}

void TestFleetLayer::laterBoatsOverEarlierAndOverGates()
{
    // a line added to the scene after the layer, as gates are when a course is imported
    Fleet f;
    f.add(1, QPoint(400, 300), QColor(200, 0, 0));
    f.add(2, QPoint(408, 300), QColor(0, 0, 200));
    for (Ship* ship : f.race->ships())
        ship->showTrack = false;
    QGraphicsScene scene(kViewport);
    scene.addItem(&f.layer);
    auto* gate = new QGraphicsLineItem(300, 295, 500, 295);
    gate->setPen(QPen(QColor(0, 160, 0), 3));
    scene.addItem(gate);
    QDir().mkpath(QStringLiteral("sprites"));
    QVERIFY(solidStrip().save(QStringLiteral("sprites/shipstrip.png")));
    f.place();

    QImage image(kViewport.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(kViewport), QRectF(kViewport));
    painter.end();
    scene.removeItem(&f.layer);

    QCOMPARE(image.pixelColor(390, 300), QColor(200, 0, 0)); // boat 1 alone
    QCOMPARE(image.pixelColor(400, 300), QColor(0, 0, 200)); // boat 2 over boat 1
    QCOMPARE(image.pixelColor(400, 295), QColor(0, 0, 200)); // over the gate
    QCOMPARE(image.pixelColor(350, 295), QColor(0, 160, 0)); // the gate off the boats
}

void TestFleetLayer::drawsAsTheBoatsOnTheirOwn()
{
    // each boat drawn by itself from a fresh painter, one over the other, as separate scene
    // items drew them: picture, circle of the followed one, tails; then every label over them
    Fleet f;
    QDir().mkpath(QStringLiteral("sprites"));
    QVERIFY(solidStrip().save(QStringLiteral("sprites/shipstrip.png")));
    std::vector<std::unique_ptr<DrawnBoat>> alone;
    quint32 seed = 11;
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    for (int i = 0; i < 30; ++i) {
        const QColor colour(next(256), next(256), next(256));
        QList<TrackFix> fixes;
        for (int k = 0; k < 6; ++k)
            fixes << f.view.at(300 + next(200), 200 + next(200), 1000 + 600 * k);
        // named as its twin: labels carry the name
        auto* ship = new Ship(i + 1, QStringLiteral("Boot%1").arg(i + 1), QString(), QString());
        auto twin = std::make_unique<DrawnBoat>(i + 1);
        twin->strip = QPixmap(QStringLiteral("sprites/shipstrip.png"));
        twin->viewport = kViewport;
        for (Ship* s : { ship, static_cast<Ship*>(twin.get()) }) {
            for (const TrackFix& fix : fixes)
                s->track.addFix(fix.time, fix.lat, fix.lng, kNoCourse);
            s->displayTrack = &s->track;
            s->track.color = colour.darker();
            s->fixCount = fixes.size();
            s->hasFixes = true;
            s->color = colour;
            s->follow = i == 7;
            s->completeTrack = i % 3 == 0;
            s->tailSeconds = 1800;
            s->current = s->positionAt(1000 + 600 * 4 + 250);
            s->replayTime = 1000 + 600 * 4 + 250;
        }
        f.race->addShip(ship);
        alone.push_back(std::move(twin));
    }
    f.place();
    for (auto& twin : alone)
        twin->place(f.view.projection);

    QImage expected(kViewport.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    for (auto& twin : alone) {
        QPainter painter(&expected);
        twin->paintBoat(&painter);
    }
    for (auto& twin : alone) {
        QPainter painter(&expected);
        twin->paintLabel(&painter);
    }
    QCOMPARE(f.render(), expected);
}

void TestFleetLayer::drawsTheSameInBands_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<bool>("exposedOnly"); // the painter paints only part of the image
    QTest::addColumn<bool>("antialiased"); // as the painter comes to the layer
    // the lines kept ahead for the last frame's device must not stand for another's, nor
    // for a placement they were not kept for
    QTest::addColumn<bool>("moved"); // every other placement also drawn shifted on the device
    QTest::addColumn<bool>("placedTwice"); // placed again before some frames are drawn
    QTest::newRow("two bands") << 2 << false << false << false << false;
    QTest::newRow("three bands, part exposed") << 3 << true << false << false << false;
    QTest::newRow("four bands, antialiased painter") << 4 << false << true << false << false;
    QTest::newRow("two bands, drawn shifted too") << 2 << false << false << true
                                                         << false;
    QTest::newRow("two bands, placed twice") << 2 << false << false << false << true;
}

void TestFleetLayer::drawsTheSameInBands()
{
    // the same fleet drawn in order and by threads in bands of rows, step after step as the
    // boats move on: every pixel must be the same, the boats the painter draws (followed,
    // stale, complete track, translucent line, no picture) in their turn among the others
    QFETCH(int, parts);
    QFETCH(bool, exposedOnly);
    QFETCH(bool, antialiased);
    QFETCH(bool, moved);
    QFETCH(bool, placedTwice);
    Fleet inOrder;
    Fleet inBands; // the current directory, where both read the strip
    QDir().mkpath(QStringLiteral("sprites"));
    QVERIFY(solidStrip().save(QStringLiteral("sprites/shipstrip.png")));
    inOrder.layer.setParts(1);
    inBands.layer.setParts(parts);
    for (Fleet* f : { &inOrder, &inBands }) {
        quint32 seed = 5;
        const auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        for (int i = 0; i < 60; ++i) {
            auto* ship = new Ship(i + 1, QStringLiteral("Boot%1").arg(i + 1), QString(), QString());
            // boats cross the bands' edges, and some leave the image
            QPoint at(next(800), next(600));
            for (int k = 0; k < 40; ++k) {
                const TrackFix fix = f->view.at(at.x(), at.y(), 1000 + 60 * k);
                ship->track.addFix(fix.time, fix.lat, fix.lng, double(next(360)));
                at += QPoint(next(41) - 20, next(41) - 20);
            }
            ship->displayTrack = &ship->track;
            ship->track.color = i == 2 ? QColor(0, 120, 0, 128) : QColor(next(256), next(256), 90);
            ship->fixCount = ship->track.size();
            ship->hasFixes = true;
            ship->color = QColor(next(256), 30, next(256));
            ship->follow = i == 7;
            ship->completeTrack = i == 11;
            ship->show = i != 13;
            ship->tailSeconds = 300 + 60 * next(20);
            f->race->addShip(ship);
        }
    }
    for (int step = 0; step < 12; ++step) {
        const int t = 1000 + 30 + 170 * step;
        QImage drawn[4];
        for (int k = 0; k < 2; ++k) {
            Fleet& f = k == 0 ? inOrder : inBands;
            const auto placeAt = [&f, step](int at) {
                for (int i = 0; i < f.race->ships().size(); ++i) {
                    Ship* ship = f.at(i);
                    ship->current = ship->positionAt(at);
                    ship->replayTime = at;
                    ship->showIcon = i % 17 != 0 && i != 2;
                    ship->showTrack = true;
                    ship->fixAge.stale = i == 3 || (i == 21 && step % 2 == 1);
                }
                f.place();
            };
            if (placedTwice && step % 3 == 1)
                placeAt(t - 400);
            placeAt(t);
            const auto draw = [&](QImage& image, bool shifted) {
                image = QImage(kViewport.size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                QPainter painter(&image);
                if (exposedOnly) {
                    painter.paintEngine()->setSystemClip(
                        QRegion(QRect(0, 0, 800, 250)) + QRegion(QRect(100, 300, 500, 200)));
                }
                painter.setRenderHint(QPainter::Antialiasing, antialiased);
                if (shifted)
                    painter.translate(7, -5);
                f.layer.paint(&painter, nullptr, nullptr);
            };
            // shifted, then as before: the same placement drawn to two devices in turn
            if (moved && step % 2 == 1)
                draw(drawn[2 + k], true);
            draw(drawn[k], false);
        }
        QVERIFY2(drawn[0] == drawn[1], qPrintable(QStringLiteral("step %1").arg(step)));
        QVERIFY2(drawn[2] == drawn[3], qPrintable(QStringLiteral("step %1 shifted").arg(step)));
    }
}

void TestFleetLayer::clearedFleetIsForgotten_data()
{
    QTest::addColumn<bool>("raceDeleted"); // else the fleet is cleared for another race
    QTest::newRow("fleet cleared") << false;
    QTest::newRow("race deleted") << true;
}

void TestFleetLayer::clearedFleetIsForgotten()
{
    QFETCH(bool, raceDeleted);
    Fleet f;
    const Ship* boat = f.add(1, QPoint(400, 300));
    f.place();
    QVERIFY(f.layer.boatAt(QPoint(400, 300)));

    // the boats are deleted right after; the layer must not reach them again
    if (raceDeleted) {
        f.race.reset();
    } else {
        f.race->clearFleet();
    }
    QVERIFY(!f.layer.drawing(boat));
    QVERIFY(!f.layer.boatAt(QPoint(400, 300)));
    QVERIFY(!f.layer.hovered());
    f.layer.layOutLabels({});
    const QImage image = f.render();
    QCOMPARE(image.pixelColor(400, 300), QColor(Qt::white));
    f.place();
}

void TestFleetLayer::labelSaysWhatIsChosen_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("staleSeconds"); // 0: the boat reports
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QString>("text"); // empty: no label

    const int both = int(LabelContent::NameAndSpeed);
    const int name = int(LabelContent::Name);
    const int speed = int(LabelContent::Speed);
    const int none = int(LabelContent::None);
    QTest::newRow("name and speed") << both << "Boot 1" << 0 << false << "Boot 1  6,5 kn";
    QTest::newRow("name") << name << "Boot 1" << 0 << false << "Boot 1";
    QTest::newRow("speed") << speed << "Boot 1" << 0 << false << "6,5 kn";
    QTest::newRow("none") << none << "Boot 1" << 0 << false << "";
    QTest::newRow("none, but under the pointer") << none << "Boot 1" << 0 << true
                                                 << "Boot 1  6,5 kn";
    QTest::newRow("speed, under the pointer: named") << speed << "Boot 1" << 0 << true
                                                     << "Boot 1  6,5 kn";
    QTest::newRow("a stale boat gives its age for the speed")
        << both << "Boot 1" << 3600 << false << "Boot 1  vor 1 h";
    QTest::newRow("stale, speed only") << speed << "Boot 1" << 4500 << false << "vor 1 h 15 min";
    QTest::newRow("a long name ends after a whole word")
        << both << "Meridian Ocean Racing Team" << 0 << false << "Meridian Ocean…  6,5 kn";
    QTest::newRow("one long word is cut") << name << "Supercalifragilisticexpialidocious" << 0
                                          << false << "Supercalifragil…";
    QTest::newRow("line breaks and runs of blanks become one blank")
        << name << "  Mare\n\t Nostrum " << 0 << false << "Mare Nostrum";
    QTest::newRow("without a name, the speed alone") << both << "" << 0 << false << "6,5 kn";
    QTest::newRow("without a name, no name label") << name << " " << 0 << false << "";
}

void TestFleetLayer::labelSaysWhatIsChosen()
{
    QFETCH(int, content);
    QFETCH(QString, name);
    QFETCH(int, staleSeconds);
    QFETCH(bool, hovered);
    QFETCH(QString, text);

    Fleet f;
    Ship* ship = f.add(1, QPoint(400, 300));
    ship->name = name;
    ship->showTrack = false;
    if (staleSeconds > 0)
        ship->fixAge = FixAge { true, staleSeconds, true };
    f.layer.setLabelContent(LabelContent(content));
    f.place();
    if (hovered)
        f.layer.setHovered(ship);
    f.layer.layOutLabels({});

    const BoatDrawing* drawn = f.layer.drawing(ship);
    QCOMPARE(drawn->labelText(*ship), text);
    QCOMPARE(drawn->hasLabel(*ship), !text.isEmpty());
    // nothing dark is drawn where there is no label
    QCOMPARE(inkOf(f.render()).isNull(), text.isEmpty());
}

void TestFleetLayer::labelStaysInsideTheMap_data()
{
    QTest::addColumn<QPoint>("boat");
    QTest::addColumn<bool>("labelled");

    QTest::newRow("at the right edge") << QPoint(790, 300) << true;
    QTest::newRow("at the top") << QPoint(400, 6) << true;
    QTest::newRow("at the left edge") << QPoint(2, 300) << true;
    QTest::newRow("in the top right corner") << QPoint(798, 1) << true;
    QTest::newRow("half its hull beyond the bottom") << QPoint(400, 610) << true;
    QTest::newRow("off the map: no label at its edge") << QPoint(900, 300) << false;
    QTest::newRow("far above the map") << QPoint(400, -200) << false;
}

void TestFleetLayer::labelStaysInsideTheMap()
{
    QFETCH(QPoint, boat);
    QFETCH(bool, labelled);

    Fleet f;
    Ship* ship = f.add(1, boat);
    ship->name = QStringLiteral("Nordwind");
    ship->showTrack = false;
    f.place();
    f.layer.layOutLabels({});
    const BoatDrawing* drawn = f.layer.drawing(ship);
    QCOMPARE(drawn->hasLabel(*ship), labelled);
    const QRect ink = inkOf(f.render());
    if (!labelled) {
        QVERIFY(ink.isNull());
        return;
    }
    const QRectF label = drawn->labelRect(*ship);
    QVERIFY2(QRectF(kViewport).contains(label),
             qPrintable(QStringLiteral("label at %1,%2 %3x%4")
                            .arg(label.x()).arg(label.y()).arg(label.width()).arg(label.height())));
    // the text is drawn in its box, whole: as wide as the text, not cut at the edge
    QVERIFY(!ink.isNull());
    QVERIFY(label.adjusted(-2, -2, 2, 2).contains(QRectF(ink)));
    QVERIFY(ink.width() >= label.width() - 4);
}

QTEST_MAIN(TestFleetLayer)
#include "tst_fleetlayer.moc"
