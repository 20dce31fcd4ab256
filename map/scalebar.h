#pragma once

#include <QString>

// A scale bar of a round length in nautical miles.
struct ScaleBar {
    double nauticalMiles = 0.0;
    int pixels = 0;
    QString text; // "5 sm", "0,5 sm"
};

// The longest bar of 1, 2 or 5 times a power of ten nautical miles that fits in
// `maxPixels` at latitude `lat` and `zoom` (256-pixel Web Mercator tiles); a bar of no
// length where none fits (a latitude beyond the projection, a nonsense zoom).
ScaleBar scaleBarAt(double lat, int zoom, int maxPixels);
