// Renders a block of map tiles into one PNG, to look at the offline map.
#include "tools/coast/coast.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>
#include <cmath>

// Loads the coast data, then draws the block tile by tile into one image. Exits with 1 when the
// data cannot be loaded or the PNG cannot be saved, and with 2 when the arguments do not fit.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Render tiles x0..x1, y0..y1 of one zoom into one PNG."));
    cli.addHelpOption();
    cli.addOption({ QStringLiteral("coast"), QStringLiteral("Coast file."), QStringLiteral("file") });
    cli.addOption({ QStringLiteral("zoom"), QStringLiteral("Zoom level."), QStringLiteral("z"), QStringLiteral("9") });
    cli.addOption({ QStringLiteral("tiles"), QStringLiteral("Tile block x0,y0,x1,y1."), QStringLiteral("block") });
    cli.addOption({ QStringLiteral("grid"), QStringLiteral("Draw tile borders.") });
    cli.addPositionalArgument(QStringLiteral("out"), QStringLiteral("PNG to write."));
    cli.process(app);
    QTextStream err(stderr);
    const QString path = CoastMap::findFile(cli.value(QStringLiteral("coast")));
    CoastMap coast;
    QString error;
    if (path.isEmpty() || !coast.load(path, &error)) {
        err << "no coast data: " << (path.isEmpty() ? QStringLiteral("file not found") : error) << "\n";
        return 1;
    }
    const QStringList block = cli.value(QStringLiteral("tiles")).split(QLatin1Char(','));
    // showHelp ends the process, so block[0] to block[3] are read only when there are four parts.
    // Without --tiles the split gives a single empty part, which ends here too.
    if (block.size() != 4 || cli.positionalArguments().size() != 1) {
        cli.showHelp(2);
    }
    const int zoom = cli.value(QStringLiteral("zoom")).toInt();
    const int x0 = block[0].toInt(), y0 = block[1].toInt(), x1 = block[2].toInt(), y1 = block[3].toInt();
    // Both ends of the block count: 276,182,278,183 is 3 by 2 tiles, so 768 by 512 pixels. The new
    // image has undefined pixels; the tiles cover all of it, so it needs no fill.
    QImage sheet((x1 - x0 + 1) * 256, (y1 - y0 + 1) * 256, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            painter.drawImage((x - x0) * 256, (y - y0) * 256, coast.renderTile(zoom, x, y));
    // Lines go only on the seams between tiles, hence the start at 1: three columns give lines at
    // x = 256 and 512.
    if (cli.isSet(QStringLiteral("grid"))) {
        painter.setPen(QColor(255, 0, 0, 90));
        for (int x = 1; x <= x1 - x0; ++x)
            painter.drawLine(x * 256, 0, x * 256, sheet.height());
        for (int y = 1; y <= y1 - y0; ++y)
            painter.drawLine(0, y * 256, sheet.width(), y * 256);
    }
    painter.end();
    return sheet.save(cli.positionalArguments().first()) ? 0 : 1;
}
