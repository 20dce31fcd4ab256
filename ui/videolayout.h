#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QStringList>

// Where the parts of a video frame go: the clock in the top-right corner, the standings box
// in the top-left one, and the course in the room both leave free.
struct VideoLayout {
    int fontPx = 10;
    QRect clock;
    QRect standings; // the largest box the standings can take; empty: none drawn
    QRect mapRoom; // the course goes in here, clear of both boxes
};

// `lines` are the longest standings the race can show, one text a line; `clock` the widest
// clock text; `course` the course's extent in pixels at any one zoom. The box's font shrinks
// where the full-size box would leave the course too little room, and the box goes where
// that fits the course larger: beside the course or above it.
VideoLayout videoLayout(const QSize& frame, const QStringList& lines, const QString& clock,
                        const QSizeF& course);
