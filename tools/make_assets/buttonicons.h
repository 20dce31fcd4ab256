#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// One image under img/ with the file name the main window loads it by.
struct NamedImage {
    QString fileName;
    QImage image;
};

constexpr int buttonIconSize = 32;

// The play, pause and network indicator buttons, all of one family.
QVector<NamedImage> makeButtonIcons();
