#include "app/startup.h"

#include "app/stylesheet.h"
#include "app/version.h"
#include "race/regatta.h"
#include "store/database.h"
#include "ui/mainwindow.h"
#include "ui/windowsettings.h"

#include <QApplication>
#include <QFile>
#include <memory>

int runMarivo(int argc, char** argv)
{
    QApplication app(argc, argv);
    return runMarivo(app);
}

int runMarivo(QApplication& app)
{
    QFile styleFile(QStringLiteral("css/marivo.qss"));
    app.setStyleSheet(readStyleSheet(styleFile));

    if (!createConnection())
        return 1;

    auto window = std::make_unique<MainWindow>();
    const windowsettings::StartState start = windowsettings::restore(window.get());
    window->setWindowTitle(kVersionString + QStringLiteral(" loading...."));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    window->show();

    auto race = std::make_unique<Regatta>(window->trackClient(), start.taskId, start.eventId);
    window->setRegatta(race.get(), start.taskId, start.eventId);

    if (window->lookForUpdate() && !window->wasClosed())
        window->checkForUpdate();

    // a close during one of the waits above came before the event loop and its quit is lost
    const int result = window->wasClosed() ? 0 : app.exec();
    race.reset();
    window.reset();
    return result;
}
