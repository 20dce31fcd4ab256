#pragma once

#include <QString>

class MainWindow;

// Window geometry, side panel and last active race, kept in the per-user settings store.
namespace windowsettings {

inline const QString kOrganization = QStringLiteral("Marivo");
inline const QString kApplication = QStringLiteral("Marivo");

struct StartState {
    int eventId = 10;
    int taskId = 88;
};

// Restores geometry and panel state into the window; returns the remembered race ids.
StartState restore(MainWindow* window);
void save(const MainWindow* window);

} // namespace windowsettings
