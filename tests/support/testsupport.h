#pragma once

#include "app/notify.h"

#include <QApplication>
#include <QByteArray>
#include <QStringList>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// Records every message box and answers it without blocking.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();

    QList<Message> messages;
    QList<QMessageBox::StandardButton> answers; // taken in order; then the default answer
    QMessageBox::StandardButton defaultAnswer = QMessageBox::Ok;

    QStringList titles() const;
};

// A temporary directory that is the current directory while the object lives.
class TempWorkDir {
public:
    explicit TempWorkDir(bool withDataFolders = true);
    ~TempWorkDir();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// What a run of the real program in a command-line mode gave.
struct Run {
    int exitCode = -1; // -1: it did not end by itself
    QByteArray out;
    QByteArray err;
};

// The built program in `workDir` with no display at all and no box answered for it.
// `standardOutput`, when given, is the file its standard output goes to (e.g. /dev/full).
Run runBinary(const QString& workDir, const QStringList& arguments,
              const QString& standardOutput = QString());

// Delivers what is posted and fires the zero-time timers, a few rounds deep, so that a test
// can assert that something did not happen. Work on other threads (network, the loopback
// server's answer) is not waited for: assert on what this thread did at once.
void flushEvents();

// The QtTest run of a widget test's main(), once the environment is set; pass __FILE__ so
// that QFINDTESTDATA looks beside the test's source.
template <typename TestObject>
int runWidgetTest(int argc, char** argv, const char* sourceFile)
{
    QApplication app(argc, argv);
    TestObject test;
#ifdef QT_TESTCASE_BUILDDIR
    QTest::setMainSourcePath(sourceFile, QT_TESTCASE_BUILDDIR);
#else
    QTest::setMainSourcePath(sourceFile);
#endif
    return QTest::qExec(&test, argc, argv);
}
