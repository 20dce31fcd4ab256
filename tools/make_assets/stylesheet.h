#pragma once

#include <QByteArray>

// The application style sheet; plain ASCII because the program reads it as Latin-1.
QByteArray styleSheetText();
