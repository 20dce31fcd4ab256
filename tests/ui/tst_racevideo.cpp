// The race video decoded again with the same FFmpeg libraries: as many frames as the race
// time and speed ask for, at the chosen size and length, and nothing left behind when an
// export is cancelled or cannot be written.
#include "support/racesupport.h"
#include "support/testsupport.h"

#include "race/regatta.h"
#include "race/ship.h"
#include "ui/racevideo.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Time of the first fix of both boats; the last one follows 3600 s later.
constexpr int kStart = 1270540800;

// The id fills both places of %1, so it serves as start number too. The name and class go between
// the quotes as they are and must not contain an apostrophe. Note the order of the arguments:
// class first, then name.
QString shipRow(int id, const char* klasse, const char* name)
{
    return QStringLiteral("INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, "
                          "startnr, farbe, lastget, show, follow) VALUES (%1, 10, '%2', 'S', "
                          "'T', '%3', '%1', '#ff0000', 0, 'true', 'false')")
        .arg(id)
        .arg(QLatin1String(name), QLatin1String(klasse));
}

// Six fixed decimals keep a position to about a tenth of a metre. The default number format has
// six digits in total, which would leave 43.968 four decimals at most.
QString fixRow(int shipId, int time, double lat, double lng)
{
    return QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) "
                          "VALUES (%1, 10, %2, %3, %4)")
        .arg(shipId)
        .arg(time)
        .arg(lat, 0, 'f', 6)
        .arg(lng, 0, 'f', 6);
}

// What came out of the file. ok is set once the stream has been read to its end and the decoder
// emptied; width and height are those of the last frame decoded.
struct Decoded {
    bool ok = false;
    int frames = 0;
    int packets = 0;
    int width = 0;
    int height = 0;
    double seconds = 0.0;
    QString codec;
};

// Counts packets and frames separately: packets tell what the file holds, frames what can be
// decoded from it. What was opened is released on the way out of each nested block, so a failure
// part of the way leaves ok false and still closes the file.
Decoded decode(const QString& path)
{
    Decoded out;
    AVFormatContext* format = nullptr;
    // When opening fails, FFmpeg frees the context itself, so there is nothing to close here.
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            AVStream* stream = format->streams[index];
            const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
            AVCodecContext* context = avcodec_alloc_context3(codec);
            // Hands the decoder the stream's parameters, among them the H.264 header data that an
            // mp4 keeps outside the packets. This must happen before avcodec_open2.
            avcodec_parameters_to_context(context, stream->codecpar);
            out.codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
            // The container gives its length in units of AV_TIME_BASE, a million to the second.
            out.seconds = format->duration / double(AV_TIME_BASE);
            if (avcodec_open2(context, codec, nullptr) >= 0) {
                AVPacket* packet = av_packet_alloc();
                AVFrame* frame = av_frame_alloc();
                // Takes frames until the decoder has none ready. It is called after a packet and
                // again at the end, because a packet need not yield exactly one frame.
                auto receive = [&] {
                    while (avcodec_receive_frame(context, frame) >= 0) {
                        ++out.frames;
                        out.width = frame->width;
                        out.height = frame->height;
                    }
                };
                while (av_read_frame(format, packet) >= 0) {
                    if (packet->stream_index == index) {
                        ++out.packets;
                        // EAGAIN means that the decoder wants its frames taken out first. The
                        // packet was not accepted, so the same one is sent again afterwards.
                        while (avcodec_send_packet(context, packet) == AVERROR(EAGAIN))
                            receive();
                        receive();
                    }
                    // av_read_frame fills the packet anew each time, so its data is released here,
                    // also for packets of other streams.
                    av_packet_unref(packet);
                }
                // An empty packet marks the end of the stream. The decoder then gives up the
                // frames it held back for reordering; without this the count would fall short.
                avcodec_send_packet(context, nullptr);
                receive();
                out.ok = true;
                av_frame_free(&frame);
                av_packet_free(&packet);
            }
            avcodec_free_context(&context);
        }
    }
    avformat_close_input(&format);
    return out;
}

} // namespace

// Qt Test calls init and cleanup around each test and each data row, so an exported file is never
// seen by the next one.
class TestRaceVideo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void decodesAgain_data();
    void decodesAgain();
    void cancelLeavesNoFile();
    void unwritableFile();
    void framesWholeCourse_data();
    void framesWholeCourse();

private:
    std::unique_ptr<FreshStore> m_store;
    std::unique_ptr<Regatta> m_race;
};

void TestRaceVideo::init()
{
    m_store = std::make_unique<FreshStore>();
    // A failed check in init makes Qt Test skip the test function, so no test runs on a store that
    // was not created.
    QVERIFY(m_store->created);
    QStringList rows = { shipRow(5, "ORC", "Jugo"), shipRow(6, "Open", "Bora") };
    // an hour of fixes every five minutes, sailing north-west from the start
    for (int k = 0; k <= 12; ++k) {
        // k runs from 0 to 12, which gives 13 fixes for each boat from kStart to kStart + 3600.
        // Jugo moves faster than Bora in both directions, so the tracks draw apart.
        rows << fixRow(5, kStart + 300 * k, 43.96 + 0.01 * k, 15.36 - 0.02 * k);
        rows << fixRow(6, kStart + 300 * k, 43.95 + 0.008 * k, 15.35 - 0.015 * k);
    }
    QVERIFY(runFixtureSql(rows));
    // The rows must be in the store by now, as choosing the race loads its boats and fixes.
    m_race = std::make_unique<Regatta>(nullptr, 10, 88);
    m_race->selectRegatta(m_race->catalogue().findEntry(10, 88));
    QCOMPARE(m_race->ships().size(), 2);
}

void TestRaceVideo::cleanup()
{
    // The race goes before the store its boats were read from.
    m_race.reset();
    m_store.reset();
}

// The number of frames is the race time divided by the speed, times the frame rate, with the
// fraction dropped, plus one for the frame at the start.
void TestRaceVideo::decodesAgain_data()
{
    QTest::addColumn<int>("from"); // 0: the first fix
    QTest::addColumn<int>("to"); // 0: the last fix
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frames");

    // 3600 s at 600 s per second: 6 s of video, the last fix in a frame of its own
    QTest::newRow("whole race") << 0 << 0 << 600.0 << 10 << QSize(320, 240) << 61;
    // 1800 s at 900 s per second are 2 s of video: 50 frames at 25 per second and one more, 51.
    QTest::newRow("a part, faster")
        << kStart + 600 << kStart + 2400 << 900.0 << 25 << QSize(640, 360) << 51;
    // 1000 / 333 * 7 is 21.02, so 21 steps fit and the video has 22 frames. The start of 0 stands
    // for the first fix, which is kStart.
    QTest::newRow("odd timing") << 0 << kStart + 1000 << 333.0 << 7 << QSize(200, 120) << 22;
}

void TestRaceVideo::decodesAgain()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, speed);
    QFETCH(int, fps);
    QFETCH(QSize, size);
    QFETCH(int, frames);

    VideoSettings settings;
    settings.from = from;
    settings.to = to;
    settings.speed = speed;
    settings.fps = fps;
    settings.size = size;
    const QString path = m_store->dir.filePath(QStringLiteral("rennen.mp4"));
    int reported = 0;
    QString problem;
    const VideoResult result = exportRaceVideo(
        *m_race, settings, path,
        [&](int done, int total) {
            // Keeps the latest count, which has to reach the full number of frames by the end.
            reported = done;
            // Returning false cancels the export, so a wrong total ends in Cancelled and fails the
            // check for Done.
            return total == frames;
        },
        &problem);
    QCOMPARE(result, VideoResult::Done);
    QCOMPARE(reported, frames);
    const Decoded video = decode(path);
    QVERIFY(video.ok);
    QCOMPARE(video.codec, QStringLiteral("h264"));
    // One packet for each frame. Comparing both numbers tells a frame missing from the file from
    // one that cannot be decoded.
    QCOMPARE(video.packets, frames);
    QCOMPARE(video.frames, frames);
    QCOMPARE(video.width, size.width());
    QCOMPARE(video.height, size.height());
    // The length may be off by one and a half frames: 61 frames at 10 per second should last 6.1
    // s, give or take 0.15 s.
    QVERIFY2(std::abs(video.seconds - double(frames) / fps) < 1.5 / fps,
             qPrintable(QString::number(video.seconds)));
    // The pattern would also catch a partial file with the same beginning, so the finished video
    // must stand alone.
    QCOMPARE(QDir(m_store->dir.path()).entryList({ QStringLiteral("rennen*") }),
             QStringList { QStringLiteral("rennen.mp4") });
}

void TestRaceVideo::cancelLeavesNoFile()
{
    VideoSettings settings;
    settings.size = QSize(320, 240);
    const QString path = m_store->dir.filePath(QStringLiteral("rennen.mp4"));
    QString problem;
    // The callback says no as soon as three frames are done, when part of the video has already
    // been produced.
    const VideoResult result = exportRaceVideo(
        *m_race, settings, path, [](int done, int) { return done < 3; }, &problem);
    QCOMPARE(result, VideoResult::Cancelled);
    QCOMPARE(QDir(m_store->dir.path()).entryList({ QStringLiteral("rennen*") }), QStringList());
}

void TestRaceVideo::unwritableFile()
{
    VideoSettings settings;
    settings.size = QSize(320, 240);
    QString problem;
    // The folder "fehlt" does not exist, so the file cannot be created. The empty function shows
    // that an export needs no progress callback.
    const VideoResult result = exportRaceVideo(
        *m_race, settings, m_store->dir.filePath(QStringLiteral("fehlt/rennen.mp4")), {},
        &problem);
    QCOMPARE(result, VideoResult::Failed);
    QVERIFY2(problem.contains(QStringLiteral("cannot write")), qPrintable(problem));
}

// The second column demands a standings box where it is true. Where it is false the box may be
// missing, but if there is one, it still may not cover a point.
void TestRaceVideo::framesWholeCourse_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("standings"); // a standings box must be drawn at this size
    QTest::newRow("default") << QSize(1280, 720) << true;
    QTest::newRow("small") << QSize(642, 362) << true;
    QTest::newRow("tiny") << QSize(160, 90) << false;
    QTest::newRow("smallest allowed") << QSize(16, 16) << false;
    QTest::newRow("upright") << QSize(360, 640) << true;
    QTest::newRow("strip") << QSize(1600, 200) << true;
}

// Every gate of the course and every fix lies in the frame, and none under the standings.
void TestRaceVideo::framesWholeCourse()
{
    QFETCH(QSize, size);
    QFETCH(bool, standings);
    VideoSettings settings;
    settings.size = size;
    // Nothing is exported here; the frame and the positions are asked for directly, so the odd
    // sizes need no encoder.
    RaceVideo video(*m_race, settings);
    QCOMPARE(video.frame(0).size(), size);
    const QRect box = video.standingsBox();
    if (standings)
        QVERIFY(!box.isEmpty());
    const QRectF frame(QPointF(0, 0), QSizeF(size));
    // Maps a position to its pixel and names that pixel in the message. A failed check leaves the
    // lambda alone, so the loops go on and the other points are still tested. An empty standings
    // box contains no point and passes.
    auto check = [&](double lat, double lng, const QString& what) {
        const QPointF p = video.framePixel(lat, lng);
        const QString where = QStringLiteral("%1 at %2, %3").arg(what).arg(p.x()).arg(p.y());
        QVERIFY2(frame.contains(p), qPrintable(where + QStringLiteral(" outside the frame")));
        QVERIFY2(!QRectF(box).contains(p), qPrintable(where + QStringLiteral(" under the standings")));
    };
    for (const GateSpec& spec : std::as_const(m_race->course())) {
        // Both ends of a gate are tested, since a line gate may have one end in the picture and
        // the other outside.
        const GateGeometry g = gateGeometry(spec);
        check(g.first.lat, g.first.lng, spec.name);
        check(g.second.lat, g.second.lng, spec.name);
    }
    for (const Ship* ship : std::as_const(m_race->ships())) {
        for (const StoredFix& fix : ship->track.fixes())
            check(fix.lat, fix.lng, ship->name);
    }
}

int main(int argc, char** argv)
{
    useClosedServers();
    return runWidgetTest<TestRaceVideo>(argc, argv, __FILE__);
}

#include "tst_racevideo.moc"
