#pragma once

#include <QImage>
#include <QVector>

struct NamedImage;

// A review picture: the button icons enlarged and some strip cells tinted the way
// the map tints them, on a sea-coloured background.
QImage makeContactSheet(const QVector<NamedImage>& icons, const QImage& strip);
