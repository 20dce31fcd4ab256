#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// The on-disk tile cache below maps/ and the rules for which tile to fetch next and which
// to forget; no widget and no network here.
namespace tilestore {

// "maps/<zoom>/<column>/<row>.png", relative to the working directory.
QString tilePath(int zoom, const QPoint& tile);

// Inside 0 .. 2^zoom - 1 on both axes.
bool isValidTile(int zoom, const QPoint& tile);

// Tiles are 256 pixels; a body that declares more than this is refused before decoding.
inline constexpr int kMaxTileEdge = 512;

// The picture of a tile body, or nothing with the problem named.
std::optional<QImage> decodeTile(const QByteArray& body, QString* problem);

// The cached picture, or a null image when the file is missing, does not decode or is too
// large.
QImage loadTile(int zoom, const QPoint& tile);

// Creates maps/<zoom>/<column>; maps itself must already exist.
bool prepareFolders(int zoom, int column);

// Writes the picture as PNG; false (with a warning) when it cannot be written.
bool saveTile(const QImage& image, int zoom, const QPoint& tile);

// The topmost missing tile of the rightmost column that has one, scanning the window plus
// one column to the right and one row below; tiles outside the map are skipped.
std::optional<QPoint> nextMissingTile(
    const QRect& window, int zoom, const QHash<QPoint, QPixmap>& cache);

// Drops every picture farther than two tiles from the window.
void purge(QHash<QPoint, QPixmap>& cache, const QRect& window);

} // namespace tilestore
