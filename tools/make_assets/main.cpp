// make_assets [output root] [--sheet file.png]
// Draws the button images, the hull sprite strip and the style sheet that the program
// reads from its working directory. It never opens a window, so it needs no display.

#include "buttonicons.h"
#include "contactsheet.h"
#include "hullstrip.h"
#include "stylesheet.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

namespace {

// Reports a failure and returns false instead of ending the program, so main can still write the
// other files.
bool saveImage(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    QTextStream(stderr) << "make_assets: cannot write " << path << '\n';
    return false;
}

bool saveText(const QByteArray& text, const QString& path)
{
    QFile file(path);
    // write returns the number of bytes taken, or -1 on an error, so a short write counts as a
    // failure too.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size())
        return true;
    QTextStream(stderr) << "make_assets: cannot write " << path << '\n';
    return false;
}

} // namespace

// Exits with 0 when everything was written, 1 when a folder or file could not be, and 2 on a wrong
// option.
int main(int argc, char* argv[])
{
    // This has to come before QGuiApplication is built, since that is when the platform plugin is
    // chosen. A value already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QString root = QDir::current().filePath(QStringLiteral("data"));
    QString sheetPath;
    const QStringList args = app.arguments().mid(1);
    // A --sheet with nothing after it falls through to the usage message. If several output roots
    // are given, the last one counts.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sheet") && i + 1 < args.size())
            sheetPath = args[++i];
        else if (args[i].startsWith(QLatin1Char('-'))) {
            QTextStream(stderr) << "usage: make_assets [output root] [--sheet file.png]\n";
            return 2;
        } else
            root = args[i];
    }

    const QDir dir(root);
    for (const char* sub : { "img", "sprites", "css" }) {
        // mkpath also creates missing parents, the root included, and succeeds when the folder
        // already exists.
        if (!dir.mkpath(QLatin1String(sub))) {
            QTextStream(stderr) << "make_assets: cannot create " << dir.filePath(sub) << '\n';
            return 1;
        }
    }

    // With &= the call on the right still runs after an earlier failure, so one bad file does not
    // stop the rest.
    bool ok = true;
    const QVector<NamedImage> icons = makeButtonIcons();
    for (const NamedImage& icon : icons)
        ok &= saveImage(icon.image, dir.filePath(QStringLiteral("img/") + icon.fileName));
    const QImage strip = makeHullStrip();
    ok &= saveImage(strip, dir.filePath(QStringLiteral("sprites/shipstrip.png")));
    ok &= saveText(styleSheetText(), dir.filePath(QStringLiteral("css/marivo.qss")));
    // The sheet's path is used as given, relative to the working directory and not to the output
    // root.
    if (!sheetPath.isEmpty())
        ok &= saveImage(makeContactSheet(icons, strip), sheetPath);
    return ok ? 0 : 1;
}
