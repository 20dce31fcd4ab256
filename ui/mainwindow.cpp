#include "ui/mainwindow.h"

#include "app/notify.h"

#include "map/karte.h"
#include "map/scheme.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "store/prefsstore.h"
#include "ui/iconselector.h"
#include "ui/windowsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    manager = new QNetworkAccessManager(this);
    openBrowser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    exitProgram = [] { std::exit(0); };

    showFollowQuery.prepare(QStringLiteral("UPDATE ship SET show=:show, follow=:follow WHERE id=:id"));
    unfollowAllQuery.prepare(QStringLiteral("UPDATE ship SET follow='false' WHERE regatta_id=:id"));
    followQuery.prepare(QStringLiteral("UPDATE ship SET follow=:follow WHERE id=:id"));

    scheme = new Scheme(this);
    // every boat moves on every replay step and clicks are the view's, so an index only costs
    scheme->setItemIndexMethod(QGraphicsScene::NoIndex);
    scheme->setSceneRect(0, 0, 1000, 1000);
    karte = new Karte(scheme, this);
    karte->centerOn(0, 0);
    karte->latitude = 42.986766;
    karte->longitude = 16.0203;
    karte->setZoom(10);

    buildSettingsPage();

    iconSelector = new IconSelector(this);
    tabs = new QTabWidget;
    tabs->addTab(iconSelector, QStringLiteral("Teilnehmer"));
    tabs->addTab(settingsPage, QStringLiteral("Einstellungen"));
    // without this the splitter keeps the panel at its content width instead of a strip
    tabs->setMinimumWidth(1);

    splitter = new QSplitter(Qt::Horizontal);
    splitter->setMinimumWidth(25);
    splitter->addWidget(karte);
    splitter->addWidget(tabs);
    splitter->setSizes({ width(), 25 });
    legendOpen = false;

    auto* layout = new QVBoxLayout;
    layout->addWidget(splitter);
    buildReplayBar(layout);

    auto* central = new QWidget;
    central->setLayout(layout);
    setCentralWidget(central);

    buildStatusBar();
    buildMenus();

    capturing = false;
    animating = false;
    animTimer = new QTimer(this);
    pollTimer = new QTimer(this);
    connect(animTimer, &QTimer::timeout, this, &MainWindow::advanceFrame);
    connect(pollTimer, &QTimer::timeout, this, &MainWindow::getData);
    pollMinutes = 5;
    connect(manager, &QNetworkAccessManager::finished, this, &MainWindow::handleNetworkData);

    clockLabel->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    connectFleetList();
}

MainWindow::~MainWindow()
{
    // boats and gates are scene items owned elsewhere; detach them before the scene goes
    if (scheme) {
        for (QGraphicsItem* item : scheme->items())
            scheme->removeItem(item);
    }
}

void MainWindow::buildSettingsPage()
{
    lastQueryLabel = new QLabel(QStringLiteral("--.--.---- --:--"));
    QFont font(QStringLiteral("Arial"), 9);
    font.setWeight(QFont::Bold);
    lastQueryLabel->setFont(font);

    autoLoadBox = new QCheckBox;
    loadMapsBox = new QCheckBox;
    lookForUpdateBox = new QCheckBox;
    completeTracksBox = new QCheckBox;
    loadMaps = false;
    autoLoad = false;
    showCompleteTracks = false;
    lookForUpdate = true;
    connect(loadMapsBox, &QCheckBox::clicked, this, &MainWindow::toggleLoadMaps);
    connect(autoLoadBox, &QCheckBox::clicked, this, &MainWindow::toggleAutoLoad);
    connect(lookForUpdateBox, &QCheckBox::clicked, this, &MainWindow::toggleLookForUpdate);
    connect(completeTracksBox, &QCheckBox::clicked, this, &MainWindow::toggleShowCompleteTracks);
    loadMapsBox->setChecked(loadMaps);
    autoLoadBox->setChecked(autoLoad);
    lookForUpdateBox->setChecked(lookForUpdate);
    completeTracksBox->setChecked(showCompleteTracks);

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
    networkForm->addRow(
        wrapped(QStringLiteral("Letzte Abfrage der Postionsdaten"), lastQueryLabel));
    networkForm->addRow(lastQueryLabel);
    addSwitch(networkForm, QStringLiteral("Positionsdaten automatisch herunterladen"), autoLoadBox);
    addSwitch(
        networkForm, QStringLiteral("Fehlende Karten automatisch herunterladen"), loadMapsBox);
    addSwitch(
        networkForm, QStringLiteral("Beim Start nach Programmupdates suchen"), lookForUpdateBox);

    auto* boats = new QGroupBox(tr("Boote"));
    auto* boatsForm = new QFormLayout(boats);
    addSwitch(boatsForm, QStringLiteral("komplette Tracks anzeigen"), completeTracksBox);

    settingsPage = new QWidget;
    auto* form = new QFormLayout(settingsPage);
    form->addRow(network);
    form->addRow(boats);
}

void MainWindow::buildReplayBar(QVBoxLayout* layout)
{
    timeSlider = new QSlider(Qt::Horizontal);
    playIcon = QIcon(QStringLiteral("img/playbutton.png"));
    pauseIcon = QIcon(QStringLiteral("img/pausebutton.png"));
    idleIcon = QIcon(QStringLiteral("img/idleicon.png"));
    loadIcon = QIcon(QStringLiteral("img/loadicon.png"));
    idleAutoIcon = QIcon(QStringLiteral("img/idleicon_auto.png"));
    loadAutoIcon = QIcon(QStringLiteral("img/loadicon_auto.png"));
    const QSize iconSize = QPixmap(QStringLiteral("img/playbutton.png")).size();

    playButton = new QPushButton;
    playButton->setIcon(playIcon);
    playButton->setIconSize(iconSize);
    playButton->setToolTip(QStringLiteral("Animation starten"));
    spacerLabel = new QLabel;
    loadButton = new QPushButton;
    loadButton->setIcon(idleIcon);
    loadButton->setIconSize(iconSize);
    loadButton->setToolTip(QStringLiteral("neueste Positionsdaten holen"));
    clockLabel = new QLabel;
    clockLabel->setObjectName(QStringLiteral("uhrzeit"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(clockLabel, 0);
    bar->addWidget(playButton, 0);
    bar->addWidget(timeSlider, 0);
    bar->addWidget(spacerLabel, 0);
    bar->addWidget(loadButton, 0);
    connect(timeSlider, &QSlider::valueChanged, this, &MainWindow::setUhrzeit);
    connect(playButton, &QPushButton::clicked, this, &MainWindow::animOnOff);
    connect(loadButton, &QPushButton::clicked, this, &MainWindow::getData);
    layout->addLayout(bar);
}

void MainWindow::buildStatusBar()
{
    attributionLabel = new QLabel(
        QStringLiteral("Kartendaten \u00a9 2011 OpenStreetMap-Mitwirkende, CC BY-SA"));
    attributionLabel->setObjectName(QStringLiteral("danklabel"));
    attributionLabel->setMinimumSize(attributionLabel->sizeHint());
    latLabel = new QLabel(QStringLiteral("Lat:"));
    latLabel->setMinimumSize(latLabel->sizeHint());
    lngLabel = new QLabel(QStringLiteral("Lng:"));
    lngLabel->setIndent(3);
    zoomLabel = new QLabel(QStringLiteral("Zoom:"));
    zoomLabel->setIndent(5);
    statusBar()->addWidget(attributionLabel, 0);
    statusBar()->addWidget(latLabel, 0);
    statusBar()->addWidget(lngLabel, 0);
    statusBar()->addWidget(zoomLabel, 0);
    statusBar()->setCursor(Qt::ArrowCursor);
}

void MainWindow::buildMenus()
{
    auto* quitAction = new QAction(tr("&Beenden"), this);
    connect(quitAction, &QAction::triggered, this, &MainWindow::quit);
    captureAction = new QAction(QStringLiteral("Bilder aufzeichnen"), this);
    captureAction->setCheckable(true);
    connect(captureAction, &QAction::triggered, this, &MainWindow::captureOnOff);

    fileMenu = menuBar()->addMenu(tr("&Datei"));
    fileMenu->addAction(captureAction);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);
    raceMenu = menuBar()->addMenu(tr("&Regatten"));
    gateMenu = menuBar()->addMenu(tr("&Gates"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    QAction* osm = help->addAction(QStringLiteral("OpenStreetMap im Browser \u00f6ffnen"));
    connect(osm, &QAction::triggered, this, &MainWindow::aboutOsm);
}

void MainWindow::connectFleetList()
{
    const struct {
        bool ok;
        const char* text;
    } links[] = {
        { bool(connect(iconSelector, &IconSelector::toggleLegende, this, &MainWindow::toggleLegende)),
          "toggleLegende not connected" },
        { bool(connect(iconSelector, &IconSelector::shipClicked, this, &MainWindow::checkship)),
          "shipClicked not connected" },
        { bool(connect(iconSelector, &IconSelector::shipChecked, this, &MainWindow::shiponoff)),
          "shipChecked not connected" },
    };
    for (const auto& link : links) {
        if (link.ok)
            continue;
        Message box;
        box.icon = QMessageBox::Critical;
        box.title = QStringLiteral("cono");
        box.text = QString::fromLatin1(link.text);
        box.buttons = QMessageBox::Cancel;
        notify::show(box);
    }
}

void MainWindow::focusMap()
{
    karte->setFocus(Qt::OtherFocusReason);
}

void MainWindow::setXYStatus(int, int, qreal lat, qreal lng, int zoom)
{
    latLabel->setText(QStringLiteral("Lat:%1").arg(lat, 10, 'f', 5));
    lngLabel->setText(QStringLiteral("Lng:%1").arg(lng, 10, 'f', 5));
    setZoomStatus(zoom);
}

void MainWindow::setZoomStatus(int zoom)
{
    zoomLabel->setText(QStringLiteral("Zoom:%1").arg(zoom));
}

void MainWindow::toggleLegende()
{
    const int w = width();
    if (legendOpen) {
        splitter->setSizes({ w, 0 });
        legendOpen = false;
    } else {
        splitter->setSizes({ w - w / 3, w / 3 });
        legendOpen = true;
    }
    focusMap();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space)
        toggleLegende();
    QMainWindow::keyPressEvent(event);
}

void MainWindow::quit()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closed)
        windowsettings::save(this);
    m_closed = true;
    event->accept();
    emit closing();
}

void MainWindow::showEvent(QShowEvent* event)
{
    m_closed = false;
    QMainWindow::showEvent(event);
}

void MainWindow::applyAutoLoad(bool on)
{
    autoLoad = on;
    autoLoadBox->setChecked(on);
    if (autoLoad && !pollTimer->isActive()) {
        pollTimer->setInterval(pollMinutes * 60000);
        pollTimer->start();
    }
}

void MainWindow::toggleLoadMaps()
{
    loadMaps = loadMapsBox->isChecked();
    prefsstore::writeSwitch(prefsstore::Pref::LoadMaps, loadMaps);
    if (loadMaps)
        karte->retryMissingTiles();
    focusMap();
}

void MainWindow::toggleAutoLoad()
{
    autoLoad = autoLoadBox->isChecked();
    prefsstore::writeSwitch(prefsstore::Pref::AutoLoad, autoLoad);
    if (autoLoad) {
        if (pollTimer->isActive())
            pollTimer->stop();
        pollTimer->setInterval(pollMinutes * 60000);
        pollTimer->start();
        loadButton->setIcon(gettingData ? loadAutoIcon : idleAutoIcon);
    } else {
        if (pollTimer->isActive())
            pollTimer->stop();
        loadButton->setIcon(gettingData ? loadIcon : idleIcon);
    }
    focusMap();
}

void MainWindow::toggleLookForUpdate()
{
    lookForUpdate = lookForUpdateBox->isChecked();
    prefsstore::writeSwitch(prefsstore::Pref::LookForUpdate, lookForUpdate);
    focusMap();
}

void MainWindow::toggleShowCompleteTracks()
{
    showCompleteTracks = completeTracksBox->isChecked();
    if (regatta) {
        prefsstore::writeShowCompleteTracks(regatta->id, showCompleteTracks);
        // the catalogue entry is what the race is loaded from when chosen again
        for (RegattaEntry* entry : std::as_const(races)) {
            if (entry->id == regatta->id)
                entry->showCompleteTracks = showCompleteTracks;
        }
        for (Ship* ship : regatta->ships)
            ship->completeTrack = showCompleteTracks;
    }
    focusMap();
    karte->invalidate();
}

QList<Ship*> MainWindow::fleet() const
{
    return regatta ? regatta->ships : QList<Ship*>();
}
