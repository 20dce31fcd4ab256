#pragma once

#include "race/geodesy.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

// Land polygons of one rectangular region (data/coast/*.txt, made by extract.sh), with
// land/sea look-ups and Web Mercator map tiles drawn from them. Outside the region
// everything counts as sea: there is no data there.
class CoastMap {
public:
    struct Region {
        double west = 0.0;
        double east = 0.0;
        double south = 0.0;
        double north = 0.0;
    };

    // Colours of rendered tiles; tests classify pixels by them.
    static constexpr unsigned kSeaRgb = 0xaad3df;
    static constexpr unsigned kLandRgb = 0xebe7d5;
    static constexpr unsigned kShoreRgb = 0x8eaab3;

    bool load(const QString& path, QString* error = nullptr);
    bool parse(const QByteArray& text, QString* error = nullptr);

    bool isEmpty() const { return m_rings.isEmpty(); }
    const Region& region() const { return m_region; }
    int ringCount() const { return m_rings.size(); }
    int pointCount() const { return m_points.size(); }

    bool covers(double lat, double lng) const;
    // True when the whole tile lies inside the region.
    bool coversTile(int zoom, int column, int row) const;

    bool isLand(double lat, double lng) const;
    // True when any part of the straight line a-b (in degrees) is on land.
    bool segmentCrossesLand(const LatLng& a, const LatLng& b) const;

    // A 256 x 256 tile of the standard z/x/y grid: sea, land and a thin shoreline.
    QImage renderTile(int zoom, int column, int row) const;

    // The coast file to use: `explicitPath` when given, else $MARIVO_COAST_FILE, else
    // data/coast/adriatic.txt in the source tree, the current folder, its parent, or
    // beside the executable. Empty when none exists.
    static QString findFile(const QString& explicitPath = QString());

private:
    struct Point {
        double x; // longitude
        double y; // latitude
    };
    struct Ring {
        int first = 0; // into m_points
        int count = 0;
        int level = 1;
        double west, east, south, north;
    };
    struct Cell {
        bool centreLand = false;
        QVector<int> edges; // index of the edge's first point in m_points
    };

    bool isBorderEdge(const Point& a, const Point& b) const;
    int edgeEnd(int edge) const { return m_edgeNext[edge]; }
    void buildIndex();
    int cellIndex(int cx, int cy) const { return cy * m_cellsX + cx; }

    Region m_region;
    QVector<Point> m_points;
    QVector<int> m_edgeNext; // point index following each point within its ring
    QVector<bool> m_shore; // per edge: a real shoreline, not the region border
    QVector<Ring> m_rings;
    QVector<Cell> m_cells;
    int m_cellsX = 0;
    int m_cellsY = 0;
    double m_cellSize = 0.05; // degrees
};
