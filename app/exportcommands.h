#pragma once

#include <QString>
#include <optional>

// The export modes; each returns the exit status (0, or 2 after one line on standard error).

// --export-gpx FILE --race NAME [--boats ID,ID...]; `boats` null: every boat
int runGpxExport(const QString& raceName, const QString& boats, const QString& output);

// The options of --export-video as given; nothing where one was left out.
struct VideoOptions {
    std::optional<QString> from, to, speed, fps, size;
};

// --export-video FILE --race NAME [--from TIME] [--to TIME] [--speed S] [--fps N] [--size WxH]
int runVideoExport(const QString& raceName, const VideoOptions& options, const QString& output);
