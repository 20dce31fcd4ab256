#pragma once

#include "ui/maphost.h"

#include "race/regatta.h"
#include "ui/racevideo.h"
#include "store/prefsstore.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

class Choosers;
class FleetFit;
class FleetLayer;
class FleetSearch;
class BoatCard;
class FreshnessLabel;
class MapLabels;
class QSpinBox;
class ViewMenu;
class RaceEditor;
class Following;
class GateItem;
class IconSelector;
class Karte;
class Polling;
class QCheckBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QUrl;
class Replay;
class Scheme;
class SidePanel;
class StandingsPanel;
class ChartsPanel;
class SplitsPanel;
class Ship;
class TrackClient;
struct RegattaEntry;

// The one top-level window: builds the widgets and wires the race model, the tracking
// client, the map and the fleet list to each other.
class MainWindow : public QMainWindow, public MapHost {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows this race model: reads the preferences, fills the race menu and activates the
    // race with these ids.
    void setRegatta(Regatta* race, int eventId, int taskId);
    Regatta* regatta() const { return m_regatta; }
    TrackClient* trackClient() const { return m_client; }

    // the parts, for start-up, the settings store and tests
    Karte* karte() const { return m_karte; }
    Scheme* scheme() const { return m_scheme; }
    IconSelector* iconSelector() const { return m_iconSelector; }
    Replay* replay() const { return m_replay; }
    Polling* polling() const { return m_polling; }
    RaceEditor* raceEditor() const { return m_raceEditor; }
    Following* following() const { return m_following; }
    ViewMenu* viewMenu() const { return m_viewMenu; }
    QMenu* viewMenuWidget() const { return m_viewMenuWidget; }
    FleetFit* fleetFit() const { return m_fleetFit; }
    FleetSearch* fleetSearch() const { return m_fleetSearch; }
    MapLabels* mapLabels() const { return m_mapLabels; }
    FleetLayer* fleetLayer() const { return m_fleetLayer; }
    BoatCard* boatCard() const { return m_boatCard; }
    QSpinBox* staleMinutesBox() const { return m_staleMinutesBox; }
    QSplitter* splitter() const { return m_splitter; }
    QTabWidget* tabs() const { return m_tabs; }
    SidePanel* sidePanel() const { return m_sidePanel; }
    QWidget* settingsPage() const { return m_settingsPage; }
    StandingsPanel* standingsPanel() const { return m_standingsPanel; }
    ChartsPanel* chartsPanel() const { return m_chartsPanel; }
    SplitsPanel* splitsPanel() const { return m_splitsPanel; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* raceMenu() const { return m_raceMenu; }
    QMenu* gateMenu() const { return m_gateMenu; }
    QLabel* lastQueryLabel() const { return m_lastQueryLabel; }
    QCheckBox* autoLoadBox() const { return m_autoLoadBox; }
    QCheckBox* loadMapsBox() const { return m_loadMapsBox; }
    QCheckBox* lookForUpdateBox() const { return m_lookForUpdateBox; }
    QCheckBox* completeTracksBox() const { return m_completeTracksBox; }
    QLabel* latLabel() const { return m_latLabel; }
    QLabel* lngLabel() const { return m_lngLabel; }
    QLabel* zoomLabel() const { return m_zoomLabel; }
    FreshnessLabel* freshnessLabel() const { return m_freshnessLabel; }

    // preferences (mirrors of the stored values)
    void loadPrefs();
    void applyAutoLoad(bool on);
    bool loadMaps() const { return m_loadMaps; }
    bool lookForUpdate() const { return m_lookForUpdate; }
    bool showCompleteTracks() const { return m_showCompleteTracks; }
    bool legendeOpen() const { return m_legendeOpen; }

    void updateTitle();
    void disableNetControls();
    void enableNetControls();
    void checkForUpdate();
    // How the update check opens the download page and ends the program (tests replace them).
    void setOpenBrowser(std::function<bool(const QUrl&)> open) { m_openBrowser = std::move(open); }
    void setExitProgram(std::function<void()> exit) { m_exitProgram = std::move(exit); }
    // Where "Rangliste exportieren..." writes; an empty answer cancels (tests replace it).
    void setExportPathChooser(std::function<QString()> choose) { m_chooseExportPath = std::move(choose); }
    // Where "Tracks exportieren (GPX)..." writes; an empty answer cancels (tests replace it).
    void setGpxPathChooser(std::function<QString()> choose) { m_chooseGpxPath = std::move(choose); }
    // What "Video exportieren..." renders, asked with the first and last fix of the race;
    // none cancels (tests replace it).
    void setVideoSettingsChooser(std::function<std::optional<VideoSettings>(int, int)> choose)
    {
        m_chooseVideoSettings = std::move(choose);
    }
    // Where "Video exportieren..." writes; an empty answer cancels (tests replace it).
    void setVideoPathChooser(std::function<QString()> choose) { m_chooseVideoPath = std::move(choose); }
    // Where "Ergebnisse exportieren..." and "Zwischenzeiten exportieren..." write, asked with
    // the dialog's title and a proposed file name; an empty answer cancels (tests replace it).
    void setCsvPathChooser(std::function<QString(const QString&, const QString&)> choose)
    {
        m_chooseCsvPath = std::move(choose);
    }
    // True once the window was closed; start-up then ends instead of entering its loop.
    bool wasClosed() const { return m_closed; }

    // MapHost
    bool mapDownloadsEnabled() const override { return m_loadMaps; }
    bool isAnimating() const override;

public slots:
    void setXYStatus(int x, int y, qreal lat, qreal lng, int zoom) override;
    void setZoomStatus(int zoom) override;
    void advanceFrame() override;
    void setNetLedOn() override;
    void setNetLedOff() override;
    void placeShips() override;
    void stopFollowing() override;
    void followShipAt(int x, int y) override;

    void toggleLegende();
    void getData();
    void quit();
    void aboutOsm();
    void toggleLoadMaps();
    void toggleAutoLoad();
    void toggleShowCompleteTracks();
    void toggleLookForUpdate();
    void exportStandings();
    void exportResults();
    void exportSplits();
    void exportGpx();
    void exportVideo();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // the old file stays when the new one cannot be written
    void writeCsvExport(const QString& path, const QByteArray& csv, const QString& title);
    void buildSettingsPage();
    void buildReplayBar(class QVBoxLayout* layout);
    void buildStatusBar();
    void buildMenus();
    void connectFleetList();
    void connectRegatta();
    void storeSwitch(prefsstore::Pref pref, bool on);
    void settingNotStored(const QString& reason);
    void focusMap();
    // Draws the race's course as gate items on the map, replacing the old ones.
    void showGates(const QList<GateSpec>& course);
    void showShips(int minimum, int maximum);
    void raceActivated(RegattaEntry* entry);
    void storeDamaged(const QString& error);
    void buildViewParts();
    void connectViewParts();

    TrackClient* m_client = nullptr;
    QPointer<Regatta> m_regatta;
    Polling* m_polling = nullptr;
    Replay* m_replay = nullptr;
    Following* m_following = nullptr;
    Choosers* m_choosers = nullptr;
    ViewMenu* m_viewMenu = nullptr;
    FleetFit* m_fleetFit = nullptr;
    FleetSearch* m_fleetSearch = nullptr;
    MapLabels* m_mapLabels = nullptr;
    FleetLayer* m_fleetLayer = nullptr; // owned by the scene
    BoatCard* m_boatCard = nullptr;
    QList<GateItem*> m_gates; // the active race's, owned
    RaceEditor* m_raceEditor = nullptr;

    bool m_loadMaps = false;
    bool m_showCompleteTracks = false;
    bool m_lookForUpdate = true;
    bool m_legendeOpen = false;
    bool m_closed = false;
    std::function<bool(const QUrl&)> m_openBrowser;
    std::function<void()> m_exitProgram;
    std::function<QString()> m_chooseExportPath;
    std::function<QString()> m_chooseGpxPath;
    std::function<QString()> m_chooseVideoPath;
    std::function<std::optional<VideoSettings>(int, int)> m_chooseVideoSettings;
    std::function<QString(const QString&, const QString&)> m_chooseCsvPath;

    QSplitter* m_splitter = nullptr;
    Scheme* m_scheme = nullptr;
    Karte* m_karte = nullptr;
    QTabWidget* m_tabs = nullptr;
    SidePanel* m_sidePanel = nullptr;
    IconSelector* m_iconSelector = nullptr;
    QWidget* m_settingsPage = nullptr;
    StandingsPanel* m_standingsPanel = nullptr;
    ChartsPanel* m_chartsPanel = nullptr;
    SplitsPanel* m_splitsPanel = nullptr;
    QLabel* m_lastQueryLabel = nullptr;
    QCheckBox* m_autoLoadBox = nullptr;
    QCheckBox* m_loadMapsBox = nullptr;
    QCheckBox* m_lookForUpdateBox = nullptr;
    QCheckBox* m_completeTracksBox = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_raceMenu = nullptr;
    QMenu* m_gateMenu = nullptr;
    QMenu* m_viewMenuWidget = nullptr;
    QSpinBox* m_staleMinutesBox = nullptr;
    QAction* m_captureAction = nullptr;
    QLabel* m_latLabel = nullptr;
    QLabel* m_lngLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    FreshnessLabel* m_freshnessLabel = nullptr;
};
