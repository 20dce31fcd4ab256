#include "app/startup.h"

#include "app/notify.h"
#include "app/stylesheet.h"
#include "app/translations.h"
#include "app/version.h"
#include "race/regatta.h"
#include "store/database.h"
#include "ui/karte.h"
#include "ui/mainwindow.h"
#include "ui/storenotice.h"
#include "ui/windowsettings.h"

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QTimer>
#include <QTranslator>
#include <memory>

bool takeInstanceLock(QLockFile& lock)
{
    // never stale by age: only a lock whose process is gone is taken over
    lock.setStaleLockTime(0);
    if (lock.tryLock(0) || lock.error() != QLockFile::LockFailedError)
        return true; // without db/ the store reports the problem itself
    notify::tell(QMessageBox::Critical, QStringLiteral("Marivo"),
                 QStringLiteral("Marivo läuft bereits in diesem Verzeichnis."));
    return false;
}

int runMarivo(int argc, char** argv)
{
    QApplication app(argc, argv);
    return runMarivo(app);
}

int runMarivo(QApplication& app)
{
    QFile styleFile(QStringLiteral("css/marivo.qss"));
    app.setStyleSheet(readStyleSheet(styleFile));

    // the window is German; without the file Qt's buttons stay English, nothing more
    QTranslator qtGerman;
    if (loadQtGerman(qtGerman))
        QCoreApplication::installTranslator(&qtGerman);
    else
        qDebug("runMarivo, Qt's German translation (qtbase_de) not found");

    // a second instance on the same store would store every fix twice
    QLockFile instanceLock(QStringLiteral("db/marivo.lock"));
    if (!takeInstanceLock(instanceLock))
        return 1;

    const StoreOpening opening = createConnection();
    showStoreOpening(opening);
    if (!opening)
        return 1;

    auto window = std::make_unique<MainWindow>();
    const windowsettings::StartState start = windowsettings::restore(window.get());
    window->setWindowTitle(kVersionString + QStringLiteral(" loading...."));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    window->show();

    auto race = std::make_unique<Regatta>(window->trackClient(), start.eventId, start.taskId);
    window->setRegatta(race.get(), start.eventId, start.taskId);

    if (window->lookForUpdate() && !window->wasClosed())
        window->checkForUpdate();

    // for measuring the start-up: the first frame of the race drawn, then done
    if (qEnvironmentVariableIsSet("MARIVO_QUIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, &app, [&window] {
            window->karte()->viewport()->repaint();
            window->close();
        });
    }

    // a close during one of the waits above came before the event loop and its quit is lost
    const int result = window->wasClosed() ? 0 : app.exec();
    race.reset();
    window.reset();
    return result;
}
