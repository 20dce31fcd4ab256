#pragma once

#include "ui/racevideo.h"

class QWidget;

// Renders the stored race of these ids into an MP4 while a progress dialog shows the frames
// done and the time left; its cancel button stops the export and leaves no file. The race is
// read from the store afresh, so the window's map keeps its boats meanwhile.
VideoResult exportVideoWithProgress(QWidget* parent, int eventId, int taskId,
                                    const VideoSettings& settings, const QString& path,
                                    QString* problem);
