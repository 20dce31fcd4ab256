#pragma once

#include <QString>
#include <QtGlobal>

// Addresses and limits that a user or a test may override through the environment.
namespace config {

// Tracking server base address (scheme, host, optional port), no trailing slash.
QString trackingBaseUrl();
// Tile server base address; tiles are fetched as <base>/<zoom>/<column>/<row>.png.
QString tileBaseUrl();
// Credit of the tiles' source, shown on the map: MARIVO_TILE_CREDIT, one line of at most
// kMaxTileCreditLength characters (control characters dropped), else the OpenStreetMap one.
QString tileCredit();
inline constexpr int kMaxTileCreditLength = 160;
// OpenStreetMap web site opened from the help menu.
QString osmUrl();
// Transfer time-out of a tracking-server request, in milliseconds.
int netTimeoutMs();
// Seconds from the environment variable `name`, in milliseconds, or the fallback.
int secondsFromEnv(const char* name, int fallbackSeconds);
// Transfer time-out of a tile request, in milliseconds.
int tileTimeoutMs();
// Whole time a tracking-server request may take, however steadily bytes arrive, in ms.
int netDeadlineMs();
// Largest answer of the tracking server that is read; a larger one is aborted.
qint64 maxAnswerBytes();
// Fastest a sailing boat sails, in knots: a fix reached only faster is a GPS glitch.
double maxSpeedKn();

} // namespace config
