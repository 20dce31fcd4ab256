/*
 * Carries the window's geometry, side panel and last race from one run to the next. save() writes
 * the names that restore() reads, so a name has to change in both.
 */
#include "ui/windowsettings.h"

#include "race/regatta.h"
#include "ui/mainwindow.h"

#include <QSettings>

namespace windowsettings {

StartState restore(MainWindow* window)
{
    QSettings settings(kOrganization, kApplication);
    const QVariant geometry = settings.value(QStringLiteral("geomMainwindow"));
    if (geometry.isValid())
        window->restoreGeometry(geometry.toByteArray());
    else
        window->setGeometry(50, 50, 738, 664);
    // The call toggles, so it counts on a window whose panel is still closed.
    if (settings.value(QStringLiteral("splitterOpen"), false).toBool())
        window->toggleLegende();
    StartState state;
    // On a first run the ids are the same as StartState's own defaults.
    state.eventId = settings.value(QStringLiteral("eventId"), 10).toInt();
    state.taskId = settings.value(QStringLiteral("taskId"), 88).toInt();
    return state;
}

void save(const MainWindow* window)
{
    QSettings settings(kOrganization, kApplication);
    settings.setValue(QStringLiteral("geomMainwindow"), window->saveGeometry());
    settings.setValue(QStringLiteral("splitterOpen"), window->legendeOpen());
    // Without a race, the ids stored earlier stay.
    if (const Regatta* race = window->regatta()) {
        settings.setValue(QStringLiteral("eventId"), race->eventId());
        settings.setValue(QStringLiteral("taskId"), race->taskId());
    }
}

} // namespace windowsettings
