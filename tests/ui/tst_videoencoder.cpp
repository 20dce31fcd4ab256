// The encoder's MP4 as another program sees it: the stream carries the colour tags of the
// conversion it was made with, a frame decoded and turned back into RGB by those tags has
// the drawn colours, and the index (moov) comes before the frames (mdat), so that a web
// player can start before the whole file has arrived.
#include "ui/videoencoder.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// sea, a boat of our server, a deep blue, a yellow-green
const QColor kQuarters[4] = { QColor(0xaa, 0xd3, 0xdf), QColor(0xe6, 0x25, 0x25),
                              QColor(0x1a, 0x3f, 0xa0), QColor(0xa0, 0xd0, 0x30) };

// Expects even sizes: the halves are integer divisions, and an odd last row or column would stay
// unpainted.
QImage quarterFrame(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, kQuarters[0]);
    painter.fillRect(w, 0, w, h, kQuarters[1]);
    painter.fillRect(0, h, w, h, kQuarters[2]);
    painter.fillRect(w, h, w, h, kQuarters[3]);
    return image;
}

struct ReadVideo {
    // Set only when a frame was decoded and converted. The tags below are filled in earlier, so
    // they can be compared even when this stays false.
    bool ok = false;
    AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    QColor quarters[4]; // the first frame at the centre of each quarter, through the tags
};

// Kr and Kb of the tagged matrix; false for one this test does not know
bool lumaWeights(AVColorSpace space, double* kr, double* kb)
{
    // The matrix for HD material. The weight of green is what remains, 1 - 0.2126 - 0.0722 =
    // 0.7152.
    if (space == AVCOL_SPC_BT709) {
        *kr = 0.2126;
        *kb = 0.0722;
        return true;
    }
    // Two tags for the same standard-definition weights; green gets 1 - 0.299 - 0.114 = 0.587.
    if (space == AVCOL_SPC_SMPTE170M || space == AVCOL_SPC_BT470BG) {
        *kr = 0.299;
        *kb = 0.114;
        return true;
    }
    return false;
}

// The mean of an 8 x 8 block of a plane around (x, y).
double blockMean(const AVFrame* frame, int plane, int x, int y)
{
    // The block runs from -4 to +3 in both directions, 64 samples, which evens out compression
    // noise. Rows are linesize bytes apart, which can be more than the width, and the caller keeps
    // the block inside the plane.
    double sum = 0.0;
    for (int dy = -4; dy < 4; ++dy)
        for (int dx = -4; dx < 4; ++dx)
            sum += frame->data[plane][(y + dy) * frame->linesize[plane] + x + dx];
    return sum / 64.0;
}

// Reverses the conversion for one spot. Both chroma planes have half the width and height of the
// luma plane, so their coordinates are halved.
QColor toRgb(const AVFrame* frame, int x, int y, double kr, double kb, bool fullRange)
{
    const double luma = blockMean(frame, 0, x, y);
    const double cb = blockMean(frame, 1, x / 2, y / 2) - 128.0;
    const double cr = blockMean(frame, 2, x / 2, y / 2) - 128.0;
    // Limited range puts black at 16 and white at 235, so luma 235 gives (235 - 16) / 219 = 1.0.
    // Chroma spans 224 steps around 128.
    const double yn = fullRange ? luma / 255.0 : (luma - 16.0) / 219.0;
    const double cbn = fullRange ? cb / 255.0 : cb / 224.0;
    const double crn = fullRange ? cr / 255.0 : cr / 224.0;
    // Cr and Cb are scaled differences of red and blue from luma, so these two come first; with
    // BT.709 the red factor is 2 x (1 - 0.2126) = 1.5748. Green then follows from the luma sum.
    const double r = yn + 2.0 * (1.0 - kr) * crn;
    const double b = yn + 2.0 * (1.0 - kb) * cbn;
    const double g = (yn - kr * r - kb * b) / (1.0 - kr - kb);
    // Rounding and compression can push a value slightly past 0 or 1, so it is clamped to 0..255.
    const auto level = [](double v) { return qBound(0, int(std::lround(v * 255.0)), 255); };
    return QColor(level(r), level(g), level(b));
}

ReadVideo readVideo(const QString& path)
{
    // Starts with unspecified tags and ok false, which is what a file that cannot be opened
    // returns.
    ReadVideo out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return out;
    // The stream information has to be read before the best video stream can be chosen; a failure
    // of either gives a negative index.
    const int index = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
        : -1;
    if (index < 0) {
        avformat_close_input(&format);
        return out;
    }
    // Belongs to the format context, so what is needed from it is copied before that context is
    // closed.
    const AVCodecParameters* parameters = format->streams[index]->codecpar;
    out.space = parameters->color_space;
    out.primaries = parameters->color_primaries;
    out.transfer = parameters->color_trc;
    out.range = parameters->color_range;

    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, parameters);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool decoded = false;
    if (avcodec_open2(context, codec, nullptr) >= 0) {
        // A decoder may take several packets before it gives out a picture. A failed receive just
        // leads to the next packet, and each packet is released before the next read.
        while (!decoded && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
                decoded = avcodec_receive_frame(context, frame) >= 0;
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that the stream has ended, so it hands out pictures it
        // was still holding back.
        if (!decoded && avcodec_send_packet(context, nullptr) >= 0)
            decoded = avcodec_receive_frame(context, frame) >= 0;
    }
    double kr = 0.0;
    double kb = 0.0;
    // The sampling below needs separate 8-bit planes with halved chroma and a known matrix.
    // Anything else leaves ok false.
    if (decoded && frame->format == AV_PIX_FMT_YUV420P && lumaWeights(out.space, &kr, &kb)) {
        const int w = frame->width;
        const int h = frame->height;
        // For 1280 x 720 these are (320, 180), (960, 180), (320, 540) and (960, 540), in the order
        // of kQuarters and far from the blurred borders between the colours.
        const QPoint centres[4] = { { w / 4, h / 4 }, { 3 * w / 4, h / 4 },
                                    { w / 4, 3 * h / 4 }, { 3 * w / 4, 3 * h / 4 } };
        for (int k = 0; k < 4; ++k)
            out.quarters[k] = toRgb(frame, centres[k].x(), centres[k].y(), kr, kb,
                                    out.range == AVCOL_RANGE_JPEG);
        out.ok = true;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return out;
}

// The four-character types of the file's top-level boxes, in file order.
QStringList topLevelBoxes(const QString& path)
{
    QStringList boxes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    qint64 at = 0;
    // A box starts with eight bytes, a 32-bit size and a four-character type. Fewer than eight
    // bytes left cannot be a box.
    while (at + 8 <= file.size()) {
        file.seek(at);
        // Sixteen bytes also cover the optional 64-bit size; a short box at the end of the file
        // may give fewer.
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            break;
        const auto byte = [&](int k) { return quint64(quint8(head[k])); };
        // The size is big-endian and counts the header too: bytes 00 00 00 20 mean 32, so the next
        // box starts 32 bytes further on.
        quint64 size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        boxes << QString::fromLatin1(head.mid(4, 4));
        // Size 1 is a marker: the real size follows the type as a 64-bit number, as used for very
        // large mdat boxes.
        if (size == 1 && head.size() == 16) {
            size = 0;
            for (int k = 8; k < 16; ++k)
                size = size << 8 | byte(k);
        } else if (size == 0) {
            break; // runs to the end of the file
        }
        // A size smaller than the header is invalid, and with such a value the loop might hardly
        // advance.
        if (size < 8)
            break;
        at += qint64(size);
    }
    return boxes;
}

} // namespace

class TestVideoEncoder : public QObject {
    Q_OBJECT
private slots:
    void tagsColoursAndLayout_data();
    void tagsColoursAndLayout();
};

void TestVideoEncoder::tagsColoursAndLayout_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("space");

    // The matrix depends on the picture size: BT.709 for the two HD sizes, the standard-definition
    // one for 640 x 360.
    QTest::newRow("HD") << QSize(1280, 720) << int(AVCOL_SPC_BT709);
    QTest::newRow("full HD") << QSize(1920, 1080) << int(AVCOL_SPC_BT709);
    QTest::newRow("small") << QSize(640, 360) << int(AVCOL_SPC_SMPTE170M);
}

void TestVideoEncoder::tagsColoursAndLayout()
{
    QFETCH(QSize, size);
    QFETCH(int, space);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("quarters.mp4"));
    VideoEncoder encoder;
    QVERIFY2(encoder.open(path, size, 25), qPrintable(encoder.errorString()));
    const QImage frame = quarterFrame(size);
    // Ten equal frames, so that whichever frame the decoder delivers first has the same colours.
    for (int k = 0; k < 10; ++k)
        QVERIFY2(encoder.addFrame(frame), qPrintable(encoder.errorString()));
    // The file is read only after finish(), when the encoder has written out what it still held.
    QVERIFY2(encoder.finish(), qPrintable(encoder.errorString()));

    const ReadVideo video = readVideo(path);
    QCOMPARE(int(video.space), space);
    // Primaries, transfer curve and limited range are the same for every size; only the matrix
    // varies.
    QCOMPARE(video.primaries, AVCOL_PRI_BT709);
    QCOMPARE(video.transfer, AVCOL_TRC_BT709);
    QCOMPARE(video.range, AVCOL_RANGE_MPEG);
    // Comes after the tag checks, so that a wrong tag is reported as such and not as a failed
    // decode.
    QVERIFY(video.ok);
    // a player reading the other matrix is off by four levels and more
    for (int k = 0; k < 4; ++k) {
        const QColor& got = video.quarters[k];
        const QColor& drawn = kQuarters[k];
        // The largest difference over the three channels: red drawn as 230 and decoded as 228
        // counts as 2 and still passes.
        const int off = std::max({ std::abs(got.red() - drawn.red()),
                                   std::abs(got.green() - drawn.green()),
                                   std::abs(got.blue() - drawn.blue()) });
        QVERIFY2(off <= 2, qPrintable(QStringLiteral("quarter %1: drawn %2, decoded %3")
                                          .arg(k)
                                          .arg(drawn.name(), got.name())));
    }

    const QStringList boxes = topLevelBoxes(path);
    // Both boxes must be present before their order is compared, because indexOf() gives -1 for a
    // missing moov, and -1 would count as coming first.
    QVERIFY2(boxes.contains(QStringLiteral("moov")) && boxes.contains(QStringLiteral("mdat")),
             qPrintable(boxes.join(QLatin1Char(' '))));
    QVERIFY2(boxes.indexOf(QStringLiteral("moov")) < boxes.indexOf(QStringLiteral("mdat")),
             qPrintable(boxes.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestVideoEncoder)

#include "tst_videoencoder.moc"
