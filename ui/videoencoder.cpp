/*
 * Turns a run of images into an H.264 MP4: open() sets up muxer, encoder and colour converter,
 * addFrame() converts and encodes one image, drain() moves finished packets into the file, and
 * finish() flushes, closes and renames. They share m_state, which lives from open() to finish() or
 * the first error. Errors go through fail(), which keeps the message and drops the state, so
 * addFrame() and finish() return false until open() succeeds again.
 */
#include "ui/videoencoder.h"

#include "ui/ffmpegfunctions.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>


namespace {

// What players assume of an untagged stream: BT.709 from HD sizes on, BT.601 below
bool isHdSize(const QSize& size)
{
    // 1280 x 720 counts as HD; 854 x 480 and 1024 x 576 do not.
    return size.width() >= 1280 || size.height() > 576;
}

} // namespace

struct VideoEncoder::State {
    explicit State(const FfmpegFunctions& functions) : ff(functions) { }

    // Only a reference, so the function table has to outlive the state.
    const FfmpegFunctions& ff;
    QString path;
    QString partPath; // equals path where a pipe or device is written directly
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    QSize size;
    // Timestamp of the next frame, counted in frames from 0.
    int64_t next = 0;
    bool headerWritten = false;

    // Also runs after a setup that stopped halfway, as the FFmpeg free functions accept null
    // pointers. The output is closed first because avformat_free_context() does not do it; after
    // finish() has closed it, pb is null and the step is skipped.
    ~State()
    {
        ff.sws_freeContext(scaler);
        ff.av_packet_free(&packet);
        ff.av_frame_free(&frame);
        ff.avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                ff.avio_closep(&format->pb);
            ff.avformat_free_context(format);
        }
    }
};

// Defined here like the destructor, as unique_ptr can delete a State only where the type is
// complete.
VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder()
{
    abandon();
}

void VideoEncoder::abandon()
{
    if (!m_state)
        return;
    // Copied because the paths go with the state. Resetting the state also closes the file before
    // it is removed; a pipe or device stays.
    const QString part = m_state->partPath;
    const bool direct = part == m_state->path;
    m_state.reset();
    if (!direct)
        QFile::remove(part);
}

QString VideoEncoder::encoderName() const
{
    return m_state && m_state->codec ? QString::fromLatin1(m_state->codec->codec->name) : QString();
}

// Only a negative code adds FFmpeg's text. That text is fetched through m_state, so it has to be
// built before abandon(). References into the state dangle afterwards, so callers return at once.
bool VideoEncoder::fail(const QString& what, int code)
{
    m_error = what;
    if (code < 0 && m_state) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        m_state->ff.av_strerror(code, text, sizeof text);
        m_error += QStringLiteral(": ") + QString::fromLocal8Bit(text);
    }
    abandon();
    return false;
}

bool VideoEncoder::open(const QString& path, const QSize& size, int fps)
{
    abandon();
    QString problem;
    const FfmpegFunctions* functions = ffmpegFunctions(&problem);
    if (!functions)
        return fail(QStringLiteral("cannot load FFmpeg: %1").arg(problem));
    const FfmpegFunctions& ff = *functions;
    m_state = std::make_unique<State>(ff);
    State& s = *m_state;
    s.path = path;
    const QFileInfo target(path);
    // a pipe or device is written as it is; a file only replaced once the video is whole
    s.partPath = target.exists() && !target.isFile() ? path : path + QStringLiteral(".part");
    s.size = size;
    const QByteArray part = QFile::encodeName(s.partPath);

    // libx264 where Debian's build has it; the default H.264 encoder otherwise
    ff.av_log_set_level(AV_LOG_ERROR);
    const AVCodec* h264 = ff.avcodec_find_encoder_by_name("libx264");
    if (!h264)
        h264 = ff.avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264)
        return fail(QStringLiteral("this FFmpeg has no H.264 encoder"));

    // The format is named outright because an ending such as race.mp4.part would not tell it.
    int rc = ff.avformat_alloc_output_context2(&s.format, nullptr, "mp4", part.constData());
    if (rc < 0 || !s.format)
        return fail(QStringLiteral("cannot set up an MP4 file"), rc);
    s.codec = ff.avcodec_alloc_context3(h264);
    s.codec->width = size.width();
    s.codec->height = size.height();
    // One tick is one frame: at 25 fps, frame 50 lies at 2 s.
    s.codec->time_base = AVRational { 1, fps };
    s.codec->framerate = AVRational { fps, 1 };
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame at least every two seconds, which limits how much a player must decode after a
    // jump.
    s.codec->gop_size = fps * 2;
    // the frames are sRGB: its primaries and transfer are BT.709's; the matrix is the one
    // the scaler below converts with, into the limited ("tv") range
    const bool hd = isHdSize(size);
    s.codec->color_primaries = AVCOL_PRI_BT709;
    s.codec->color_trc = AVCOL_TRC_BT709;
    s.codec->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    s.codec->color_range = AVCOL_RANGE_MPEG;
    // Has to be set before avcodec_open2(): MP4 keeps the H.264 parameter sets in its header, not
    // in the stream.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // Both options are meant for libx264; another encoder keeps its own defaults.
    if (QLatin1String(h264->name) == QLatin1String("libx264")) {
        ff.av_dict_set(&options, "preset", "veryfast", 0);
        ff.av_dict_set(&options, "crf", "23", 0);
    }
    rc = ff.avcodec_open2(s.codec, h264, &options);
    ff.av_dict_free(&options);
    if (rc < 0)
        return fail(QStringLiteral("cannot open the H.264 encoder"), rc);

    s.stream = ff.avformat_new_stream(s.format, nullptr);
    s.stream->time_base = s.codec->time_base;
    // Copied only now, as the parameter sets for the file header exist once the encoder is open.
    ff.avcodec_parameters_from_context(s.stream->codecpar, s.codec);

    rc = ff.avio_open(&s.format->pb, part.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return fail(QStringLiteral("cannot write %1").arg(path), rc);
    // the index goes in front of the frames, so that a web player can start at once
    AVDictionary* muxerOptions = nullptr;
    ff.av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    rc = ff.avformat_write_header(s.format, &muxerOptions);
    ff.av_dict_free(&muxerOptions);
    if (rc < 0)
        return fail(QStringLiteral("cannot write %1").arg(path), rc);
    s.headerWritten = true;

    s.frame = ff.av_frame_alloc();
    s.frame->format = AV_PIX_FMT_YUV420P;
    s.frame->width = size.width();
    s.frame->height = size.height();
    if (ff.av_frame_get_buffer(s.frame, 0) < 0)
        return fail(QStringLiteral("out of memory"));
    s.packet = ff.av_packet_alloc();
    s.scaler = ff.sws_getContext(size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(),
                              size.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                              nullptr);
    if (!s.scaler)
        return fail(QStringLiteral("cannot convert the frames to YUV"));
    // Chosen by the same test as the colorspace tag above; a mismatch would shift the colours in
    // playback.
    const int* matrix = ff.sws_getCoefficients(hd ? SWS_CS_ITU709 : SWS_CS_ITU601);
    // full-range RGB in, limited-range YUV out
    if (ff.sws_setColorspaceDetails(s.scaler, matrix, 1, matrix, 0, 0, 1 << 16, 1 << 16) < 0)
        return fail(QStringLiteral("cannot convert the frames to YUV"));
    return true;
}

// Takes packets until the encoder wants more input (EAGAIN) or, once flushed, has none left (EOF).
// One frame in can give no packet or several, since the encoder may hold frames back.
bool VideoEncoder::drain(bool flushing)
{
    State& s = *m_state;
    const FfmpegFunctions& ff = s.ff;
    for (;;) {
        const int rc = ff.avcodec_receive_packet(s.codec, s.packet);
        if (rc == AVERROR(EAGAIN) || (flushing && rc == AVERROR_EOF))
            return true;
        if (rc < 0)
            return fail(QStringLiteral("encoding failed"), rc);
        // without a duration the MP4 edit list ends before the last frame, and players drop it
        if (s.packet->duration <= 0)
            s.packet->duration = 1;
        // The muxer may have changed the stream's time base when it wrote the header. If that is
        // 1/12800, tick 50 at 25 fps becomes 25600. The duration is rescaled too, so it has to be
        // set before this.
        ff.av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        // Takes over the packet's data and leaves the packet blank, so the next round can use it
        // again.
        const int written = ff.av_interleaved_write_frame(s.format, s.packet);
        if (written < 0)
            return fail(QStringLiteral("cannot write %1").arg(s.path), written);
    }
}

bool VideoEncoder::addFrame(const QImage& image)
{
    if (!m_state)
        return false;
    State& s = *m_state;
    const FfmpegFunctions& ff = s.ff;
    const QImage rgb = image.size() == s.size ? image.convertToFormat(QImage::Format_RGB32)
                                              : image.scaled(s.size).convertToFormat(
                                                  QImage::Format_RGB32);
    // The encoder may still refer to the buffer of an earlier picture. In that case the frame gets
    // a new one, as writing into the old would spoil that picture.
    if (ff.av_frame_make_writable(s.frame) < 0)
        return fail(QStringLiteral("out of memory"));
    const uint8_t* planes[1] = { rgb.constBits() };
    const int strides[1] = { int(rgb.bytesPerLine()) };
    ff.sws_scale(s.scaler, planes, strides, 0, s.size.height(), s.frame->data, s.frame->linesize);
    s.frame->pts = s.next++;
    const int rc = ff.avcodec_send_frame(s.codec, s.frame);
    if (rc < 0)
        return fail(QStringLiteral("encoding failed"), rc);
    return drain(false);
}

bool VideoEncoder::finish()
{
    if (!m_state)
        return false;
    State& s = *m_state;
    const FfmpegFunctions& ff = s.ff;
    // A null frame says that no more follow, so the encoder hands out what it held back.
    int rc = ff.avcodec_send_frame(s.codec, nullptr);
    if (rc < 0)
        return fail(QStringLiteral("encoding failed"), rc);
    if (!drain(true))
        return false;
    rc = ff.av_write_trailer(s.format);
    if (rc < 0)
        return fail(QStringLiteral("cannot write %1").arg(s.path), rc);
    // Closed before the rename, so that an error in the last write still counts as a failure and
    // the old video stays in place.
    rc = ff.avio_closep(&s.format->pb);
    if (rc < 0)
        return fail(QStringLiteral("cannot write %1").arg(s.path), rc);
    // rename(2) replaces the old video in one step, so a failure leaves it whole
    if (s.partPath != s.path
        && std::rename(QFile::encodeName(s.partPath).constData(),
                       QFile::encodeName(s.path).constData())
            != 0)
        return fail(QStringLiteral("cannot write %1").arg(s.path), AVERROR(errno));
    m_state.reset();
    return true;
}
