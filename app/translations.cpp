/*
 * Loads Qt's German texts into the caller's translator; installing it is left to the caller.
 */
#include "app/translations.h"

#include <QLibraryInfo>
#include <QTranslator>

bool loadQtGerman(QTranslator& translator, const QString& folder)
{
    const QString dir
        = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    return translator.load(QStringLiteral("qtbase_de"), dir);
}
