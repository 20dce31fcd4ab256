#pragma once

#include <QString>

class QTranslator;

// Qt's own German texts (dialog buttons, the file dialog): loads `qtbase_de` from `folder`,
// Qt's translations folder when empty, into `translator`. False when the file is missing or
// unreadable; the program then goes on with Qt's English texts.
bool loadQtGerman(QTranslator& translator, const QString& folder = QString());
