#pragma once

#include "map/maphost.h"
#include "ui/treeshipitem.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QNetworkReply>
#include <QSqlQuery>
#include <functional>

class GateItem;
class IconSelector;
class Karte;
class QCheckBox;
class QLabel;
class QMenu;
class QNetworkAccessManager;
class QNetworkRequest;
class QUrl;
class QPushButton;
class QSlider;
class QSplitter;
class QTabWidget;
class QTimer;
class Regatta;
class Scheme;
class Ship;
struct RegattaEntry;

// The one top-level window and the hub through which the parts reach each other.
class MainWindow : public QMainWindow, public MapHost {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // preferences (mirrors of the stored values)
    void applyAutoLoad(bool on);

    // race and gate menus
    void fillRaceMenu(const QList<RegattaEntry*>& raceList, int eventId, int taskId);
    void fillGateMenu(const QList<GateItem*>& gateItems);
    void addRaceAction(const QString& name);
    void addGateAction(const QString& name);
    void updateTitle();

    // replay
    void setTimeRange(int minimum, int maximum);
    void stopAnimation();
    bool captureFrame(int t);

    // boats on the map (called by the map view)
    bool mapDownloadsEnabled() const override { return loadMaps; }
    bool isAnimating() const override { return animating; }

    // tracking server
    bool isServerUp();
    bool newVersionAvailable();
    void checkForUpdate();
    void disableNetControls();
    void enableNetControls();
    // Runs a nested event loop until `reply` was handled, or the window closed.
    void waitForReply(QNetworkReply* reply);
    // True once the window was closed; start-up then ends instead of entering its loop.
    bool wasClosed() const { return m_closed; }
    // What the reply handler does with a good answer; `address` is where it came from.
    void handleAnswer(const QUrl& address, const QNetworkRequest& request, const QByteArray& body);
    // Ships of the active race, empty when no race is loaded.
    QList<Ship*> fleet() const;

    Regatta* regatta = nullptr;
    QList<RegattaEntry*> races;
    QList<GateItem*> gates;

    bool loadMaps = false;
    bool autoLoad = false;
    bool showCompleteTracks = false;
    bool lookForUpdate = true;
    int pollMinutes = 5;
    bool capturing = false;
    bool animating = false;
    bool legendOpen = false;

    // tracking-server client state
    QNetworkAccessManager* manager = nullptr;
    bool gettingData = false;
    int netLoadCount = 0;
    bool connected = false;
    bool updateAvailable = false;
    bool loadingFleet = false; // a race is being (re)built; guards re-entry from nested waits
    // how the update check opens the download page and ends the program (tests replace them)
    std::function<bool(const QUrl&)> openBrowser;
    std::function<void()> exitProgram;

    QTimer* animTimer = nullptr;
    QTimer* pollTimer = nullptr;
    QIcon playIcon, pauseIcon, idleIcon, loadIcon, idleAutoIcon, loadAutoIcon;
    QSqlQuery showFollowQuery;
    QSqlQuery unfollowAllQuery;
    QSqlQuery followQuery;

    // widgets
    QSplitter* splitter = nullptr;
    Scheme* scheme = nullptr;
    Karte* karte = nullptr;
    QTabWidget* tabs = nullptr;
    IconSelector* iconSelector = nullptr;
    QWidget* settingsPage = nullptr;
    QLabel* lastQueryLabel = nullptr;
    QCheckBox* autoLoadBox = nullptr;
    QCheckBox* loadMapsBox = nullptr;
    QCheckBox* lookForUpdateBox = nullptr;
    QCheckBox* completeTracksBox = nullptr;
    QLabel* clockLabel = nullptr;
    QPushButton* playButton = nullptr;
    QSlider* timeSlider = nullptr;
    QLabel* spacerLabel = nullptr;
    QPushButton* loadButton = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* raceMenu = nullptr;
    QMenu* gateMenu = nullptr;
    QAction* captureAction = nullptr;
    QLabel* attributionLabel = nullptr;
    QLabel* latLabel = nullptr;
    QLabel* lngLabel = nullptr;
    QLabel* zoomLabel = nullptr;

public slots:
    void setXYStatus(int x, int y, qreal lat, qreal lng, int zoom) override;
    void setZoomStatus(int zoom) override;
    void chooseRace();
    void chooseGate();
    void setUhrzeit(int tstamp);
    void captureOnOff();
    void animOnOff();
    void advanceFrame() override;
    void toggleLegende();
    void checkship(TreeShipItem* item);
    void shiponoff(TreeShipItem* item, bool on);
    void getData();
    void setNetLedOn() override;
    void setNetLedOff() override;
    void quit();
    void aboutOsm();
    void toggleLoadMaps();
    void toggleAutoLoad();
    void toggleShowCompleteTracks();
    void toggleLookForUpdate();
    void handleNetworkData(QNetworkReply* reply);

    void placeShips() override;
    void stopFollowing() override;
    void followShipAt(int x, int y) override;

signals:
    void closing();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildSettingsPage();
    void buildReplayBar(class QVBoxLayout* layout);
    void buildStatusBar();
    void buildMenus();
    void connectFleetList();
    void selectFleetRow(Ship* ship);
    void storeFollow(Ship* ship);
    void focusMap();
    Ship* boatForAnswer(const QNetworkRequest& request) const;
    void storePositionAnswer(const QNetworkRequest& request, const QByteArray& body);
    void storeFleetAnswer(const QNetworkRequest& request, const QByteArray& body);

    bool m_captureErrorShown = false;
    bool m_closed = false;
};
