/*
 * Keeps map tiles as PNG files in a folder tree and picks which tile a window lacks. Downloaded
 * bodies and cached files pass through the same size check and decoder. The functions hold no
 * state: the picture cache belongs to the caller, and its keys carry no zoom, so it must hold
 * tiles of one zoom at a time.
 */
#include "map/tilestore.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace tilestore {

QString tilePath(int zoom, const QPoint& tile)
{
    return QStringLiteral("maps/%1/%2/%3.png").arg(zoom).arg(tile.x()).arg(tile.y());
}

bool isValidTile(int zoom, const QPoint& tile)
{
    if (zoom < 0 || zoom > 30)
        return false;
    // The limit of 30 above keeps this shift within a signed 32-bit int.
    const int count = 1 << zoom;
    return tile.x() >= 0 && tile.y() >= 0 && tile.x() < count && tile.y() < count;
}

namespace {

std::optional<QImage> decodeTile(QIODevice* device, const char* format, QString* problem)
{
    QImageReader reader(device, format);
    // the header is read first: a small file may declare a picture of gigabytes
    const QSize size = reader.size();
    // A format that cannot report its size from the header gives an invalid size; such a picture
    // goes on to the decoder unchecked.
    if (size.isValid() && (size.width() > kMaxTileEdge || size.height() > kMaxTileEdge)) {
        *problem = QStringLiteral("is %1 x %2 pixels, larger than a tile")
                       .arg(size.width())
                       .arg(size.height());
        return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image)) {
        *problem = QStringLiteral("does not decode");
        return std::nullopt;
    }
    return image;
}

} // namespace

std::optional<QImage> decodeTile(const QByteArray& body, QString* problem)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    // Without a format name the reader works out the picture type from the content, so a body need
    // not be PNG.
    return decodeTile(&buffer, nullptr, problem);
}

QImage loadTile(int zoom, const QPoint& tile)
{
    const QString path = tilePath(zoom, tile);
    QFile file(path);
    QString problem;
    if (file.open(QIODevice::ReadOnly)) {
        if (const std::optional<QImage> image = decodeTile(&file, "PNG", &problem))
            return *image;
        qDebug().noquote() << "tilestore, cached tile" << path << problem;
        return QImage();
    }
    // the caller fetches the tile again, or shows it grey when offline
    if (QFileInfo::exists(path))
        qDebug().noquote() << "tilestore, cached tile" << path << "does not decode";
    return QImage();
}

bool prepareFolders(int zoom, int column)
{
    // mkdir, not mkpath: a missing maps folder is the user's choice not to keep a cache
    QDir maps(QStringLiteral("maps"));
    if (!maps.exists())
        return false;
    const QString zoomDir = QString::number(zoom);
    const QString columnDir = zoomDir + QLatin1Char('/') + QString::number(column);
    // mkdir creates a single level, so the zoom folder has to come before the column folder.
    if (!maps.exists(zoomDir))
        maps.mkdir(zoomDir);
    if (!maps.exists(columnDir))
        maps.mkdir(columnDir);
    // Testing for the folder, not the result of mkdir, lets one that was already there count as
    // success.
    return maps.exists(columnDir);
}

bool saveTile(const QImage& image, int zoom, const QPoint& tile)
{
    const QString path = tilePath(zoom, tile);
    // Saving creates no folders, so prepareFolders must have succeeded for this zoom and column.
    if (image.save(path, "PNG"))
        return true;
    qWarning().noquote() << "saveTile, cannot save tile" << path;
    return false;
}

std::optional<QPoint> nextMissingTile(
    const QRect& window, int zoom, const QHash<QPoint, QPixmap>& cache)
{
    if (window.isNull())
        return std::nullopt; // no window computed yet
    // QRect's right and bottom are inclusive. For columns 3 to 5 and rows 2 to 4 the scan takes
    // column 6 first, rows 2 to 5, then columns 5, 4 and 3.
    for (int column = window.right() + 1; column >= window.left(); --column) {
        for (int row = window.top(); row <= window.bottom() + 1; ++row) {
            const QPoint tile(column, row);
            if (isValidTile(zoom, tile) && !cache.contains(tile))
                return tile;
        }
    }
    return std::nullopt;
}

void purge(QHash<QPoint, QPixmap>& cache, const QRect& window)
{
    // The margin has to cover the extra column and row that nextMissingTile scans; otherwise those
    // tiles would be dropped and loaded again at each window change.
    const QRect kept = window.adjusted(-2, -2, 2, 2);
    cache.removeIf(
        [&kept](const QHash<QPoint, QPixmap>::iterator it) { return !kept.contains(it.key()); });
}

} // namespace tilestore
