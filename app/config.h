#pragma once

#include <QString>

// Addresses and limits that a user or a test may override through the environment.
namespace config {

// Tracking server base address (scheme, host, optional port), no trailing slash.
QString trackingBaseUrl();
// Tile server base address; tiles are fetched as <base>/<zoom>/<column>/<row>.png.
QString tileBaseUrl();
// OpenStreetMap web site opened from the help menu.
QString osmUrl();
// Transfer time-out of a tracking-server request, in milliseconds.
int netTimeoutMs();
// Transfer time-out of a tile request, in milliseconds.
int tileTimeoutMs();

} // namespace config
