/*
 * Turns the ground width of a pixel at a latitude into a round nautical-mile length, then converts
 * that length back to pixels so that bar and label agree.
 */
#include "map/scalebar.h"

#include "map/projection.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr double kEquatorMetres = 40075016.686;
constexpr double kNauticalMileMetres = 1852.0;
// Web Mercator's edge
constexpr double kMaxLatitude = 85.0511287798;

} // namespace

ScaleBar scaleBarAt(double lat, int zoom, int maxPixels)
{
    // NaN compares false with the latitude limit, so it needs the finiteness test of its own.
    if (!std::isfinite(lat) || std::fabs(lat) > kMaxLatitude || zoom < 0 || zoom > 30
        || maxPixels <= 0)
        return {};
    const double metresPerPixel
        = kEquatorMetres * std::cos(lat * M_PI / 180.0) / (kTileSize * std::ldexp(1.0, zoom));
    const double widest = maxPixels * metresPerPixel / kNauticalMileMetres;
    // At latitude 0, zoom 10 and 100 pixels, widest is about 8.25, so power is 1, step 5 fits
    // first and the bar is 61 pixels.
    double power = std::pow(10.0, std::floor(std::log10(widest)));
    double length = 0.0;
    for (const double step : { 5.0, 2.0, 1.0 }) {
        if (step * power <= widest) {
            length = step * power;
            break;
        }
    }
    if (length <= 0.0)
        return {};
    ScaleBar bar;
    bar.nauticalMiles = length;
    bar.pixels = int(std::lround(length * kNauticalMileMetres / metresPerPixel));
    bar.text = QStringLiteral("%1 sm").arg(QLocale(QLocale::German).toString(length, 'g', 6));
    return bar;
}
