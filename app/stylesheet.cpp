/*
 * Reads a whole style sheet into text; Latin-1 gives every byte a character, so decoding cannot
 * fail.
 */
#include "app/stylesheet.h"

#include <QFile>

QString readStyleSheet(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes);
}
