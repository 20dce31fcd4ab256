#pragma once

#include <QString>

class QMenu;

// The keys of the window, as one text to read.
QString shortcutsText();
// Version, licences and the sources of the program and its data.
QString aboutText();
// "Tastenkürzel" and "Über Marivo" at the end of the help menu; each shows its text in a box.
void addHelpEntries(QMenu* help);
