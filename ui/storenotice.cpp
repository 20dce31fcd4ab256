/*
 * Turns the outcome of opening the database into message boxes. A failure gives one critical box
 * and ends there; otherwise a new database and each migration step are announced in turn.
 */
#include "ui/storenotice.h"

#include "app/notify.h"
#include "store/database.h"

namespace {

QString problemText(const StoreOpening& opening)
{
    const QString file = QStringLiteral("db/marivo.db");
    if (opening.problem == StoreOpening::Problem::NotADatabase)
        return QStringLiteral("Die Datei %1 ist keine Datenbank oder ist beschädigt. Sie bleibt "
                              "unverändert; wird sie beiseitegelegt, beginnt Marivo mit einer "
                              "neuen Datenbank.\n\nMit Abbrechen wird Marivo beendet.")
            .arg(file);
    // Both values go into one arg() call, so a "%1" inside the error text is not taken for a
    // placeholder.
    return QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden (%2). Marivo braucht den "
                          "Ordner db im Arbeitsverzeichnis.\n\nMit Abbrechen wird Marivo beendet.")
        .arg(file, opening.error);
}

} // namespace

void showStoreOpening(const StoreOpening& opening)
{
    if (!opening.opened()) {
        Message box;
        box.icon = QMessageBox::Critical;
        box.title = QStringLiteral("Cannot open database");
        box.text = problemText(opening);
        box.buttons = QMessageBox::Cancel;
        // The answer is not looked at here; Cancel is the only button offered.
        notify::show(box);
        return;
    }
    if (opening.created) {
        notify::tell(QMessageBox::Information, QStringLiteral("Initialisierung..."),
                     QStringLiteral("Die Datenbank wird in der Version %1 neu angelegt.\n\n")
                         .arg(kSchemaVersion));
    }
    // Each box has the same text: three steps from version 4 show three times "from 4 to
    // kSchemaVersion", and zero steps show none.
    for (int step = 0; step < opening.migrationSteps; ++step) {
        notify::tell(QMessageBox::Information, QStringLiteral("Update..."),
                     QStringLiteral("Die Datenbank wird von Version %1 auf die neueste Version "
                                    "%2 aktualisiert.\n\n")
                         .arg(opening.migratedFrom)
                         .arg(kSchemaVersion));
    }
}
