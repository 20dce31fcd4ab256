#pragma once

class QApplication;

// Builds the application, opens the store, shows the main window with the remembered
// race and runs the event loop; returns the exit code.
int runMarivo(int argc, char** argv);
// The same with an application that already exists.
int runMarivo(QApplication& app);
