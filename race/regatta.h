#pragma once

#include <QList>
#include <QString>

class MainWindow;
class Ship;

// One row of the race catalogue.
struct RegattaEntry {
    int id = 0;
    int eventId = 0;
    int taskId = 0;
    QString name;
    int von = 0; // Unix seconds
    int bis = 0;
    bool showCompleteTracks = false;
};

// The catalogue in start order; filled once, lives until the program ends.
extern QList<RegattaEntry*> regattaList;
// The one main window, reached by the race model and the server client.
extern MainWindow* mainWindow;

// The race model: catalogue, active race and its fleet.
class Regatta {
public:
    Regatta(MainWindow* window, int taskId, int eventId);
    ~Regatta();

    void loadRegattas();
    void loadPrefs();
    void selectRegatta(RegattaEntry* entry);
    void updateShips();

    void buildGates(int eventId, int taskId);
    void placeGates();

    void loadShips(int eventId, int taskId, int von, bool showCompleteTracks);
    int loadShipsDB(int regattaId);
    bool loadShipPosDB(Ship* ship);

    void loadShipsNewPos();
    void requestShipPos(Ship* boat, int index, int since);

    MainWindow* window = nullptr;
    int id = 0;
    int eventId = 0;
    int taskId = 0;
    QString name;
    int von = 0;
    int bis = 0;
    QList<Ship*> ships;

private:
    void deleteShips();
    // While the fleet loads, the per-boat update waits for the end of the load.
    bool m_deferUpdates = false;
    int m_deferredUpdates = 0;
};

// Current Unix time in whole seconds.
int nowSeconds();
