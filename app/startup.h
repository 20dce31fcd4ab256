#pragma once

class QApplication;
class QLockFile;

// Builds the application, opens the store, shows the main window with the remembered
// race and runs the event loop; returns the exit code.
int runMarivo(int argc, char** argv);
// The same with an application that already exists.
int runMarivo(QApplication& app);

// One instance per working directory: takes the lock beside the store, or says that another
// instance holds it and returns false.
bool takeInstanceLock(QLockFile& lock);
