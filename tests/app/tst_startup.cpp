#include "support/racesupport.h"
#include "support/scriptedserver.h"
#include "support/testsupport.h"

#include "app/startup.h"
#include "app/stylesheet.h"
#include "app/translations.h"
#include "net/trackclient.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

const char kStyleBytes[] = "QLabel#uhrzeit { color: red; }\0QWidget { color: blue; }";
const QByteArray kStyleWithNul(kStyleBytes, sizeof(kStyleBytes) - 1);

// What the real start-up did in a folder without db/, captured before the test's own
// application exists (the start-up builds its own).
struct FailedStart {
    int exitCode = -1;
    QList<Message> boxes;
    int windowsAtBox = -1;
    QString styleSheetAtBox;
    bool databaseFolderCreated = true;
    QString cancelTextAtBox;
};

// What a Cancel button of Qt's own says now.
QString cancelButtonText()
{
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

FailedStart failedStart;

void startWithoutDatabaseFolder()
{
    TempWorkDir dir(false);
    QDir(dir.path()).mkpath(QStringLiteral("css"));
    QFile style(dir.filePath(QStringLiteral("css/marivo.qss")));
    if (style.open(QIODevice::WriteOnly))
        style.write(kStyleWithNul);
    style.close();

    notify::setHandler([](const Message& message) {
        failedStart.boxes.append(message);
        failedStart.windowsAtBox = QApplication::topLevelWidgets().size();
        failedStart.styleSheetAtBox = qApp->styleSheet();
        failedStart.cancelTextAtBox = cancelButtonText();
        return QMessageBox::Cancel;
    });
    char name[] = "marivo";
    char* args[] = { name, nullptr };
    failedStart.exitCode = runMarivo(1, args);
    notify::setHandler({});
    failedStart.databaseFolderCreated = QFileInfo::exists(dir.filePath(QStringLiteral("db")));
}

// Runs the real program in `folder` with every box answered by its default; true when it
// ended by itself.
bool runUnattended(QProcess& process, const QString& binary, const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MARIVO_AUTO_ANSWER"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(binary, QStringList());
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void styleSheet_data();
    void styleSheet();
    void missingStyleSheetIsEmpty();
    void withoutDatabaseFolder();
    void qtGerman_data();
    void qtGerman();
    void binaryWithoutDatabaseFolder();
    void closedDuringStartupWait();
    void secondInstanceRefused();
    void staleLockTakenOver();
};

void TestStartup::styleSheet_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole file") << QByteArray("QLabel#danklabel { font-size: 8pt; }\n")
                                << QStringLiteral("QLabel#danklabel { font-size: 8pt; }\n");
    QTest::newRow("cut at the first NUL")
        << kStyleWithNul << QStringLiteral("QLabel#uhrzeit { color: red; }");
    QTest::newRow("NUL first") << QByteArray("\0QLabel {}", 10) << QString();
    QTest::newRow("bytes read as Latin-1")
        << QByteArray("/* Gr\xfc\xdf" "e */") << QStringLiteral("/* Gr\u00fc\u00dfe */");
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestStartup::styleSheet()
{
    QFETCH(QByteArray, content);

    TempWorkDir dir;
    QFile writer(QStringLiteral("css/marivo.qss"));
    QVERIFY(writer.open(QIODevice::WriteOnly));
    writer.write(content);
    writer.close();

    QFile file(QStringLiteral("css/marivo.qss"));
    QTEST(readStyleSheet(file), "expected");
    QVERIFY(file.isOpen());
}

void TestStartup::missingStyleSheetIsEmpty()
{
    TempWorkDir dir;
    QFile file(QStringLiteral("css/marivo.qss"));
    QCOMPARE(readStyleSheet(file), QString());
}

void TestStartup::withoutDatabaseFolder()
{
    QCOMPARE(failedStart.exitCode, 1);
    QCOMPARE(failedStart.boxes.size(), 1);
    QCOMPARE(failedStart.boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(failedStart.boxes.first().title, QStringLiteral("Cannot open database"));
    QCOMPARE(failedStart.windowsAtBox, 0);
    QVERIFY(!failedStart.databaseFolderCreated);
    // the style sheet is applied before the database is opened
    QCOMPARE(failedStart.styleSheetAtBox, QStringLiteral("QLabel#uhrzeit { color: red; }"));
    // so are Qt's German texts, and they go with the start-up
    QCOMPARE(failedStart.cancelTextAtBox, QStringLiteral("Abbrechen"));
    QCOMPARE(cancelButtonText(), QStringLiteral("Cancel"));
}

void TestStartup::qtGerman_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("Qt's folder") << false << true << QStringLiteral("Abbrechen");
    QTest::newRow("missing file") << true << false << QStringLiteral("Cancel");
}

void TestStartup::qtGerman()
{
    QFETCH(bool, missing);
    TempWorkDir dir;
    QTranslator translator;
    QTEST(loadQtGerman(translator, missing ? dir.path() : QString()), "loaded");
    if (!translator.isEmpty())
        QCoreApplication::installTranslator(&translator);
    QTEST(cancelButtonText(), "cancel");
    QCoreApplication::removeTranslator(&translator);
}

void TestStartup::binaryWithoutDatabaseFolder()
{
    const QString binary = qEnvironmentVariable("MARIVO_BUILD_DIR") + QStringLiteral("/marivo");
    QVERIFY2(QFileInfo(binary).isExecutable(), qPrintable(binary));
    TempWorkDir dir(false); // no db/ folder
    QProcess process;
    QVERIFY(runUnattended(process, binary, dir.path()));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("Cannot open database"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("db"))));
}

// Start-up waits for the fleet before the event loop runs; a close in that wait must end the
// program instead of leaving it running without a window.
void TestStartup::closedDuringStartupWait()
{
    useClosedTileServer();
    qputenv("MARIVO_NET_TIMEOUT", "5");
    TempWorkDir dir;
    MessageRecorder recorder;
    ScriptedServer server;
    server.useForTracking();
    server.script("getBoats.php", ScriptedReply::hold());
    server.onRequest = [](const RecordedRequest& request) {
        if (!request.path.contains("getBoats.php"))
            return;
        QTimer::singleShot(0, [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<MainWindow*>(widget))
                    window->close();
            }
        });
    };
    // a lost quit leaves the event loop running: end it from here so the test fails, not hangs
    QTimer guard;
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);

    const int code = runMarivo(*qApp);
    guard.stop();
    dropDefaultConnection();
    qunsetenv("MARIVO_NET_TIMEOUT");

    QCOMPARE(code, 0);
    QCOMPARE(server.paths(), QStringList({ "/neuest/api/getBoats.php?rg=10&wf=88&csv=1" }));
    QSettings settings(
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Marivo/Marivo.conf"),
        QSettings::IniFormat);
    QVERIFY(settings.contains(QStringLiteral("geomMainwindow")));
}

// Two instances on one store would store every fix twice.
void TestStartup::secondInstanceRefused()
{
    const QString binary = qEnvironmentVariable("MARIVO_BUILD_DIR") + QStringLiteral("/marivo");
    TempWorkDir dir;
    QLockFile first(dir.filePath(QStringLiteral("db/marivo.lock")));
    QVERIFY(first.tryLock(0));

    QProcess process;
    QVERIFY(runUnattended(process, binary, dir.path()));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(QString::fromUtf8(process.readAllStandardError())
                .contains(QStringLiteral("Marivo läuft bereits in diesem Verzeichnis.")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("db/marivo.db"))));
}

// The lock of an instance that was killed does not keep the program out.
void TestStartup::staleLockTakenOver()
{
    TempWorkDir dir;
    QFile stale(QStringLiteral("db/marivo.lock"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // pid, application name, host name: a process that does not run on this host
    stale.write("2147483646\nmarivo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();

    MessageRecorder recorder;
    QLockFile lock(QStringLiteral("db/marivo.lock"));
    QVERIFY(takeInstanceLock(lock));
    QVERIFY(recorder.messages.isEmpty());
    QVERIFY(lock.isLocked());
}

int main(int argc, char** argv)
{
    // settings go to a folder of the test's own, chosen before anything reads them
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    startWithoutDatabaseFolder();
    return runWidgetTest<TestStartup>(argc, argv, __FILE__);
}

#include "tst_startup.moc"
