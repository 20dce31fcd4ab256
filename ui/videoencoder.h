#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

// Writes frames as an H.264 MP4 through FFmpeg's libraries. The file appears under its name
// only once finish() succeeded; until then it is written beside it and removed on failure
// or when the encoder goes without finishing.
class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Width and height must be even.
    bool open(const QString& path, const QSize& size, int fps);
    bool addFrame(const QImage& frame);
    bool finish();
    // Drops what was written.
    void abandon();

    QString errorString() const { return m_error; }
    // The codec that encodes, e.g. "libx264".
    QString encoderName() const;

private:
    struct State;
    bool fail(const QString& what, int code = 0);
    bool drain(bool flushing);

    std::unique_ptr<State> m_state;
    QString m_error;
};
