/*
 * Builds the map window with its side panel, replay bar, status bar and menus, and connects the
 * parts so that they work on one race. The constructor makes and wires what needs no race;
 * setRegatta then hands the race to the parts that show or fetch it, connects its signals and
 * fills the race menu. The replay slider is the shared clock: loaded positions move it to their
 * newest time, its changes drive the side panels, and the table exports read it. Switches on the
 * settings page take effect and are stored when clicked, and failures surface in the status bar or
 * in a message box.
 */
#include "ui/mainwindow.h"

#include "app/config.h"
#include "app/notify.h"
#include "app/version.h"
#include "net/trackclient.h"
#include "ui/gateitem.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "race/timetext.h"
#include "race/gpxexport.h"
#include "race/standingscsv.h"
#include "store/database.h"
#include "store/prefsstore.h"
#include "store/safefile.h"
#include "ui/boatcard.h"
#include "ui/choosers.h"
#include "ui/fleetfit.h"
#include "ui/fleetlayer.h"
#include "ui/fleetsearch.h"
#include "ui/freshnesslabel.h"
#include "ui/raceeditor.h"
#include "ui/following.h"
#include "ui/helpmenu.h"
#include "ui/iconselector.h"
#include "ui/karte.h"
#include "ui/maplabels.h"
#include "ui/polling.h"
#include "ui/replay.h"
#include "ui/scheme.h"
#include "ui/sidepanel.h"
#include "ui/standingspanel.h"
#include "ui/chartspanel.h"
#include "ui/splitspanel.h"
#include "ui/storenotice.h"
#include "race/resultscsv.h"
#include "ui/videodialog.h"
#include "ui/videoprogress.h"
#include "ui/viewmenu.h"
#include "ui/windowsettings.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QComboBox>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {
// opening the side panel never narrows the map below this, nor below two fifths
constexpr int kMapMinWidth = 480;
} // namespace

// The order of construction matters, because later parts receive pointers to earlier ones: the
// settings page exists before it becomes a tab, the map before Replay, Replay before Following and
// the replay bar, and the menus before Choosers. The signal connections follow the builders since
// they use m_captureAction and m_freshnessLabel, which buildMenus and buildStatusBar create.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_client(new TrackClient(this))
{
    m_openBrowser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    m_exitProgram = [] { std::exit(0); };
    // File dialogs, the browser and the program's exit are reached through stored functions that
    // the export methods and checkForUpdate call later. A cancelled file dialog returns an empty
    // string, and every export takes an empty path as the sign to stop without a message.
    m_chooseExportPath = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Rangliste exportieren"),
                                            QStringLiteral("rangliste.csv"),
                                            QStringLiteral("CSV-Dateien (*.csv)"));
    };
    m_chooseGpxPath = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Tracks exportieren (GPX)"),
                                            QStringLiteral("tracks.gpx"),
                                            QStringLiteral("GPX-Dateien (*.gpx)"));
    };
    m_chooseCsvPath = [this](const QString& title, const QString& name) {
        return QFileDialog::getSaveFileName(this, title, name,
                                            QStringLiteral("CSV-Dateien (*.csv)"));
    };
    // A cancelled dialog gives nullopt, which cannot be mistaken for settings left at their
    // defaults; exportVideo then ends before it asks for a path.
    m_chooseVideoSettings = [this](int first, int last) -> std::optional<VideoSettings> {
        VideoDialog dialog(first, last, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.settings();
    };
    m_chooseVideoPath = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Video exportieren"),
                                            QStringLiteral("regatta.mp4"),
                                            QStringLiteral("MP4-Videos (*.mp4)"));
    };

    m_scheme = new Scheme(this);
    // every boat moves on every replay step and clicks are the view's, so an index only costs
    m_scheme->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_scheme->setSceneRect(0, 0, 1000, 1000);
    m_fleetLayer = new FleetLayer;
    // The scene owns the layer from here on and deletes it, which is why the destructor leaves
    // this one item in place.
    m_scheme->addItem(m_fleetLayer);
    m_karte = new Karte(m_scheme, this);
    m_karte->centerOn(0, 0);
    m_karte->latitude = 42.986766;
    m_karte->longitude = 16.0203;
    m_karte->setZoom(10);

    buildSettingsPage();

    m_iconSelector = new IconSelector(this);
    m_tabs = new QTabWidget;
    m_standingsPanel = new StandingsPanel;
    // The order of these addTab calls has to match the five short titles given to the side panel
    // further down: Teilnehmer goes with Boote, Rangliste with Rang, and so on to Einstellungen
    // with Optionen. A tab added or moved here needs the same change there.
    m_tabs->addTab(m_iconSelector, QStringLiteral("Teilnehmer"));
    m_tabs->addTab(m_standingsPanel, QStringLiteral("Rangliste"));
    m_splitsPanel = new SplitsPanel;
    m_tabs->addTab(m_splitsPanel, QStringLiteral("Zwischenzeiten"));
    m_chartsPanel = new ChartsPanel;
    m_tabs->addTab(m_chartsPanel, QStringLiteral("Diagramme"));
    m_tabs->addTab(m_settingsPage, QStringLiteral("Einstellungen"));
    // a narrow panel shortens the tab titles instead of hiding tabs behind scroll arrows
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideRight);
    // The tooltips keep the full titles readable once a title is elided, so this loop has to run
    // after the last addTab.
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        m_tabs->setTabToolTip(tab, m_tabs->tabText(tab));
    // without this the splitter keeps the panel at its content width instead of a strip
    m_tabs->setMinimumWidth(1);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setMinimumWidth(25);
    m_splitter->addWidget(m_karte);
    m_sidePanel = new SidePanel(m_tabs);
    // whole words in a narrow panel, rather than "R…"
    m_sidePanel->setShortTitles({ QStringLiteral("Boote"), QStringLiteral("Rang"),
                                  QStringLiteral("Zeiten"), QStringLiteral("Grafik"),
                                  QStringLiteral("Optionen") });
    connect(m_sidePanel, &SidePanel::toggleRequested, this, &MainWindow::toggleLegende);
    m_splitter->addWidget(m_sidePanel);
    m_splitter->setCollapsible(1, false);
    // The window starts with the panel closed to a strip. The flag set next must agree with these
    // sizes, because toggleLegende goes by the flag and does not measure the splitter.
    m_splitter->setSizes({ width(), 25 });
    m_legendeOpen = false;

    // These three are made after the map and the fleet list they work on. Following comes last as
    // it also takes the Replay object.
    m_polling = new Polling(m_client, this);
    m_replay = new Replay(m_karte, this);
    m_following = new Following(m_karte, m_fleetLayer, m_iconSelector, m_replay, this);

    auto* layout = new QVBoxLayout;
    layout->addWidget(m_splitter);
    buildReplayBar(layout);

    auto* central = new QWidget;
    central->setLayout(layout);
    setCentralWidget(central);

    buildStatusBar();
    buildMenus();
    m_choosers = new Choosers(m_raceMenu, m_gateMenu, m_karte, m_replay, this);
    buildViewParts();
    m_raceEditor = new RaceEditor(m_choosers, m_client, this);
    m_choosers->setRaceMenuHead(m_raceEditor->actions());

    connect(m_replay, &Replay::focusMapRequested, this, &MainWindow::focusMap);
    connect(m_replay, &Replay::message, this,
            [this](const QString& text) { statusBar()->showMessage(text, 10000); });
    // The menu entry follows a capture that Replay starts or ends on its own. setChecked does not
    // emit triggered, so this cannot call captureOnOff again.
    connect(m_replay, &Replay::captureChanged, m_captureAction, &QAction::setChecked);
    connect(m_following, &Following::focusMapRequested, this, &MainWindow::focusMap);
    connect(m_following, &Following::followChanged, m_chartsPanel, &ChartsPanel::fleetChanged);
    connect(m_following, &Following::choiceNotStored, this, [this](const QString& reason) {
        statusBar()->showMessage(QStringLiteral("Auswahl nicht gespeichert: %1").arg(reason),
                                 10000);
    });
    connect(m_polling, &Polling::cycleStarted, this, &MainWindow::focusMap);
    connect(m_choosers, &Choosers::raceActivated, this, &MainWindow::raceActivated);
    connect(m_replay->timeSlider(), &QSlider::valueChanged, m_chartsPanel,
            &ChartsPanel::setReplayTime);
    // A click in the chart moves only the slider; the chart, the standings and the splits then
    // learn the new time from valueChanged. The loop ends by itself because QSlider emits
    // valueChanged only when the value really changes.
    connect(m_chartsPanel, &ChartsPanel::timeClicked, m_replay->timeSlider(), &QSlider::setValue);
    connect(m_client, &TrackClient::positionsStored, this, [this] {
        m_lastQueryLabel->setText(localTimeText(QDateTime::currentSecsSinceEpoch(),
                                                QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    });
    connect(m_client, &TrackClient::positionsStored, m_freshnessLabel,
            &FreshnessLabel::positionsReceived);
    connect(m_choosers, &Choosers::raceActivated, m_freshnessLabel, &FreshnessLabel::raceChosen);
    connect(m_client, &TrackClient::positionsNotStored, this, [this](const QString& reason) {
        statusBar()->showMessage(QStringLiteral("Positionen nicht gespeichert: %1").arg(reason),
                                 10000);
    });
    // Unlike the other storage messages this one has no timeout. It stays until fleetStored
    // removes it or another message takes its place.
    connect(m_client, &TrackClient::fleetNotStored, this, [this](const QString& reason) {
        statusBar()->showMessage(
            QStringLiteral("Flotte nicht gespeichert, nächster Versuch beim nächsten Abruf: %1")
                .arg(reason));
    });
    connect(m_client, &TrackClient::fleetStored, this, [this] {
        // Only the fleet warning is cleared, so a message that has replaced it meanwhile stays
        // readable. The prefix tested here must remain the beginning of the text shown on
        // fleetNotStored, or the warning would never go away.
        if (statusBar()->currentMessage().startsWith(QStringLiteral("Flotte nicht gespeichert")))
            statusBar()->clearMessage();
    });
    connectFleetList();
    connect(m_replay->timeSlider(), &QSlider::valueChanged, m_standingsPanel,
            &StandingsPanel::setTime);
    connect(m_standingsPanel, &StandingsPanel::shipClicked, m_following, &Following::followShip);
    connect(m_replay->timeSlider(), &QSlider::valueChanged, m_splitsPanel, &SplitsPanel::setTime);
    connect(m_splitsPanel, &SplitsPanel::shipClicked, m_following, &Following::followShip);
    connect(m_raceEditor, &RaceEditor::ratingsImported, m_standingsPanel,
            &StandingsPanel::reloadRatings);
}

// The gates are owned by this window and are deleted first, which also takes them out of the
// scene. The scene itself is a child of the window and dies later, in the base class destructor,
// and would then delete whatever items it still held.
MainWindow::~MainWindow()
{
    qDeleteAll(m_gates);
    // other items belong to their makers; detach them before the scene goes
    if (m_scheme) {
        // items() returns a list of its own, so removing items from the scene does not disturb the
        // loop. removeItem also gives ownership back, which keeps the scene from deleting items a
        // second time.
        for (QGraphicsItem* item : m_scheme->items()) {
            if (item != m_fleetLayer)
                m_scheme->removeItem(item);
        }
    }
}

// The race is not owned here and must outlive its use by these parts. Its pointer is handed round
// and its signals are connected before the race menu is filled, so whatever the filling sets off
// finds every part ready. Each call adds new connections; calling twice with the same race would
// deliver its signals twice.
void MainWindow::setRegatta(Regatta* race, int eventId, int taskId)
{
    m_regatta = race;
    m_fleetLayer->setRegatta(race);
    m_polling->setRegatta(race);
    m_replay->setRegatta(race);
    m_following->setRegatta(race);
    m_choosers->setRegatta(race);
    m_raceEditor->setRegatta(race);
    m_standingsPanel->setRegatta(race);
    m_splitsPanel->setRegatta(race);
    m_chartsPanel->setRegatta(race);
    m_freshnessLabel->setRegatta(race);
    connectRegatta();
    connectViewParts();
    loadPrefs();
    // eventId and taskId name the race the menu is filled for. The title is refreshed afterwards,
    // when the race's name may have changed.
    m_choosers->fillRaceMenu(race->catalogue().races(), eventId, taskId);
    updateTitle();
}

// Qt runs directly connected slots in the order they were connected, and that order counts here.
// On gatesChanged the map's gates are replaced before the panels hear of the course, and on
// shipsUpdated showShips has moved the slider to the newest time before the panels' fleetChanged
// runs.
void MainWindow::connectRegatta()
{
    connect(m_regatta, &Regatta::fleetCleared, m_iconSelector, &IconSelector::clearFleet);
    connect(m_regatta, &Regatta::gatesChanged, this, &MainWindow::showGates);
    connect(m_regatta, &Regatta::classGroupLoaded, m_iconSelector, &IconSelector::addClassGroup);
    connect(m_regatta, &Regatta::fleetLoaded, m_iconSelector, &IconSelector::finishLoading);
    connect(m_regatta, &Regatta::shipsUpdated, this, &MainWindow::showShips);
    connect(m_regatta, &Regatta::shipsUpdated, m_freshnessLabel, &FreshnessLabel::refresh);
    connect(m_regatta, &Regatta::shipsUpdated, m_standingsPanel, &StandingsPanel::fleetChanged);
    connect(m_regatta, &Regatta::gatesChanged, m_standingsPanel, &StandingsPanel::courseChanged);
    connect(m_regatta, &Regatta::shipsUpdated, m_splitsPanel, &SplitsPanel::fleetChanged);
    connect(m_regatta, &Regatta::gatesChanged, m_splitsPanel, &SplitsPanel::courseChanged);
    connect(m_regatta, &Regatta::shipsUpdated, m_chartsPanel, &ChartsPanel::fleetChanged);
    connect(m_regatta, &Regatta::gatesChanged, m_chartsPanel, &ChartsPanel::courseChanged);
    connect(m_regatta, &Regatta::updateDone, m_polling, &Polling::setNetLedOff);
    // after the load that met the damage has finished, never inside it
    connect(m_regatta, &Regatta::storeDamaged, this, &MainWindow::storeDamaged,
            Qt::QueuedConnection);
    // A race that is over switches off the fetch button and automatic loading. This is connected
    // ahead of Polling::raceOpened, so the controls are already in their final state when Polling
    // hears of the same activation.
    connect(m_regatta, &Regatta::activated, this, [this](bool over) {
        if (over)
            disableNetControls();
        else
            enableNetControls();
    });
    connect(m_regatta, &Regatta::fleetCleared, m_polling, &Polling::raceOpening);
    connect(m_regatta, &Regatta::activated, m_polling, &Polling::raceOpened);
}

// Replaces all gates with items made from the new course; an empty course leaves the map and the
// menu without gates. Between the deletion and the next assignment m_gates holds dead pointers, so
// nothing that reads the list may be put between those two lines.
void MainWindow::showGates(const QList<GateSpec>& course)
{
    // the map and the menu drop their copies before the items go
    m_karte->setGates({});
    m_choosers->fillGateMenu({});
    qDeleteAll(m_gates);
    m_gates = makeGateItems(course);
    m_karte->setGates(m_gates);
    m_choosers->fillGateMenu(m_gates);
    for (GateItem* gate : std::as_const(m_gates)) {
        // The gate gets its place from the map's current view before it enters the scene, so it
        // does not first show up at the scene's origin.
        gate->placeOnMap(m_karte);
        m_scheme->addItem(gate);
    }
}

// Sets the replay range to the loaded positions and jumps to the newest. The range comes first,
// since a slider clamps its value to its range and would cut a later maximum down to the old end.
void MainWindow::showShips(int minimum, int maximum)
{
    m_replay->setTimeRange(minimum, maximum);
    // Called directly because setValue emits nothing when the slider already stands at the
    // maximum, and the display would then miss newly loaded positions.
    m_replay->setUhrzeit(maximum);
    m_replay->timeSlider()->setValue(maximum);
}

// Asks whether to put the damaged database aside and start a new one. No is the default button,
// and any answer but Yes leaves the file and the loaded race as they are. The message box runs its
// own event loop, one more reason why this must not start in the middle of a load.
void MainWindow::storeDamaged(const QString& error)
{
    Message question;
    question.icon = QMessageBox::Warning;
    question.title = QStringLiteral("Datenbank beschädigt");
    question.text = QStringLiteral("Beim Lesen der Datenbank db/marivo.db ist ein Fehler "
                                   "aufgetreten:\n%1")
                        .arg(error);
    question.informativeText = QStringLiteral(
        "Soll die beschädigte Datei beiseitegelegt und eine neue Datenbank angelegt werden? "
        "Die Regatta wird dann neu vom Server geholt.");
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::No;
    question.buttonTexts = { { QMessageBox::Yes, QStringLiteral("Ja") },
                             { QMessageBox::No, QStringLiteral("Nein") } };
    if (notify::show(question) != QMessageBox::Yes) {
        statusBar()->showMessage(
            QStringLiteral("Datenbank beschädigt: es wurde nur gelesen, was lesbar war"));
        return;
    }
    if (!m_regatta)
        return;
    // Both ids are taken before the store is replaced and the catalogue reloaded, so that the
    // refilled menu can be asked for the race that was open.
    const int eventId = m_regatta->eventId();
    const int taskId = m_regatta->taskId();
    StoreOpening reopened;
    const QString aside = setAsideDamagedStore(&reopened);
    // Reported before the result is looked at, so the user learns how opening the store went
    // whether or not the damaged file could be moved.
    showStoreOpening(reopened);
    if (aside.isEmpty()) {
        statusBar()->showMessage(
            QStringLiteral("Die beschädigte Datenbank konnte nicht beiseitegelegt werden"));
        return;
    }
    statusBar()->showMessage(QStringLiteral("Beschädigte Datenbank gesichert als %1").arg(aside));
    // From here on the race list comes from the new database. The menu is emptied before it is
    // filled again, otherwise the old entries would stand beside the new ones.
    m_regatta->reloadCatalogue();
    m_raceMenu->clear();
    m_choosers->fillRaceMenu(m_regatta->catalogue().races(), eventId, taskId);
    updateTitle();
}

// Takes over the setting stored with the chosen race. setChecked does not emit clicked, so
// toggleShowCompleteTracks does not run and nothing is written back.
void MainWindow::raceActivated(RegattaEntry* entry)
{
    m_showCompleteTracks = entry->showCompleteTracks;
    m_completeTracksBox->setChecked(m_showCompleteTracks);
    updateTitle();
}

// Reads the stored preferences into the members, check boxes and Polling. A preference that is not
// stored reads as empty and leaves the current setting alone; only the poll interval has a
// fallback here. The boxes are set by code, not clicked, so loading stores nothing.
void MainWindow::loadPrefs()
{
    using prefsstore::Pref;
    if (const auto loadMaps = prefsstore::read(Pref::LoadMaps)) {
        m_loadMaps = *loadMaps == 1;
        m_loadMapsBox->setChecked(m_loadMaps);
        // the view was built before the preference was known and holds placeholders
        if (m_loadMaps)
            m_karte->retryMissingTiles();
    }
    // an interval below one minute would poll without pause
    const auto interval = prefsstore::read(Pref::LoadInterval);
    if (const auto autoLoad = prefsstore::read(Pref::AutoLoad))
        applyAutoLoad(*autoLoad == 1);
    if (const auto lookForUpdate = prefsstore::read(Pref::LookForUpdate)) {
        m_lookForUpdate = *lookForUpdate == 1;
        m_lookForUpdateBox->setChecked(m_lookForUpdate);
    }
    // With no stored interval the result is 5 minutes; a stored 0 or -3 becomes 1, and a stored 10
    // stays 10.
    m_polling->setPollMinutes(interval ? std::max(1, *interval) : 5);
}

// Creates the switches that loadPrefs, raceActivated and buildViewParts use later, so it has to
// run before them. The page gets its parent when the constructor adds it as a tab.
void MainWindow::buildSettingsPage()
{
    m_lastQueryLabel = new QLabel(QStringLiteral("--.--.---- --:--"));
    QFont font(QStringLiteral("Arial"), 9);
    font.setWeight(QFont::Bold);
    m_lastQueryLabel->setFont(font);

    m_autoLoadBox = new QCheckBox;
    m_loadMapsBox = new QCheckBox;
    m_lookForUpdateBox = new QCheckBox;
    m_completeTracksBox = new QCheckBox;
    // The switches are connected to clicked rather than toggled. Only the user's clicks reach the
    // slots that store a setting, while setChecked elsewhere can update a box without side
    // effects.
    connect(m_loadMapsBox, &QCheckBox::clicked, this, &MainWindow::toggleLoadMaps);
    connect(m_autoLoadBox, &QCheckBox::clicked, this, &MainWindow::toggleAutoLoad);
    connect(m_lookForUpdateBox, &QCheckBox::clicked, this, &MainWindow::toggleLookForUpdate);
    connect(m_completeTracksBox, &QCheckBox::clicked, this, &MainWindow::toggleShowCompleteTracks);
    m_loadMapsBox->setChecked(m_loadMaps);
    m_autoLoadBox->setChecked(false);
    m_lookForUpdateBox->setChecked(m_lookForUpdate);
    m_completeTracksBox->setChecked(m_showCompleteTracks);

    // The panel opens at a third of the window, so texts wrap instead of being cut off: the
    // check box comes first and its text fills the rest of the row.
    const auto wrapped = [](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        label->setBuddy(buddy);
        return label;
    };
    const auto addSwitch = [&wrapped](QFormLayout* form, const QString& text, QCheckBox* box) {
        form->addRow(box, wrapped(text, box));
    };
    auto* network = new QGroupBox(tr("Netzwerk"));
    auto* networkForm = new QFormLayout(network);
    networkForm->addRow(wrapped(QStringLiteral("Letzte Abfrage der Positionsdaten"), m_lastQueryLabel));
    networkForm->addRow(m_lastQueryLabel);
    addSwitch(networkForm, QStringLiteral("Positionsdaten automatisch herunterladen"), m_autoLoadBox);
    addSwitch(networkForm, QStringLiteral("Fehlende Karten automatisch herunterladen"), m_loadMapsBox);
    addSwitch(networkForm, QStringLiteral("Beim Start nach Programmupdates suchen"),
              m_lookForUpdateBox);

    auto* boats = new QGroupBox(tr("Boote"));
    auto* boatsForm = new QFormLayout(boats);
    addSwitch(boatsForm, QStringLiteral("Komplette Tracks anzeigen"), m_completeTracksBox);
    // Only created and placed here; its range, value and connections follow in buildViewParts,
    // once Replay and the standings exist to receive the value.
    m_staleMinutesBox = new QSpinBox;
    boatsForm->addRow(m_staleMinutesBox,
                      wrapped(QStringLiteral("Boote ohne neue Position seit so vielen Minuten "
                                             "hohl zeichnen"),
                              m_staleMinutesBox));

    m_settingsPage = new QWidget;
    auto* form = new QFormLayout(m_settingsPage);
    form->addRow(network);
    form->addRow(boats);
}

// The controls are made by Replay and Polling, which must exist by now. This method only arranges
// them and sends the fetch button's click through getData.
void MainWindow::buildReplayBar(QVBoxLayout* layout)
{
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_replay->clockLabel(), 0);
    bar->addWidget(m_replay->playButton(), 0);
    bar->addWidget(m_replay->speedBox(), 0);
    bar->addWidget(m_replay->timeSlider(), 0);
    bar->addWidget(new QLabel, 0);
    bar->addWidget(m_polling->button(), 0);
    connect(m_polling->button(), &QPushButton::clicked, this, &MainWindow::getData);
    layout->addLayout(bar);
}

void MainWindow::buildStatusBar()
{
    m_latLabel = new QLabel(QStringLiteral("Lat:"));
    m_latLabel->setMinimumSize(m_latLabel->sizeHint());
    m_lngLabel = new QLabel(QStringLiteral("Lng:"));
    m_lngLabel->setIndent(3);
    m_zoomLabel = new QLabel(QStringLiteral("Zoom:"));
    m_zoomLabel->setIndent(5);
    statusBar()->addWidget(m_latLabel, 0);
    statusBar()->addWidget(m_lngLabel, 0);
    statusBar()->addWidget(m_zoomLabel, 0);
    m_freshnessLabel = new FreshnessLabel;
    // A permanent widget stays visible while showMessage covers the coordinates and zoom on the
    // left, so the age of the positions can be read beside an error.
    statusBar()->addPermanentWidget(m_freshnessLabel);
    statusBar()->setCursor(Qt::ArrowCursor);
}

void MainWindow::buildMenus()
{
    auto* quitAction = new QAction(tr("&Beenden"), this);
    connect(quitAction, &QAction::triggered, this, &MainWindow::quit);
    m_captureAction = new QAction(QStringLiteral("Bilder aufzeichnen"), this);
    m_captureAction->setCheckable(true);
    connect(m_captureAction, &QAction::triggered, m_replay, &Replay::captureOnOff);

    m_fileMenu = menuBar()->addMenu(tr("&Datei"));
    m_fileMenu->addAction(m_captureAction);
    QAction* exportAction = m_fileMenu->addAction(QStringLiteral("Rangliste exportieren..."));
    connect(exportAction, &QAction::triggered, this, &MainWindow::exportStandings);
    QAction* resultsAction = m_fileMenu->addAction(QStringLiteral("Ergebnisse exportieren..."));
    connect(resultsAction, &QAction::triggered, this, &MainWindow::exportResults);
    QAction* splitsAction = m_fileMenu->addAction(QStringLiteral("Zwischenzeiten exportieren..."));
    connect(splitsAction, &QAction::triggered, this, &MainWindow::exportSplits);
    QAction* gpxAction = m_fileMenu->addAction(QStringLiteral("Tracks exportieren (GPX)..."));
    connect(gpxAction, &QAction::triggered, this, &MainWindow::exportGpx);
    QAction* videoAction = m_fileMenu->addAction(QStringLiteral("Video exportieren..."));
    connect(videoAction, &QAction::triggered, this, &MainWindow::exportVideo);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(quitAction);
    m_viewMenuWidget = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    // The race and gate menus are left empty here. Choosers receives both and fills them when a
    // race is set or its gates change.
    m_raceMenu = menuBar()->addMenu(tr("&Regatten"));
    m_gateMenu = menuBar()->addMenu(tr("&Gates"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    QAction* osm = help->addAction(QStringLiteral("OpenStreetMap im Browser \u00f6ffnen"));
    connect(osm, &QAction::triggered, this, &MainWindow::aboutOsm);
    addHelpEntries(help);
}

void MainWindow::connectFleetList()
{
    connect(m_iconSelector, &IconSelector::toggleLegende, this, &MainWindow::toggleLegende);
    connect(m_iconSelector, &IconSelector::shipClicked, m_following, &Following::checkship);
    connect(m_iconSelector, &IconSelector::shipChecked, m_following, &Following::shiponoff);
}

// The map handles its own keys, so the controls hand the focus back after use. Otherwise the next
// key press would go to the check box or button last clicked, where Space, for example, would
// press it again.
void MainWindow::focusMap()
{
    m_karte->setFocus(Qt::OtherFocusReason);
}

void MainWindow::updateTitle()
{
    setWindowTitle(
        QStringLiteral("%1 %2").arg(kVersionString, m_regatta ? m_regatta->name() : QString()));
}

bool MainWindow::isAnimating() const
{
    return m_replay->isAnimating();
}

// The two pixel coordinates are not shown. The degrees are padded to ten characters with five
// decimals: 42.986766 becomes 42.98677 with two spaces before it, which keeps the labels from
// jumping as the pointer moves.
void MainWindow::setXYStatus(int, int, qreal lat, qreal lng, int zoom)
{
    m_latLabel->setText(QStringLiteral("Lat:%1").arg(lat, 10, 'f', 5));
    m_lngLabel->setText(QStringLiteral("Lng:%1").arg(lng, 10, 'f', 5));
    setZoomStatus(zoom);
}

void MainWindow::setZoomStatus(int zoom)
{
    m_zoomLabel->setText(QStringLiteral("Zoom:%1").arg(zoom));
}

void MainWindow::advanceFrame()
{
    m_replay->advanceFrame();
}

void MainWindow::setNetLedOn()
{
    m_polling->setNetLedOn();
}

void MainWindow::setNetLedOff()
{
    m_polling->setNetLedOff();
}

// Places the boats for the current view, then the labels, then the card. The order matters because
// labels and card both work from the fleet layer. Without a race there is nothing to place.
void MainWindow::placeShips()
{
    if (!m_regatta)
        return;
    m_fleetLayer->place(m_karte, m_scheme->sceneRect().toAlignedRect());
    m_mapLabels->layOut();
    m_boatCard->refresh();
}

void MainWindow::stopFollowing()
{
    m_following->stopFollowing();
}

void MainWindow::followShipAt(int x, int y)
{
    m_following->followShipAt(x, y);
}

// Opens or closes the side panel. The width is worked out afresh on each opening, so a width the
// user dragged to is not kept after closing.
void MainWindow::toggleLegende()
{
    const int w = width();
    if (m_legendeOpen) {
        // The panel is not collapsible, so a size of 0 brings it down to its minimum width and its
        // toggle stays within reach.
        m_splitter->setSizes({ w, 0 });
        m_legendeOpen = false;
    } else {
        // a third, or as much as the standings need up to VMC while the map keeps its share
        const int chrome = m_sidePanel->toggle()->width() + 2 * m_tabs->style()->pixelMetric(
                               QStyle::PM_DefaultFrameWidth, nullptr, m_tabs) + 24;
        const int wanted = m_standingsPanel->widthUpToVmc() + chrome;
        const int mapKeeps = qMax(w * 2 / 5, kMapMinWidth);
        // With a window of 1500 and 600 wanted, the map keeps 600, which leaves up to 900, and the
        // panel gets its 600. With a window of 900 the map keeps 480, so the panel is held to 420.
        // If the standings want only 200 there, the panel still gets a third, 300.
        const int panel = qMax(w / 3, qMin(wanted, w - mapKeeps));
        m_splitter->setSizes({ w - panel, panel });
        m_legendeOpen = true;
    }
    focusMap();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space)
        toggleLegende();
    QMainWindow::keyPressEvent(event);
}

void MainWindow::getData()
{
    m_polling->getData();
}

void MainWindow::quit()
{
    close();
}

// Window settings are saved on the first close only; a further close event without a show in
// between finds m_closed set and skips the saving. showEvent clears the flag and allows waits
// again, so a window that is reopened behaves like a new one.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closed)
        windowsettings::save(this);
    m_closed = true;
    event->accept();
    // a blocking wait at start-up would otherwise hold the program after its window is gone
    m_client->setWaitsEnabled(false);
}

void MainWindow::showEvent(QShowEvent* event)
{
    m_closed = false;
    m_client->setWaitsEnabled(true);
    QMainWindow::showEvent(event);
}

void MainWindow::aboutOsm()
{
    QDesktopServices::openUrl(QUrl(config::osmUrl()));
}

// Brings Polling and the check box to a given state without storing it, as loadPrefs needs.
// toggleAutoLoad goes the other way, from the box to the store and Polling.
void MainWindow::applyAutoLoad(bool on)
{
    m_polling->applyAutoLoad(on);
    m_autoLoadBox->setChecked(on);
}

// Automatic loading is stopped in Polling alone. The box is greyed but keeps its tick, so the
// user's choice survives a finished race and enableNetControls can bring it back.
void MainWindow::disableNetControls()
{
    m_polling->button()->setEnabled(false);
    m_autoLoadBox->setEnabled(false);
    m_polling->applyAutoLoad(false);
}

void MainWindow::enableNetControls()
{
    m_polling->button()->setEnabled(true);
    m_autoLoadBox->setEnabled(true);
    // Reads the tick that was kept and passes it to Polling again. As in a real click, the
    // preference is written once more with the same value and the focus goes to the map.
    toggleAutoLoad();
}

// A failed write is only reported. The callers do not undo the switch, so it holds for this
// session even though it was not stored.
void MainWindow::storeSwitch(prefsstore::Pref pref, bool on)
{
    QString error;
    if (!prefsstore::writeSwitch(pref, on, &error))
        settingNotStored(error);
}

void MainWindow::settingNotStored(const QString& reason)
{
    statusBar()->showMessage(QStringLiteral("Einstellung nicht gespeichert: %1").arg(reason),
                             10000);
}

void MainWindow::toggleLoadMaps()
{
    m_loadMaps = m_loadMapsBox->isChecked();
    storeSwitch(prefsstore::Pref::LoadMaps, m_loadMaps);
    if (m_loadMaps)
        m_karte->retryMissingTiles();
    focusMap();
}

void MainWindow::toggleAutoLoad()
{
    const bool on = m_autoLoadBox->isChecked();
    storeSwitch(prefsstore::Pref::AutoLoad, on);
    m_polling->setAutoLoad(on);
    focusMap();
}

void MainWindow::toggleLookForUpdate()
{
    m_lookForUpdate = m_lookForUpdateBox->isChecked();
    storeSwitch(prefsstore::Pref::LookForUpdate, m_lookForUpdate);
    focusMap();
}

// This switch is stored with the race and not among the general preferences. Without a race it
// only changes the member, and the next activated race overwrites it with its own value. The map
// is then worked out again because the tracks to draw have changed.
void MainWindow::toggleShowCompleteTracks()
{
    m_showCompleteTracks = m_completeTracksBox->isChecked();
    QString error;
    if (m_regatta && !m_regatta->setShowCompleteTracks(m_showCompleteTracks, &error))
        settingNotStored(error);
    focusMap();
    m_karte->invalidate();
}

// Does nothing unless the server offers a newer version. The switch for looking at start-up is not
// read here, so the decision to call this rests with the caller.
void MainWindow::checkForUpdate()
{
    if (!m_client->newVersionAvailable())
        return;
    Message prompt;
    prompt.icon = QMessageBox::NoIcon;
    prompt.text = QStringLiteral("Eine neue Programmversion steht am Server zum Download bereit! ");
    prompt.informativeText = QStringLiteral("Möchten Sie diese nun herunterladen und installieren? ");
    prompt.buttons = QMessageBox::Yes | QMessageBox::No;
    prompt.defaultButton = QMessageBox::Yes;
    prompt.buttonTexts = { { QMessageBox::Yes, QStringLiteral("Ja") },
                           { QMessageBox::No, QStringLiteral("Nein") } };
    if (notify::show(prompt) != QMessageBox::Yes)
        return;
    // The program ends only once the browser has accepted the download address. If it could not be
    // opened, the program runs on and shows the error below.
    if (m_openBrowser(QUrl(trackingUrl(kDownloadPath)))) {
        m_exitProgram();
        return;
    }
    Message failure;
    failure.icon = QMessageBox::Critical;
    failure.title = QStringLiteral("Marivo Info");
    failure.text = QStringLiteral("Beim Versuch das Update herunterzuladen gab es einen Fehler.\n"
                                  "Probieren Sie es bitte später noch einmal.");
    failure.buttons = QMessageBox::Cancel;
    notify::show(failure);
}

// Writes the standings as of the slider's time, not the newest ones. The path is asked for first,
// so a cancelled dialog costs no calculation, and a successful export is silent.
void MainWindow::exportStandings()
{
    const QString path = m_chooseExportPath();
    if (path.isEmpty())
        return;
    const int t = m_replay->timeSlider()->value();
    const QByteArray csv
        = standingsCsv(m_standingsPanel->standingsAt(t), m_standingsPanel->course());
    QString reason;
    if (writeFileSafely(path, csv, &reason))
        return;
    Message failure;
    failure.icon = QMessageBox::Critical;
    failure.title = QStringLiteral("Rangliste exportieren");
    failure.text = QStringLiteral("Die Rangliste konnte nicht gespeichert werden:\n%1\n%2")
                       .arg(path, reason);
    failure.buttons = QMessageBox::Ok;
    notify::show(failure);
}

void MainWindow::exportResults()
{
    const QString title = QStringLiteral("Ergebnisse exportieren");
    const QString path = m_chooseCsvPath(title, QStringLiteral("ergebnisse.csv"));
    if (path.isEmpty())
        return;
    const int t = m_replay->timeSlider()->value();
    writeCsvExport(path, resultsCsv(m_standingsPanel->resultsAt(t)), title);
}

void MainWindow::exportSplits()
{
    const QString title = QStringLiteral("Zwischenzeiten exportieren");
    const QString path = m_chooseCsvPath(title, QStringLiteral("zwischenzeiten.csv"));
    if (path.isEmpty())
        return;
    const int t = m_replay->timeSlider()->value();
    // Splits and course both come from the splits panel, so the columns and the times in them rest
    // on the same course.
    writeCsvExport(path, splitsCsv(m_splitsPanel->splitsAt(t), m_splitsPanel->course()), title);
}

// The shared last step of the results and splits exports. The title is that of the file dialog, so
// the error can be matched to the export that was chosen.
void MainWindow::writeCsvExport(const QString& path, const QByteArray& csv, const QString& title)
{
    QString reason;
    if (writeFileSafely(path, csv, &reason))
        return;
    Message failure;
    failure.icon = QMessageBox::Critical;
    failure.title = title;
    failure.text = QStringLiteral("Die Datei konnte nicht gespeichert werden:\n%1\n%2")
                       .arg(path, reason);
    failure.buttons = QMessageBox::Ok;
    notify::show(failure);
}

// Needs the earlier builders: the view menu's widget from buildMenus, the two boxes from
// buildSettingsPage, and Choosers. The parts are made without a race, which connectViewParts gives
// them later.
void MainWindow::buildViewParts()
{
    m_viewMenu = new ViewMenu(m_viewMenuWidget, m_replay, m_completeTracksBox, m_karte, this);
    m_fleetFit = new FleetFit(m_karte, this);
    m_mapLabels = new MapLabels(m_karte, m_fleetLayer, this);
    // the card's place, DTF and VMC are the standings' own figures
    m_boatCard = new BoatCard(m_karte->viewport(), m_fleetLayer, [this](int shipId, int t) {
        return m_standingsPanel->rowOf(shipId, t);
    });
    connect(m_following, &Following::followChanged, m_boatCard, &BoatCard::refresh);
    m_fleetSearch = new FleetSearch(m_iconSelector);
    // The search field goes above the list only if the list's layout is a QVBoxLayout; for another
    // layout the cast gives null and nothing is inserted.
    if (auto* list = qobject_cast<QVBoxLayout*>(m_iconSelector->layout()))
        list->insertWidget(0, m_fleetSearch);

    connect(m_viewMenu, &ViewMenu::fitRequested, m_fleetFit, &FleetFit::fit);
    connect(m_viewMenu, &ViewMenu::panelToggleRequested, this, &MainWindow::toggleLegende);
    // The signal reports only later changes, so the menu's present choice is passed on once by
    // hand.
    m_fleetLayer->setLabelContent(m_viewMenu->labelContent());
    connect(m_viewMenu, &ViewMenu::labelContentChanged, this, [this](LabelContent content) {
        m_fleetLayer->setLabelContent(content);
        // other texts, other boxes: which labels give way is decided again
        m_karte->invalidate();
    });
    connect(m_choosers, &Choosers::raceActivated, m_viewMenu, &ViewMenu::raceActivated);
    connect(m_choosers, &Choosers::raceActivated, m_fleetFit, &FleetFit::raceChosen);
    connect(m_client, &TrackClient::transferStarted, m_fleetFit, &FleetFit::transferStarted);
    connect(m_client, &TrackClient::transferFinished, m_fleetFit, &FleetFit::transferFinished);
    connect(m_karte, &Karte::pointerMoved, m_mapLabels, &MapLabels::pointerAt);
    connect(m_fleetSearch, &FleetSearch::followRequested, m_following, &Following::followAndCentre);

    QSettings settings(windowsettings::kOrganization, windowsettings::kApplication);
    // The range is 5 minutes to 10080, a week, and must be set before the value. A spin box starts
    // with 0 to 99 and would cut a stored 120 to 99. With this range a stored 2 becomes 5.
    m_staleMinutesBox->setRange(5, 7 * 24 * 60);
    m_staleMinutesBox->setSingleStep(5);
    m_staleMinutesBox->setSuffix(QStringLiteral(" min"));
    m_staleMinutesBox->setValue(
        settings.value(QStringLiteral("staleMinutes"), kDefaultStaleSeconds / 60).toInt());
    // Read back from the box and not from the settings, so Replay and the standings get the
    // clamped value, in seconds: 5 minutes give 300. It is done by hand because valueChanged is
    // connected only further down, which also keeps loading from writing the setting back.
    m_replay->setStaleSeconds(m_staleMinutesBox->value() * 60);
    m_standingsPanel->setStaleSeconds(m_staleMinutesBox->value() * 60);
    // labels give way by the standings last reckoned; without them, by fleet order
    m_mapLabels->setRank([this](const Ship* ship) {
        // A ship without a rank gets the largest int and so sorts behind every ranked one; ranks
        // 1, 2 and none compare as 1, 2 and 2147483647.
        return m_standingsPanel->rankOf(ship->id).value_or(std::numeric_limits<int>::max());
    });
    connect(m_staleMinutesBox, &QSpinBox::valueChanged, this, [this](int minutes) {
        QSettings(windowsettings::kOrganization, windowsettings::kApplication)
            .setValue(QStringLiteral("staleMinutes"), minutes);
        m_replay->setStaleSeconds(minutes * 60);
        m_standingsPanel->setStaleSeconds(minutes * 60);
        // the boats' marks follow at once, not only at the next replay step
        m_replay->setUhrzeit(m_replay->timeSlider()->value());
    });
}

// Runs from setRegatta after connectRegatta, and that order is needed: on fleetLoaded the list
// first finishes loading and only then is the search filter applied to it.
void MainWindow::connectViewParts()
{
    m_viewMenu->setRegatta(m_regatta);
    m_fleetFit->setRegatta(m_regatta);
    m_fleetSearch->setRegatta(m_regatta);
    m_boatCard->setRegatta(m_regatta);
    connect(m_regatta, &Regatta::fleetLoaded, m_fleetSearch, &FleetSearch::applyFilter);
    connect(m_regatta, &Regatta::updateDone, m_fleetFit, &FleetFit::updateDone);
}

// Exports whole tracks; unlike the table exports it does not look at the slider's time.
void MainWindow::exportGpx()
{
    if (!m_regatta)
        return;
    const QString path = m_chooseGpxPath();
    if (path.isEmpty())
        return;
    QVector<StandingsBoat> boats;
    QHash<int, QColor> colours;
    // Each entry carries the address of the ship's own track, so the list is good only while the
    // ships live and is used up at once below. Ships without a valid colour are left out of the
    // colour table.
    for (const Ship* ship : std::as_const(m_regatta->ships())) {
        boats.append({ ship->id, ship->klasse, ship->startnr, ship->name, ship->skipper,
                       &ship->track });
        if (ship->color.isValid())
            colours.insert(ship->id, ship->color);
    }
    const QByteArray gpx = gpxDocument(m_regatta->name(), boats, m_regatta->course(), colours);
    QString reason;
    if (writeFileSafely(path, gpx, &reason))
        return;
    Message failure;
    failure.icon = QMessageBox::Critical;
    failure.title = QStringLiteral("Tracks exportieren (GPX)");
    failure.text = QStringLiteral("Die Tracks konnten nicht gespeichert werden:\n%1\n%2")
                       .arg(path, reason);
    failure.buttons = QMessageBox::Ok;
    notify::show(failure);
}

// Asks for settings and path, then has the video made for the race's ids. Cancelling either dialog
// ends it without a message.
void MainWindow::exportVideo()
{
    if (!m_regatta)
        return;
    const bool anyFix = std::any_of(m_regatta->ships().cbegin(), m_regatta->ships().cend(),
                                    [](const Ship* ship) { return ship->hasFixes; });
    // Starting from NoFixes lets a race without positions skip both dialogs and still reach the
    // message at the end.
    VideoResult result = VideoResult::NoFixes;
    QString path;
    QString problem;
    if (anyFix) {
        const QSlider* slider = m_replay->timeSlider();
        const std::optional<VideoSettings> settings
            = m_chooseVideoSettings(slider->minimum(), slider->maximum());
        if (!settings)
            return;
        path = m_chooseVideoPath();
        if (path.isEmpty())
            return;
        VideoSettings chosen = *settings;
        // The labels follow the view menu's current choice and replace whatever the dialog's
        // settings hold for them.
        chosen.labels = m_viewMenu->labelContent();
        result = exportVideoWithProgress(this, m_regatta->eventId(), m_regatta->taskId(), chosen,
                                         path, &problem);
    }
    // Only a failure or a lack of positions is reported here; other results end silently. The path
    // and problem text stand outside the block above because the failure message needs them.
    if (result != VideoResult::Failed && result != VideoResult::NoFixes)
        return;
    Message failure;
    failure.icon = QMessageBox::Critical;
    failure.title = QStringLiteral("Video exportieren");
    failure.text = result == VideoResult::NoFixes
        ? QStringLiteral("Die Regatta „%1“ hat keine Positionen, daher gibt es kein Video.")
              .arg(m_regatta->name())
        : QStringLiteral("Das Video konnte nicht gespeichert werden:\n%1\n%2").arg(path, problem);
    failure.buttons = QMessageBox::Ok;
    notify::show(failure);
}
