/*
 * Loads a stored race into a Regatta of its own, exports it as a video and returns only when the
 * export has ended. The callback given to exportRaceVideo() ties the export to the dialog: it
 * shows the progress, lets Qt handle waiting events and answers whether to go on.
 */
#include "ui/videoprogress.h"

#include "race/regatta.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

VideoResult exportVideoWithProgress(QWidget* parent, int eventId, int taskId,
                                    const VideoSettings& settings, const QString& path,
                                    QString* problem)
{
    Regatta race(nullptr, eventId, taskId);
    RegattaEntry* entry = race.catalogue().findEntry(eventId, taskId);
    if (!entry) {
        *problem = QStringLiteral("Die Regatta ist nicht gespeichert.");
        return VideoResult::Failed;
    }
    race.selectRegatta(entry);

    QProgressDialog dialog(QStringLiteral("Video wird erstellt..."), QStringLiteral("Abbrechen"),
                           0, 1, parent);
    dialog.setWindowTitle(QStringLiteral("Video exportieren"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    QElapsedTimer clock;
    clock.start();
    return exportRaceVideo(
        race, settings, path,
        [&](int done, int total) {
            dialog.setMaximum(total);
            dialog.setValue(done);
            // Assumes the average pace so far: 100 of 400 frames after 20000 ms leave 20000 * 300
            // / 100 / 1000 = 60 s, shown as 1:00.
            const qint64 left = clock.elapsed() * (total - done) / done / 1000;
            dialog.setLabelText(QStringLiteral("Bild %1 von %2, noch etwa %3:%4 min")
                                    .arg(done)
                                    .arg(total)
                                    .arg(left / 60)
                                    .arg(left % 60, 2, 10, QLatin1Char('0')));
            // Lets a click on the cancel button arrive before wasCanceled() is asked.
            QCoreApplication::processEvents();
            return !dialog.wasCanceled();
        },
        problem);
}
