#pragma once

#include "map/projection.h"

#include <QSize>
#include <QVector>
#include <optional>

// Zoom and centre of a view.
struct ViewFit {
    int zoom = 0;
    double lat = 0.0;
    double lng = 0.0;
};

// The closest zoom within [kMinZoom, kMaxZoom] at which every point lies inside a viewport
// of `viewport` with `margin` pixels to spare on each side, centred on the points' extent;
// kMinZoom when even that is too close. None without points or viewport.
std::optional<ViewFit> fitView(const QVector<GeoPoint>& points, QSize viewport, int margin);
