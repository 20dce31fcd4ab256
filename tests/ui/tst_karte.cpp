/*
 * Tests the map view by sending it mouse, wheel and key events and reading back its centre, zoom,
 * tile window and overlays. ViewFixture fixes the viewport at 800 x 600, which the pixel numbers
 * in the tests rely on. A FakeHost records what the view reports: clicks, positions, zoom steps
 * and requests to place the ships. Showing the window already causes such requests, so tests take
 * the count before they act and compare the difference. A change of centre or zoom made by setter
 * shows in the gates and overlays after invalidate().
 */
#include "mapfakes.h"

#include "app/config.h"
#include "map/scalebar.h"
#include "ui/scalebarwidget.h"

#include <QLabel>
#include "support/testsupport.h"

#include "ui/gateitem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace {

// Stands in for the main window: records the keys the view passes on.
class HostWidget : public QWidget {
public:
    QList<int> keys;

protected:
    // A key gets here when the view leaves its event unaccepted, because Qt then offers it to the
    // parent widget.
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

// As in Qt, `button` is the one that caused the event and `buttons` are those held after it: a
// left press is { Left, Left }, a move with it held { NoButton, Left }, the release { Left, none
// }.
struct Pointer {
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// A scroll area receives its mouse events through the viewport, so that is the target. sendEvent()
// returns after the event was handled, and a test can check the result on its next line.
void sendMouse(Karte& karte, QEvent::Type type, const QPoint& pos, const Pointer& p)
{
    QWidget* target = karte.viewport();
    QMouseEvent event(
        type, QPointF(pos), QPointF(target->mapToGlobal(pos)), p.button, p.buttons, p.modifiers);
    QApplication::sendEvent(target, &event);
}

// True when the view kept the event instead of passing it on to its parent.
bool sendWheel(Karte& karte, const QPoint& angle)
{
    QWidget* target = karte.viewport();
    const QPointF pos(100, 100);
    // The pixel delta is empty, so only the angle tells the view how far the wheel turned; 120 is
    // one notch.
    QWheelEvent event(pos, QPointF(target->mapToGlobal(pos.toPoint())), QPoint(), angle,
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// The tolerance is absolute, 1e-9 degrees, to allow for rounding where the expected value comes
// from another chain of calculations.
bool near(double a, double b) { return std::abs(a - b) < 1e-9; }

} // namespace

// The view inside a stand-in main window, offline, viewport 800 x 600.
struct ViewFixture {
    // Frame and margins are removed so that the viewport gets the full 800 x 600 of the window; a
    // frame of one pixel would shift the expected positions. show() makes the layout hand that
    // size to the view.
    ViewFixture()
    {
        karte.setParent(&window);
        karte.setFrameShape(QFrame::NoFrame);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&karte);
        window.resize(800, 600);
        window.show();
    }
    // A parent widget deletes its children, but karte is a member and not a heap object, so it is
    // detached before the window goes.
    ~ViewFixture() { karte.setParent(nullptr); }

    // karte holds pointers to scene and host, so both must be declared before it: members are
    // built in this order and destroyed in reverse.
    FakeHost host;
    Scheme scene;
    HostWidget window;
    Karte karte { &scene, &host };
};

class TestKarte : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function and every data row, so each
    // row gets a TempWorkDir of its own.
    void init() { workDir.reset(new TempWorkDir); }
    void cleanup() { workDir.reset(); }

    void recomputePlacesGatesAndShips();
    void emptyViewportOnlySetsSceneRect();
    void wheel_data();
    void wheel();
    void keys_data();
    void keys();
    void drag_data();
    void drag();
    void click_data();
    void click();
    void otherButtonsDoNotPan();
    void hoverReportsPosition();
    void creditNamesTileSource_data();
    void creditNamesTileSource();
    void scaleBar_data();
    void scaleBar();
    void gateNamesFromZoom();

private:
    QScopedPointer<TempWorkDir> workDir;
};

void TestKarte::recomputePlacesGatesAndShips()
{
    ViewFixture f;
    QCOMPARE(f.karte.viewport()->size(), QSize(800, 600));
    QCOMPARE(f.karte.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(f.karte.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(f.scene.sceneRect(), QRectF(0, 0, 800, 600));
    // With 256 pixels a tile, column 556 starts at x = -2 and column 559 at -2 + 3 * 256 = 766,
    // still inside 800; the next would start at 1022. Rows start at -38, 218 and 474, so three of
    // them, 375 to 377, cover 600.
    QCOMPARE(f.karte.tilesRect, QRect(QPoint(556, 375), QPoint(559, 377)));
    QCOMPARE(f.karte.offset, QPoint(-2, -38));

    // The first end is the map centre. The second lies 0.3515625 degrees further east, which is
    // 360 / 1024 and so exactly one tile at zoom 10.
    GateItem gate(QStringLiteral("Start"), false, 42.986766, 16.0203, 42.986766, 16.3718625, 0, 0);
    f.karte.setGates({ &gate });
    // Counted after the set-up and just before invalidate(), so one recompute must add exactly
    // one.
    const int before = f.host.placeShipsCalls;
    QSignalSpy spy(&f.karte, &Karte::updated);
    f.karte.invalidate();

    // The middle of 800 x 600 is 400, 300, and whole-pixel rounding puts the gate one less on each
    // axis. The check after the resize therefore accepts a pixel either way.
    QCOMPARE(gate.p1, QPoint(399, 299));
    QCOMPARE(gate.p2.x(), 399 + kTileSize);
    QCOMPARE(f.host.placeShipsCalls, before + 1);
    QCOMPARE(spy.last().at(0).toRect(), QRect(0, 0, 800, 600));

    // The layout passes the new size on to the view, which recomputes once without a call to
    // invalidate().
    f.window.resize(500, 400);
    QCOMPARE(f.scene.sceneRect(), QRectF(0, 0, 500, 400));
    QCOMPARE(f.host.placeShipsCalls, before + 2);
    QCOMPARE(gate.p1, f.karte.getPixelPosForCoordinates(16.0203, 42.986766));
    QVERIFY(std::abs(gate.p1.x() - 250) <= 1 && std::abs(gate.p1.y() - 200) <= 1);
}

void TestKarte::emptyViewportOnlySetsSceneRect()
{
    ViewFixture f;
    const QRect window = f.karte.tilesRect;
    const int before = f.host.placeShipsCalls;
    f.window.layout()->removeWidget(&f.karte); // so it can shrink to nothing
    f.karte.resize(0, 0);

    QCOMPARE(f.scene.sceneRect(), QRectF(0, 0, 0, 0));
    // With no area to fill, the tile window of the 800 x 600 view is kept and the ships are not
    // placed again.
    QCOMPARE(f.karte.tilesRect, window);
    QCOMPARE(f.host.placeShipsCalls, before);
}

// Any turn without a positive amount zooms out, even one of 0, and a sideways 120 counts like an
// upward one. The zoom stays within 8 to 15.
void TestKarte::wheel_data()
{
    QTest::addColumn<int>("startZoom");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<int>("zoom");

    QTest::newRow("up") << 10 << QPoint(0, 120) << 11;
    QTest::newRow("down") << 10 << QPoint(0, -120) << 9;
    QTest::newRow("no movement zooms out") << 10 << QPoint(0, 0) << 9;
    QTest::newRow("sideways") << 10 << QPoint(120, 0) << 11;
    QTest::newRow("up at the closest zoom") << 15 << QPoint(0, 120) << 15;
    QTest::newRow("down at the widest zoom") << 8 << QPoint(0, -120) << 8;
}

void TestKarte::wheel()
{
    QFETCH(int, startZoom);
    QFETCH(QPoint, angle);
    QFETCH(int, zoom);

    ViewFixture f;
    f.karte.setZoom(startZoom);
    f.karte.invalidate();
    const int before = f.host.placeShipsCalls;
    // The view acts on the wheel but leaves the event unaccepted.
    QVERIFY(!sendWheel(f.karte, angle));

    QCOMPARE(f.karte.zoom, zoom);
    // The number of tiles doubles with each step: 1024 at zoom 10, 2048 at zoom 11.
    QCOMPARE(f.karte.tilesPerAxis, double(1 << zoom));
    // At a limit nothing is recomputed, yet the host still hears the zoom: from 15 upward the
    // count stays and the status list is { 15 }. The list has a single entry, so neither the
    // set-up nor setZoom() reports one.
    QCOMPARE(f.host.placeShipsCalls, before + (zoom != startZoom ? 1 : 0));
    QCOMPARE(f.host.zoomStatus, QList<int> { zoom });
    // The zoom keeps the centre of the map, not the point under the pointer at 100, 100.
    QCOMPARE(f.karte.latitude, 42.986766);
    QCOMPARE(f.karte.longitude, 16.0203);
}

// Left and right move the centre by one tile, at zoom 10 0.3515625 degrees: 16.0203 - 0.3515625 =
// 15.6687375. For up and down only the direction is listed, because in this projection a tile
// covers a different span of latitude at each latitude.
void TestKarte::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("lng");
    QTest::addColumn<int>("latMove"); // -1 south, 0 none, 1 north
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("frames");

    QTest::newRow("left") << int(Qt::Key_Left) << 15.6687375 << 0 << 10 << 0;
    QTest::newRow("right") << int(Qt::Key_Right) << 16.3718625 << 0 << 10 << 0;
    QTest::newRow("up") << int(Qt::Key_Up) << 16.0203 << 1 << 10 << 0;
    QTest::newRow("down") << int(Qt::Key_Down) << 16.0203 << -1 << 10 << 0;
    QTest::newRow("plus") << int(Qt::Key_Plus) << 16.0203 << 0 << 11 << 0;
    QTest::newRow("minus") << int(Qt::Key_Minus) << 16.0203 << 0 << 9 << 0;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 16.0203 << 0 << 10 << 1;
    QTest::newRow("other") << int(Qt::Key_Space) << 16.0203 << 0 << 10 << 0;
}

void TestKarte::keys()
{
    QFETCH(int, key);
    QFETCH(double, lng);
    QFETCH(int, latMove);
    QFETCH(int, zoom);
    QFETCH(int, frames);

    ViewFixture f;
    // Gives the view a last pointer position. The status this move causes is cleared, so the one
    // entry counted below comes from the key.
    sendMouse(f.karte, QEvent::MouseMove, QPoint(30, 40), { Qt::NoButton, Qt::NoButton });
    f.host.xyStatus.clear();
    QTest::keyClick(&f.karte, Qt::Key(key));

    QVERIFY2(near(f.karte.longitude, lng), qPrintable(QString::number(f.karte.longitude, 'f', 9)));
    const double latShift = f.karte.latitude - 42.986766;
    // Turns the shift into -1, 0 or 1; less than a millionth of a degree counts as no move.
    QCOMPARE(latShift > 1e-6 ? 1 : latShift < -1e-6 ? -1 : 0, latMove);
    QCOMPARE(f.karte.zoom, zoom);
    QCOMPARE(f.host.advanceFrameCalls, frames);
    // the status follows the last pointer position, and the window still gets the key
    QCOMPARE(f.host.xyStatus.size(), 1);
    QCOMPARE(QPoint(f.host.xyStatus[0].x, f.host.xyStatus[0].y), QPoint(30, 40));
    // The status is sent after the key took effect, so plus reports 11 and not 10.
    QCOMPARE(f.host.xyStatus[0].zoom, zoom);
    // Keys the view has used itself, such as the arrows, reach the window as well, and once only.
    QCOMPARE(f.window.keys, QList<int> { key });
}

void TestKarte::drag_data()
{
    QTest::addColumn<bool>("animating");
    QTest::newRow("paused") << false;
    QTest::newRow("during the replay") << true;
}

void TestKarte::drag()
{
    QFETCH(bool, animating);

    ViewFixture f;
    f.host.animating = animating;
    // A fresh projection starts at the same centre and zoom as the view. It is panned by the same
    // two steps, 100, 100 to 110, 95 and on to 113, 95, so each move has to count from the one
    // before and not from the press.
    MapProjection expected;
    expected.panCentre(QPoint(10, -5));
    expected.panCentre(QPoint(3, 0));

    const Pointer left { Qt::LeftButton, Qt::LeftButton };
    const int before = f.host.placeShipsCalls;
    sendMouse(f.karte, QEvent::MouseButtonPress, QPoint(100, 100), left);
    sendMouse(f.karte, QEvent::MouseMove, QPoint(110, 95), { Qt::NoButton, Qt::LeftButton });
    sendMouse(f.karte, QEvent::MouseMove, QPoint(113, 95), { Qt::NoButton, Qt::LeftButton });
    sendMouse(f.karte, QEvent::MouseButtonRelease, QPoint(113, 95), { Qt::LeftButton, {} });

    QCOMPARE(f.host.placeShipsCalls, before + 2); // one recompute per move
    QVERIFY(near(f.karte.latitude, expected.latitude));
    QVERIFY(near(f.karte.longitude, expected.longitude));
    // Pulling the map to the right brings its western part into view, so the centre's longitude
    // falls.
    QVERIFY(f.karte.longitude < 16.0203);
    // The release ends the pan and is no click, and no position is reported on the way. During the
    // replay each of the two moves asks the host to stop following.
    QVERIFY(f.host.clicks.isEmpty());
    QVERIFY(f.host.xyStatus.isEmpty());
    QCOMPARE(f.host.stopFollowingCalls, animating ? 2 : 0);

    // the next press and release is a click again
    sendMouse(f.karte, QEvent::MouseButtonPress, QPoint(50, 60), left);
    sendMouse(f.karte, QEvent::MouseButtonRelease, QPoint(50, 60), { Qt::LeftButton, {} });
    QCOMPARE(f.host.clicks, QList<QPoint> { QPoint(50, 60) });
}

void TestKarte::click_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestKarte::click()
{
    QFETCH(int, button);
    const auto b = Qt::MouseButton(button);

    ViewFixture f;
    const int before = f.host.placeShipsCalls;
    sendMouse(f.karte, QEvent::MouseButtonPress, QPoint(200, 150), { b, b });
    // The release is one pixel off the press, but no move event came between, so it is still a
    // click. It is reported where the button went up, at 201, 151.
    sendMouse(f.karte, QEvent::MouseButtonRelease, QPoint(201, 151), { b, {} });

    QCOMPARE(f.host.clicks, QList<QPoint> { QPoint(201, 151) });
    QCOMPARE(f.host.placeShipsCalls, before);
    QCOMPARE(f.karte.longitude, 16.0203);
}

void TestKarte::otherButtonsDoNotPan()
{
    ViewFixture f;
    sendMouse(
        f.karte, QEvent::MouseButtonPress, QPoint(100, 100), { Qt::RightButton, Qt::RightButton });
    sendMouse(f.karte, QEvent::MouseMove, QPoint(140, 120), { Qt::NoButton, Qt::RightButton });
    // The left button pans only when held alone; together with the right one it does not.
    sendMouse(f.karte, QEvent::MouseMove, QPoint(150, 130),
        { Qt::NoButton, Qt::LeftButton | Qt::RightButton });

    QCOMPARE(f.karte.longitude, 16.0203);
    QCOMPARE(f.karte.latitude, 42.986766);
    // Moves with a button held report no position, but the view remembers the last one, which the
    // key then brings out.
    QVERIFY(f.host.xyStatus.isEmpty());
    // a key reports the position under the pointer, and the release is a click, not a pan's end
    QTest::keyClick(&f.karte, Qt::Key_A);
    QCOMPARE(f.host.xyStatus.size(), 1);
    QCOMPARE(QPoint(f.host.xyStatus[0].x, f.host.xyStatus[0].y), QPoint(150, 130));
    sendMouse(f.karte, QEvent::MouseButtonRelease, QPoint(150, 130), { Qt::LeftButton, {} });
    QCOMPARE(f.host.clicks, QList<QPoint> { QPoint(150, 130) });
}

void TestKarte::hoverReportsPosition()
{
    ViewFixture f;
    // The point 400, 300 is the middle of the viewport, so the position reported must be the map
    // centre itself.
    sendMouse(f.karte, QEvent::MouseMove, QPoint(400, 300), { Qt::NoButton, Qt::NoButton });

    QCOMPARE(f.host.xyStatus.size(), 1);
    const XYStatus s = f.host.xyStatus[0];
    QCOMPARE(QPoint(s.x, s.y), QPoint(400, 300));
    QVERIFY(near(s.lat, 42.986766));
    QVERIFY(near(s.lng, 16.0203));
    QCOMPARE(s.zoom, 10);
    QCOMPARE(f.karte.longitude, 16.0203);
}


void TestKarte::creditNamesTileSource_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("shown");

    // An empty setting stands for a variable that is not set, which gives the default credit.
    QTest::newRow("OpenStreetMap's, without a year")
        << QByteArray() << QStringLiteral("Kartendaten \u00a9 OpenStreetMap-Mitwirkende");
    QTest::newRow("our tile server's own")
        << QByteArray("K\xc3\xbcstenlinien: GSHHG (LGPL)")
        << QStringLiteral("K\u00fcstenlinien: GSHHG (LGPL)");
    // A run of spaces and control characters becomes one space, and the one at the end is dropped.
    QTest::newRow("one line, no control characters")
        << QByteArray("Karte\n\x01 Nord\tSee ") << QStringLiteral("Karte Nord See");
    QTest::newRow("markup stays text") << QByteArray("<b>fett</b>") << QStringLiteral("<b>fett</b>");
    QTest::newRow("bounded") << QByteArray(5000, 'x') << QString(config::kMaxTileCreditLength, u'x');
}

void TestKarte::creditNamesTileSource()
{
    QFETCH(QByteArray, setting);
    if (setting.isEmpty())
        qunsetenv("MARIVO_TILE_CREDIT");
    else
        qputenv("MARIVO_TILE_CREDIT", setting);
    // The view has to be built while the variable is set. It is removed before the first check,
    // because a failing check leaves the function at once and would pass the setting on to the
    // next row.
    ViewFixture f;
    qunsetenv("MARIVO_TILE_CREDIT");
    const QLabel* credit = f.karte.creditLabel();
    QTEST(credit->text(), "shown");
    QCOMPARE(credit->textFormat(), Qt::PlainText);
    QVERIFY(credit->isVisible());
    // in the map's lower right corner, also after the map shrank below its width, and
    // never over the scale bar in the lower left: above it where they do not fit side by side
    for (const QSize size : { QSize(800, 600), QSize(320, 240), QSize(300, 200) }) {
        // The sizes shrink from one round to the next on the same view, so the credit has to be
        // placed anew each time. processEvents() lets pending layout work finish before the
        // geometry is read.
        f.window.resize(size);
        QApplication::processEvents();
        const QRect map = f.karte.viewport()->rect();
        const QRect scale = f.karte.scaleBar()->geometry();
        QVERIFY(f.karte.scaleBar()->isVisible());
        QCOMPARE(credit->geometry().right(), map.right());
        QVERIFY(map.contains(credit->geometry()));
        QVERIFY2(!credit->geometry().intersects(scale),
                 qPrintable(QStringLiteral("%1 wide at %2").arg(credit->width()).arg(size.width())));
        // The bottom edge is required only where both fit in one line: on a map 320 wide with a
        // scale bar of 100, a credit of up to 220. A wider one sits above the bar.
        if (credit->width() <= map.width() - scale.width())
            QCOMPARE(credit->geometry().bottom(), map.bottom());
    }
}

void TestKarte::scaleBar_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("nm");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("text");

    // 152.87 m a pixel at the equator at zoom 10: 120 pixels are 9.9 nm
    QTest::newRow("equator, zoom 10") << 0.0 << 10 << 5.0 << 61 << QStringLiteral("5 sm");
    // Two zoom steps out make a pixel four times as large and the cosine of 60 degrees halves it,
    // so it is twice the one above and the same 61 pixels mean 10 nm.
    QTest::newRow("60 N, zoom 8") << 60.0 << 8 << 10.0 << 61 << QStringLiteral("10 sm");
    // A pixel is about 3.49 m here, so 0.2 nm or 370.4 m take 106 pixels. The text has a decimal
    // comma.
    QTest::newRow("Adriatic, zoom 15") << 43.0 << 15 << 0.2 << 106 << QStringLiteral("0,2 sm");
    // Without a usable latitude, here and in the next row, the bar is empty: no length, no pixels,
    // no text.
    QTest::newRow("beyond the projection") << 89.0 << 10 << 0.0 << 0 << QString();
    QTest::newRow("not a latitude") << qQNaN() << 10 << 0.0 << 0 << QString();
}

void TestKarte::scaleBar()
{
    QFETCH(double, lat);
    QFETCH(int, zoom);
    const ScaleBar bar = scaleBarAt(lat, zoom, ScaleBarWidget::kMaxPixels);
    QTEST(bar.nauticalMiles, "nm");
    QTEST(bar.pixels, "pixels");
    QTEST(bar.text, "text");
}

void TestKarte::gateNamesFromZoom()
{
    ViewFixture f;
    GateItem gate(QStringLiteral("Palagruza"), false, 42.986766, 16.0203, 42.986766, 16.1, 0, 0);
    f.karte.setGates({ &gate });
    // setZoom() alone does not update the gate; invalidate() passes the new zoom on. Zoom 9 is the
    // last without a name, 10 the first with one.
    f.karte.setZoom(9);
    f.karte.invalidate();
    QVERIFY(gate.nameRect().isEmpty());

    f.karte.setZoom(10);
    f.karte.invalidate();
    const QRect name = gate.nameRect();
    QVERIFY(!name.isEmpty());
    // beside the eastern end, inside what the item repaints
    QVERIFY(name.left() > gate.p2.x());
    QVERIFY(name.top() < gate.p2.y() && name.bottom() > gate.p2.y());
    // The scene repaints an item within its bounding rectangle, so a name reaching beyond it could
    // be cut off or leave traces behind.
    QVERIFY(gate.boundingRect().contains(QRectF(name)));

    // the scale bar follows the zoom, in the map's lower left corner
    const ScaleBarWidget* scale = f.karte.scaleBar();
    QVERIFY(scale->isVisible());
    // The bar is worked out for the latitude of the map centre, as the same distance takes more
    // pixels further from the equator.
    QCOMPARE(scale->bar().pixels, scaleBarAt(f.karte.latitude, 10, ScaleBarWidget::kMaxPixels).pixels);
    QCOMPARE(scale->geometry().bottomLeft(), f.karte.viewport()->rect().bottomLeft());
}

QTEST_MAIN(TestKarte)
#include "tst_karte.moc"
