/*
 * Opens four FFmpeg libraries at run time and fills a table of function pointers from them. load()
 * does this on the first call of ffmpegFunctions(), and the outcome, good or bad, is kept for the
 * rest of the run. Callers get the table only when it is complete, otherwise null and the first
 * error.
 */
#include "ui/ffmpegfunctions.h"

#include <QLibrary>

namespace {

struct Loaded {
    // All pointers start as null, so a load that stops early leaves none undefined.
    FfmpegFunctions functions {};
    QString error;
};

// A missing function leaves a null pointer and the lookups go on, but just the first miss is
// reported: with sws_getContext and sws_scale both absent, the message names sws_getContext.
template <typename Function>
void resolve(QLibrary& library, Function& function, const char* name, QString& error)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function && error.isEmpty())
        error = QStringLiteral("%1 has no %2").arg(library.fileName(), QLatin1String(name));
}

Loaded load()
{
    Loaded out;
    // the major version is the ABI the headers describe
    QLibrary avutil(QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR);
    QLibrary avcodec(QStringLiteral("avcodec"), LIBAVCODEC_VERSION_MAJOR);
    QLibrary avformat(QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR);
    QLibrary swscale(QStringLiteral("swscale"), LIBSWSCALE_VERSION_MAJOR);
    for (QLibrary* library : { &avutil, &avcodec, &avformat, &swscale }) {
        // The first library that does not load ends the work with Qt's own message, before any
        // function is looked up.
        if (!library->load()) {
            out.error = library->errorString();
            return out;
        }
    }
    // a QLibrary going out of scope leaves its library loaded
    FfmpegFunctions& f = out.functions;
    QString& e = out.error;
// One name gives both the table field and the symbol to look up, so the two cannot drift apart.
#define MARIVO_RESOLVE(library, name) resolve(library, f.name, #name, e)
    MARIVO_RESOLVE(avutil, av_dict_free);
    MARIVO_RESOLVE(avutil, av_dict_set);
    MARIVO_RESOLVE(avutil, av_frame_alloc);
    MARIVO_RESOLVE(avutil, av_frame_free);
    MARIVO_RESOLVE(avutil, av_frame_get_buffer);
    MARIVO_RESOLVE(avutil, av_frame_make_writable);
    MARIVO_RESOLVE(avutil, av_log_set_level);
    MARIVO_RESOLVE(avutil, av_strerror);
    MARIVO_RESOLVE(avcodec, av_packet_alloc);
    MARIVO_RESOLVE(avcodec, av_packet_free);
    MARIVO_RESOLVE(avcodec, av_packet_rescale_ts);
    MARIVO_RESOLVE(avcodec, avcodec_alloc_context3);
    MARIVO_RESOLVE(avcodec, avcodec_find_encoder);
    MARIVO_RESOLVE(avcodec, avcodec_find_encoder_by_name);
    MARIVO_RESOLVE(avcodec, avcodec_free_context);
    MARIVO_RESOLVE(avcodec, avcodec_open2);
    MARIVO_RESOLVE(avcodec, avcodec_parameters_from_context);
    MARIVO_RESOLVE(avcodec, avcodec_receive_packet);
    MARIVO_RESOLVE(avcodec, avcodec_send_frame);
    MARIVO_RESOLVE(avformat, av_interleaved_write_frame);
    MARIVO_RESOLVE(avformat, av_write_trailer);
    MARIVO_RESOLVE(avformat, avformat_alloc_output_context2);
    MARIVO_RESOLVE(avformat, avformat_free_context);
    MARIVO_RESOLVE(avformat, avformat_new_stream);
    MARIVO_RESOLVE(avformat, avformat_write_header);
    MARIVO_RESOLVE(avformat, avio_closep);
    MARIVO_RESOLVE(avformat, avio_open);
    MARIVO_RESOLVE(swscale, sws_freeContext);
    MARIVO_RESOLVE(swscale, sws_getCoefficients);
    MARIVO_RESOLVE(swscale, sws_getContext);
    MARIVO_RESOLVE(swscale, sws_scale);
    MARIVO_RESOLVE(swscale, sws_setColorspaceDetails);
#undef MARIVO_RESOLVE
    return out;
}

} // namespace

const FfmpegFunctions* ffmpegFunctions(QString* error)
{
    // A static local is initialised once, even when several threads call together. After a
    // failure, a library installed later is found only by a new start of the program.
    static const Loaded loaded = load();
    if (!loaded.error.isEmpty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.functions;
}
