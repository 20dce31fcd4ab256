#pragma once

#include <QString>

// Sent as User-Agent, shown in the title and compared by the update check.
inline const QString kVersionString = QStringLiteral("Marivo V 2.1.1 (16.05.2011)");
