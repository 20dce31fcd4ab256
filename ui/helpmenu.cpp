/*
 * Builds two German help texts as lists of lines and hangs a menu entry on each. Triggering an
 * entry composes its text anew and hands it to notify::show in a Message, so nothing is kept
 * between calls.
 */
#include "ui/helpmenu.h"

#include "app/config.h"
#include "app/notify.h"
#include "app/version.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

// The keys are written out by hand and not read from the handlers. Whoever changes a key, such as
// those in Karte::keyPressEvent, or the zoom range has to change the line here too.
QString shortcutsText()
{
    // An empty string becomes a blank line between two groups; the last line gets no line break
    // after it.
    const QStringList lines {
        QStringLiteral("Karte"),
        QStringLiteral("  Pfeiltasten: um eine Kachel verschieben"),
        QStringLiteral("  + und \u2212, Mausrad: vergrößern und verkleinern (Stufe 8 bis 15)"),
        QStringLiteral("  Ziehen mit der linken Maustaste: verschieben"),
        QStringLiteral("  Klick auf ein Boot: ihm folgen, noch einmal: nicht mehr folgen"),
        QStringLiteral("  Bild auf: Wiedergabe um 10 Sekunden weiter"),
        QString(),
        QStringLiteral("Ansicht"),
        QStringLiteral("  Leertaste: Seitenleiste öffnen oder schließen"),
        QStringLiteral("  F: Flotte zeigen"),
        QStringLiteral("  Alt+1 bis Alt+7: Schweif aus, 1, 3, 6, 12, 24 Stunden, komplett"),
        QStringLiteral("  Strg+1 bis Strg+6: Tempo live, 1 min, 5 min 33 s, 10 min, 30 min, "
                       "1 h Regattazeit je Sekunde"),
        QString(),
        QStringLiteral("Teilnehmer"),
        QStringLiteral("  Eingabetaste im Suchfeld: dem ersten Treffer folgen"),
    };
    return lines.join(u'\n');
}

QString aboutText()
{
    // qVersion() names the Qt library loaded at run time, which can differ from the one the
    // program was built with.
    const QStringList lines {
        kVersionString,
        QStringLiteral("Ein Betrachter für Hochseeregatten."),
        QString(),
        QStringLiteral("Programmteile:"),
        QStringLiteral("  Qt %1 (LGPL-3.0)").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("  FFmpeg: libavcodec, libavformat, libswscale (LGPL-2.1 oder später)"),
        QStringLiteral("  SQLite (gemeinfrei)"),
        QString(),
        QStringLiteral("Daten:"),
        QStringLiteral("  Karten: %1").arg(config::tileCredit()),
        QStringLiteral("  OpenStreetMap-Mitwirkende (ODbL), openstreetmap.org/copyright"),
        QStringLiteral("  Küstenlinien unseres Kachelservers: GSHHG (LGPL-3.0)"),
    };
    return lines.join(u'\n');
}

void addHelpEntries(QMenu* help)
{
    // Entries are appended to what the menu already holds, so this must be called last for them to
    // stand at its end.
    help->addSeparator();
    QAction* keys = help->addAction(QStringLiteral("Tastenkürzel"));
    // With the menu as context object, the connection ends when the menu is destroyed.
    QObject::connect(keys, &QAction::triggered, help, [] {
        Message box;
        box.title = QStringLiteral("Tastenkürzel");
        box.text = shortcutsText();
        notify::show(box);
    });
    QAction* about = help->addAction(QStringLiteral("Über Marivo"));
    QObject::connect(about, &QAction::triggered, help, [] {
        Message box;
        box.title = QStringLiteral("Über Marivo");
        box.text = aboutText();
        notify::show(box);
    });
}
